#include "ui/admin_window.h"

#include "core/dialogs/enter_key.h"
#include "core/dialogs/folder_picker.h"
#include "core/dialogs/message_dialog.h"
#include "core/dialogs/problem_balloon.h"
#include "core/embedded_files.h"
#include "core/office_settings.h"
#include "core/password.h"
#include "core/platform/file_association.h"
#include "core/settings.h"
#include "core/text/formats.h"
#include "core/validators/codes.h"
#include "core/validators/upper_case.h"
#include "ui/edit_password_dialog.h"
#include "ui_admin_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace vatrix {

using namespace dialogs;

// Describes one template for the menu and the messages. The object names let its two actions be
// found from outside, and fileName is also the key that resetTemplate looks up among the embedded
// templates.
struct TForm4::TemplateItem {
    QStringList menuPath;
    const char *editName;
    const char *resetName;
    const char *fileName;     // in the data folder
    const char *displayName;  // in the messages
};

namespace {

// For this key an empty value means that no server is used.
const QString kMachineServer = QStringLiteral("SERVER");
// An empty value means that no folder was ever stored, and LoadSettings then picks one; "-" means
// that the user switched automatic backups off.
const QString kMachineBackups = QStringLiteral("CALESALVARI");

const QList<TForm4::TemplateItem> &templateItems();

// The same folder, whichever way it was written (trailing separator, "..", links).
QString comparablePath(const QString &path)
{
    const QFileInfo info(path);
    // canonicalFilePath() resolves links but gives an empty text for a path that does not exist;
    // such a path is compared in its cleaned absolute form.
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// QDir matches name filters without regard to case unless told otherwise, so "Cereri.dbf" also
// finds CERERI.DBF on a file system that tells them apart.
bool fileExistsAnyCase(const QString &folder, const QString &fileName)
{
    // Tables copied from other systems may carry upper-case names.
    return !QDir(folder).entryList({fileName}, QDir::Files).isEmpty();
}

// Brings a picked folder to one form, with forward slashes and no trailing separator, so that the
// stored text and the file paths built from it stay regular.
QString chosenFolder(const QString &folder)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(folder.trimmed()));
}

// A label shows "-" (or "  -") for "none".
QString shownFolder(const QString &labelText)
{
    const QString text = labelText.trimmed();
    // Anything shorter than two characters counts as none: "  -" is trimmed to "-" and gives an
    // empty text, while "/tmp" is returned as it is.
    return text.size() < 2 ? QString() : text;
}

}  // namespace

// Names the folder only; LoadSettings creates it. The home folder serves when the system reports
// no documents folder.
QString defaultAutomaticBackupFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (base.isEmpty())
        base = QDir::homePath();
    return base + QStringLiteral("/Salvari_Date");
}

// The order matters: the widgets exist after setupUi, the lists must hold their entries before a
// value can be selected, and the signals are connected before fillInputs so that the captions
// receive their first texts.
TForm4::TForm4(OfficeSettings &office, Settings &settings, AdminFolders folders, QWidget *parent)
    : QDialog(parent),
      ui(std::make_unique<Ui::TForm4>()),
      m_office(office),
      m_settings(settings),
      m_folders(std::move(folders)),
      m_chooseFolder(&BrowseForFolder),
      m_openFile(&platform::openWithDesktop)
{
    ui->setupUi(this);
    ui->Heading->setColors(QColor(0x36, 0x5F, 0x9C), QColor(0x81, 0xA2, 0xD3));
    ui->UAT->addItems(OfficeSettings::uatKinds());
    ui->JudetC->addItems(OfficeSettings::counties());
    // Filling a combo box selects its first entry. Clearing that keeps "no county chosen" visible
    // to the check in memorizeAndClose.
    ui->JudetC->setCurrentIndex(-1);
    ui->ComboBox1->addItems(OfficeSettings::localityKinds());
    validators::forceUpperCase(ui->Localit);
    // Stays off until setRecalculation supplies something to run.
    ui->RecalcB->setEnabled(false);

    // The labels Cap1..Cap10 show the lower bound of the next row: they follow Lim1..Lim10.
    const std::array<QLineEdit *, 10> limits{ui->Lim1, ui->Lim2, ui->Lim3, ui->Lim4, ui->Lim5,
                                             ui->Lim6, ui->Lim7, ui->Lim8, ui->Lim9, ui->Lim10};
    const std::array<QLabel *, 10> captions{ui->Cap1, ui->Cap2, ui->Cap3, ui->Cap4, ui->Cap5,
                                            ui->Cap6, ui->Cap7, ui->Cap8, ui->Cap9, ui->Cap10};
    // Limit i feeds caption i, so the two arrays must keep the same order. Lim11 is left out, as
    // no further row takes its value as a lower bound.
    for (size_t i = 0; i < limits.size(); ++i)
        connect(limits[i], &QLineEdit::textChanged, captions[i], &QLabel::setText);

    // Also fires when the program itself selects a county; m_loading tells the two cases apart.
    connect(ui->JudetC, &QComboBox::currentIndexChanged, this, &TForm4::countyChanged);
    connect(ui->MemoreazaB, &QPushButton::clicked, this, &TForm4::memorizeAndClose);
    connect(ui->SchimbaB, &QPushButton::clicked, this, &TForm4::changePassword);
    connect(ui->ModiCaleB, &QPushButton::clicked, this, &TForm4::changeServerFolder);
    connect(ui->DelCaleB, &QPushButton::clicked, this, &TForm4::dropServerFolder);
    connect(ui->ModiSaveB, &QPushButton::clicked, this, &TForm4::changeBackupFolder);
    connect(ui->DelSaveB, &QPushButton::clicked, this, &TForm4::dropBackupFolder);
    connect(ui->RecalcB, &QPushButton::clicked, this, &TForm4::recalculate);
    buildTemplateMenu();
    fillInputs();
}

// Defined here, where the generated Ui::TForm4 is complete, as the unique_ptr needs the full type
// to delete it.
TForm4::~TForm4() = default;

namespace {

// The list is static because the menu actions keep references to its items; a temporary list would
// leave them dangling. Items that begin with the same title, such as the two forms of "Model
// Cerere", end up in one shared submenu.
const QList<TForm4::TemplateItem> &templateItems()
{
    static const QList<TForm4::TemplateItem> items{
        {{QStringLiteral("Model Cerere"), QStringLiteral("Forma completa")}, "EditCerere", "RefaCerere",
         "ModCerere.rtf", "Cerere completa"},
        {{QStringLiteral("Model Cerere"), QStringLiteral("Forma prescurtata")}, "EditCerereS", "RefaCerereS",
         "ModCerereS.rtf", "Cerere prescurtata"},
        {{QStringLiteral("Model Ancheta")}, "EditAnch", "RefaAnch", "ModelAncheta2.rtf", "Ancheta"},
        {{QStringLiteral("Model Referat")}, "EditReferat", "RefaReferat", "Referat.rtf", "Referat"},
        {{QStringLiteral("Stat de plata")}, "EditStat", "RefaStat", "Stat.xls", "Stat de plata"},
        {{QStringLiteral("Model Dispozitie Unica Stabilire")}, "EditStabU", "RefaStabU", "StabilireU.xls",
         "Dispozitie Stabilire Unica"},
        {{QStringLiteral("Model Dispozitie Separata Stabilire")}, "EditStab", "RefaStab", "Stabilire.rtf",
         "Dispozitie Stabilire"},
        {{QStringLiteral("Model Dispozitie de Modificare")}, "EditModif", "RefaModif", "Modificare.rtf",
         "Dispozitie Modificare"},
        {{QStringLiteral("Model Dispozitie Respingere")}, "EditDispResp", "RefaDispResp", "Respingere.rtf",
         "Dispozitie Respingere"},
    };
    return items;
}

// Returns the submenu with this title, creating it on first use. The second "Model Cerere" item
// thus finds the menu made for the first instead of adding a twin.
QMenu *subMenu(QMenu *parent, const QString &title)
{
    for (QAction *action : parent->actions())
        if (action->menu() && action->text() == title)
            return action->menu();
    return parent->addMenu(title);
}

}  // namespace

// Turns the template list into a menu tree, with an edit and a reset action at the end of each
// path. The button owns the menu, so it goes away with the window.
void TForm4::buildTemplateMenu()
{
    auto *menu = new QMenu(ui->ModeleB);
    menu->setObjectName(QStringLiteral("ModeleMenu"));
    for (const TemplateItem &item : templateItems()) {
        // Walks down one level per title: a path of two titles ends in a nested submenu, a path of
        // one directly below the top.
        QMenu *leaf = menu;
        for (const QString &title : item.menuPath)
            leaf = subMenu(leaf, title);
        QAction *edit = leaf->addAction(QStringLiteral("Modifica modelul"));
        edit->setObjectName(QString::fromLatin1(item.editName));
        // item is captured by reference to the static list's element, which outlives the window.
        connect(edit, &QAction::triggered, this, [this, &item] { editTemplate(item); });
        QAction *reset = leaf->addAction(QStringLiteral("Refa modelul initial"));
        reset->setObjectName(QString::fromLatin1(item.resetName));
        connect(reset, &QAction::triggered, this, [this, &item] { resetTemplate(item); });
    }
    ui->ModeleB->setMenu(menu);
}

// Reads the machine's folders and the office data from the settings and shows them, replacing
// whatever was typed. Execute calls it again after closing.
void TForm4::LoadSettings()
{
    // Automatic backups get a folder the first time: the user's own, since no drive letters here.
    QString backups = m_settings.ReadMachine(kMachineBackups).trimmed();
    // Only a value never set gets the default folder. A stored "-" is not empty, so a user who
    // switched backups off keeps them off.
    if (backups.isEmpty()) {
        const QString candidate = defaultAutomaticBackupFolder();
        if (QDir().mkpath(candidate)) {
            try {
                // backups changes only after the write succeeded; if it throws, the label shows
                // "-".
                m_settings.WriteMachine(kMachineBackups, candidate);
                backups = candidate;
            } catch (const std::exception &) {
                // Not stored: shown as switched off, and the next load tries again.
            }
        }
    }
    ui->CaleSalvari->setText(backups.isEmpty() ? QStringLiteral("-") : backups);
    ui->CaleSalvari->setToolTip(ui->CaleSalvari->text());
    const QString server = m_settings.ReadMachine(kMachineServer).trimmed();
    ui->CaleServer->setText(server.isEmpty() ? QStringLiteral("-") : server);
    ui->CaleServer->setToolTip(ui->CaleServer->text());

    // Has to come before fillInputs, which shows m_office and not the settings themselves.
    m_office.load(m_settings);
    fillInputs();
}

void TForm4::fillInputs()
{
    m_loading = true;  // the county code rule is for the user's choices only
    m_filledCountyCode.clear();
    const OfficeSettings &o = m_office;
    ui->UAT->setCurrentIndex(std::max<qsizetype>(0, OfficeSettings::uatKinds().indexOf(o.uatKind)));
    ui->Localit->setText(o.uatName);
    ui->CodFiscal->setText(o.fiscalCode);
    ui->JudetC->setCurrentIndex(o.countyIndex());
    ui->CodJud->setText(o.countyCode);
    // A stored code that is the county's own (or none) is the window's to change with the county;
    // only a code the office set apart stays when another county is chosen.
    const QString ownCode = OfficeSettings::defaultCountyCode(ui->JudetC->currentText());
    if (o.countyCode.trimmed().isEmpty() || o.countyCode.trimmed() == ownCode) {
        m_filledCountyCode = ownCode;
        ui->CodJud->setText(ownCode);
    }
    ui->ComboBox1->setCurrentIndex(o.localityKind);
    ui->Edit7->setText(o.mayor);
    ui->SecretarN->setText(o.deputyMayor);
    ui->ContabilN->setText(o.accountant);
    ui->IntocmitN->setText(o.preparedBy);
    ui->DirectorN->setText(o.director);
    // a password typed but not applied goes too
    ui->Edit2->clear();
    ui->Edit3->clear();

    const std::array<QLineEdit *, 11> limits{ui->Lim1, ui->Lim2, ui->Lim3, ui->Lim4, ui->Lim5, ui->Lim6,
                                             ui->Lim7, ui->Lim8, ui->Lim9, ui->Lim10, ui->Lim11};
    const std::array<QLineEdit *, 11> percentages{ui->Cu1, ui->Cu2, ui->Cu3, ui->Cu4, ui->Cu5, ui->Cu6,
                                                  ui->Cu7, ui->Cu8, ui->Cu9, ui->Cu10, ui->Cu11};
    for (size_t i = 0; i < limits.size(); ++i) {
        limits[i]->setText(o.limits[i].toString());
        percentages[i]->setText(o.percentages[i].toString());
    }
    // supplements are whole lei
    ui->IndL->setText(QString::number(o.solidFuel.truncated()));
    ui->IndG->setText(QString::number(o.gas.truncated()));
    ui->IndT->setText(QString::number(o.thermal.truncated()));
    ui->IndE->setText(QString::number(o.electricity.truncated()));
    ui->IndE2->setText(QString::number(o.electricityOnly.truncated()));
    const std::array<QLineEdit *, 4> consumption{ui->CL1, ui->CL2, ui->CL3, ui->CL4};
    for (size_t i = 0; i < consumption.size(); ++i)
        consumption[i]->setText(o.consumption[i].toString());
    // A stored value that is not a number is shown as it is stored, for the office to correct.
    for (const auto &[key, text] : o.notNumbers)
        if (auto *input = findChild<QLineEdit *>(key))
            input->setText(text);
    m_loading = false;
}

// Returns the cleaned text and shows it too, so that the user sees exactly what is checked and
// stored. The input is touched only when something changed, since setText moves the cursor.
QString TForm4::cleanInput(QLineEdit *input)
{
    const QString cleaned = text::cleanText(input->text());
    if (cleaned != input->text())
        input->setText(cleaned);
    return cleaned;
}

void TForm4::SaveSettings()
{
    auto amount = [](const validators::TNumericF *input) { return Currency::fromDouble(input->NumericValue()); };
    OfficeSettings updated = m_office;
    updated.uatKind = ui->UAT->currentText();
    updated.uatName = cleanInput(ui->Localit);
    updated.fiscalCode = cleanInput(ui->CodFiscal);
    updated.county = ui->JudetC->currentIndex() < 0 ? QString() : ui->JudetC->currentText();
    updated.countyCode = cleanInput(ui->CodJud);
    updated.localityKind = std::max(0, ui->ComboBox1->currentIndex());
    updated.mayor = cleanInput(ui->Edit7);
    updated.deputyMayor = cleanInput(ui->SecretarN);
    updated.accountant = cleanInput(ui->ContabilN);
    updated.preparedBy = cleanInput(ui->IntocmitN);
    updated.director = cleanInput(ui->DirectorN);

    const std::array<const validators::TNumericF *, 11> limits{ui->Lim1, ui->Lim2, ui->Lim3, ui->Lim4,
                                                               ui->Lim5, ui->Lim6, ui->Lim7, ui->Lim8,
                                                               ui->Lim9, ui->Lim10, ui->Lim11};
    const std::array<const validators::TNumericF *, 11> percentages{ui->Cu1, ui->Cu2, ui->Cu3, ui->Cu4,
                                                                    ui->Cu5, ui->Cu6, ui->Cu7, ui->Cu8,
                                                                    ui->Cu9, ui->Cu10, ui->Cu11};
    for (size_t i = 0; i < limits.size(); ++i) {
        updated.limits[i] = amount(limits[i]);
        updated.percentages[i] = amount(percentages[i]);
    }
    updated.solidFuel = amount(ui->IndL);
    updated.gas = amount(ui->IndG);
    updated.thermal = amount(ui->IndT);
    updated.electricity = amount(ui->IndE);
    updated.electricityOnly = amount(ui->IndE2);
    const std::array<const validators::TNumericF *, 4> consumption{ui->CL1, ui->CL2, ui->CL3, ui->CL4};
    for (size_t i = 0; i < consumption.size(); ++i)
        updated.consumption[i] = amount(consumption[i]);
    // The inputs are named as their settings; one whose text is not a number stops the
    // computations until it is corrected, here as in vatrix-cli.
    updated.notNumbers.clear();
    for (const QString &key : OfficeSettings::computationKeys())
        if (const auto *input = findChild<QLineEdit *>(key);
            input && !input->text().trimmed().isEmpty() && !Currency::parse(input->text()))
            updated.notNumbers.append({key, input->text()});

    updated.save(m_settings);
    // Only what reached the file becomes what the program computes with.
    m_office = updated;
}

// Shows the window until it closes and tells the caller whether the program has to end.
bool TForm4::Execute()
{
    exec();
    // Escape leaves unsaved text in the inputs. Loading again drops it, so the next opening and
    // the folder getters show what is stored.
    LoadSettings();
    return m_quitRequested;
}

// Answers with the label's text, so switched off comes back as "-" and not as an empty text. The
// label is filled by LoadSettings, which has to run first.
QString TForm4::automaticBackupFolder() const
{
    return ui->CaleSalvari->text().trimmed();
}

// Like the backup folder, no server is reported as "-"; trimming also covers the "  -" left by
// dropServerFolder.
QString TForm4::serverFolder() const
{
    return ui->CaleServer->text().trimmed();
}

// An empty function is allowed and switches the button off again.
void TForm4::setRecalculation(std::function<void()> recalculate)
{
    m_recalculate = std::move(recalculate);
    ui->RecalcB->setEnabled(bool(m_recalculate));
}

void TForm4::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter in the repeated password goes straight to the save button instead of the next input in
    // line.
    if (enter && focusWidget() == ui->Edit3) {
        ui->MemoreazaB->setFocus(Qt::TabFocusReason);
        return;
    }
    if (!dialogs::EnterMovesOn(*this, event))
        QDialog::keyPressEvent(event);  // Escape closes without saving
}

// Fills in the county's code without overwriting the user's. After an empty field, the first
// choice writes a code and remembers it, and the next choice replaces it because the two still
// match. A code typed over it no longer matches and is kept.
void TForm4::countyChanged()
{
    // Skipped while the window fills itself, as fillInputs sets the stored code right after the
    // county, and when no county is selected.
    if (m_loading || ui->JudetC->currentIndex() < 0)
        return;
    // A code the window filled in follows the county (letters typed in the list pass through
    // other counties on their way); a code the user typed stays.
    const QString code = text::cleanText(ui->CodJud->text());
    if (code.isEmpty() || code == m_filledCountyCode) {
        m_filledCountyCode = OfficeSettings::defaultCountyCode(ui->JudetC->currentText());
        ui->CodJud->setText(m_filledCountyCode);
    }
}

// Takes the user to the faulty input and shows the problem beside it. The result is false in all
// cases, so a check can return it directly.
bool TForm4::rejectInput(const QString &problem, QWidget *input)
{
    input->setFocus();
    ShowProblem(problem, input);
    return false;
}

// Runs the work and returns whether it finished. A std::exception becomes an error box with its
// text read as UTF-8; callers stop on false, so that no label or message claims a change that was
// not stored.
bool TForm4::runOrReport(const std::function<void()> &work)
{
    try {
        work();
        return true;
    } catch (const std::exception &e) {
        Mesaj(QStringLiteral("Eroare"), QString::fromUtf8(e.what()), OK, Error);
        return false;
    }
}

void TForm4::memorizeAndClose()
{
    if (cleanInput(ui->Localit).isEmpty()) {
        rejectInput(QStringLiteral("Nu ati completat numele UAT!"), ui->Localit);
        return;
    }
    if (ui->JudetC->currentIndex() < 0) {
        rejectInput(QStringLiteral("Nu ati ales Judetul!"), ui->JudetC);
        return;
    }
    const QString fiscalCode = cleanInput(ui->CodFiscal);
    if (fiscalCode.isEmpty()) {
        rejectInput(QStringLiteral("Nu ati scris Codul Fiscal!"), ui->CodFiscal);
        return;
    }
    if (!validators::CheckFiscalCode(fiscalCode)) {
        rejectInput(QStringLiteral("Cod Fiscal incorect!"), ui->CodFiscal);
        return;
    }
    // The reports refuse anything but the digits ("RO" passes the check above).
    if (!OfficeSettings::fiscalCodeProblem(fiscalCode).isEmpty()) {
        rejectInput(QStringLiteral("Scrieti Codul Fiscal numai cu cifre, fara RO!"), ui->CodFiscal);
        return;
    }
    if (cleanInput(ui->CodJud).isEmpty())
        ui->CodJud->setText(OfficeSettings::defaultCountyCode(ui->JudetC->currentText()));
    // Enter leads from "Inca odata" to this button: a new password typed there is set too,
    // never dropped without a word.
    if ((!ui->Edit2->text().isEmpty() || !ui->Edit3->text().isEmpty()) && !storeNewPassword())
        return;
    if (runOrReport([this] { SaveSettings(); }))
        accept();
}

// Stores the password typed twice and returns whether that worked. Both callers make sure that at
// least one field has text, so two equal fields are never both empty here; an empty password is
// handled by changePassword alone.
bool TForm4::storeNewPassword()
{
    QString first = ui->Edit2->text(), second = ui->Edit3->text();
    auto forget = [&] {
        first.fill(QChar(u'\0'));
        second.fill(QChar(u'\0'));
    };
    if (first != second) {
        forget();
        Mesaj(QStringLiteral("Eroare la completare"),
              QStringLiteral("Nu ati scris parola noua la fel in cele doua casute !"), OK, Error);
        QApplication::beep();
        ui->Edit2->setFocus();
        return false;
    }
    // Only the hash is written, not the password. The lambda reads first by reference, so forget()
    // must wait until this call is over.
    const bool stored = runOrReport(
        [&] { m_settings.WriteSetting(QStringLiteral("INIT"), QStringLiteral("WIN"), hashPassword(first)); });
    forget();
    // On failure the two inputs keep their text, and the user can try again without retyping.
    if (!stored)
        return false;
    ui->Edit2->clear();
    ui->Edit3->clear();
    Mesaj(QStringLiteral("Confirmare"), QStringLiteral("\rParola a fost schimbata cu succes!"), OK, Information);
    return true;
}

// One button, two uses: with text in either field it sets a new password, and with both empty it
// offers to switch the administrator password off.
void TForm4::changePassword()
{
    if (!ui->Edit2->text().isEmpty() || !ui->Edit3->text().isEmpty()) {
        storeNewPassword();
        return;
    }
    if (Mesaj(QStringLiteral("Eroare la completare"),
              QStringLiteral("ATENTIE !\rDoriti sa dezactivati parola de administrator?"), Da | Nu, Warning)
        == ResultYes)
        runOrReport([this] { m_settings.WriteSetting(QStringLiteral("INIT"), QStringLiteral("WIN"), QString()); });
}

// Connects to the data of another computer. The choice is checked, stored and shown, and then the
// program has to restart, because the open session still uses the old folder.
void TForm4::changeServerFolder()
{
    QString folder = shownFolder(ui->CaleServer->text());
    // The picker gets the current folder, hands the choice back in the same variable and returns
    // false when cancelled.
    if (!m_chooseFolder(QStringLiteral("Indicati baza de date din retea"), folder))
        return;
    folder = chosenFolder(folder);
    const QString chosen = comparablePath(folder);
    // Refuses the folder in use now and the local one, comparing resolved paths so that a link or
    // another spelling of the same folder is recognised.
    if (chosen == comparablePath(m_folders.dataFolder) || chosen == comparablePath(m_folders.localDataFolder)) {
        Mesaj(QStringLiteral("Selectare Cale salvari"), QStringLiteral("Nu puteti salva aici!"), OK, Error);
        return;
    }
    // A folder counts as a database only if all three tables are there; the first one missing ends
    // the attempt before anything is stored.
    for (const char *table : {"Cereri.dbf", "Oameni.dbf", "Log.dbf"}) {
        if (!fileExistsAnyCase(folder, QString::fromLatin1(table))) {
            Mesaj(QStringLiteral("Conectare server"),
                  QStringLiteral("Baza de date ") + folder + QStringLiteral("\rNU este corecta!\rVerificati ce-ati ales!"),
                  OK, Error);
            return;
        }
    }
    if (!runOrReport([&] { m_settings.WriteMachine(kMachineServer, folder); }))
        return;
    ui->CaleServer->setText(folder);
    endProgram(QStringLiteral("Conectat la server"), QStringLiteral("Conectarea la server a reusit!\rPorniti programul din nou !"));
}

void TForm4::dropServerFolder()
{
    if (shownFolder(ui->CaleServer->text()).isEmpty()) {
        ShowProblem(QStringLiteral("Nu aveti ce sterge."), ui->CaleServer);
        return;
    }
    if (Mesaj(QStringLiteral("Stergere cale server"), QStringLiteral("Doriti sa va deconectati de la server?"), Da | Nu,
              Confirmation)
        != ResultYes)
        return;
    // Removes the server by writing an empty text. LoadSettings shows that as "-".
    if (!runOrReport([this] { m_settings.WriteMachine(kMachineServer, QString()); }))
        return;
    ui->CaleServer->setText(QStringLiteral("  -"));
    endProgram(QStringLiteral("Deconectat de la server"),
               QStringLiteral("Sunteti deconectat de la server!\rPorniti programul din nou !"));
}

void TForm4::endProgram(const QString &title, const QString &text)
{
    // The new mode takes effect at the next start; the caller ends the program.
    Mesaj(title, text, OK, Information);
    // Set before the window closes, because Execute returns this flag as soon as exec() ends.
    m_quitRequested = true;
    accept();
}

// Chooses where automatic backups go. A computer working on a server's data is turned away, since
// only the server makes them.
void TForm4::changeBackupFolder()
{
    if (m_folders.networkMode) {
        Mesaj(QStringLiteral("Salvare Automata"), QStringLiteral("Numai Serverul poate salva automat!"), OK, Error);
        return;
    }
    QString folder = shownFolder(ui->CaleSalvari->text());
    if (!m_chooseFolder(QStringLiteral("Indicati calea salvarilor automate"), folder))
        return;
    folder = chosenFolder(folder);
    {
        // A fresh name, so that a file of the user's own is never overwritten by the probe.
        QTemporaryFile probe(folder + QStringLiteral("/test_XXXXXX.txt"));
        // Opening alone does not prove that data can be written. The four bytes are counted and
        // then flushed, because a buffered write can succeed before anything reaches the disk.
        if (!probe.open() || probe.write("test") != 4 || !probe.flush()) {
            Mesaj(QStringLiteral("Stabilire cale salvari"),
                  QStringLiteral("Nu pot scrie in ") + folder + QStringLiteral(" !\rAlegeti alta cale, unde sa pot scrie!"),
                  OK, Error);
            return;
        }
    }
    if (!runOrReport([&] { m_settings.WriteMachine(kMachineBackups, folder); }))
        return;
    ui->CaleSalvari->setText(folder);
    ui->CaleSalvari->setToolTip(folder);
    Mesaj(QStringLiteral("Salvari automate"), QStringLiteral("Calea pentru Salvari Automate este acum \r") + folder + u'.',
          OK, Information);
}

void TForm4::dropBackupFolder()
{
    if (shownFolder(ui->CaleSalvari->text()).isEmpty()) {
        ShowProblem(QStringLiteral("Salvarea automata este deja dezactivata."), ui->CaleSalvari);
        return;
    }
    if (Mesaj(QStringLiteral("Stergere cale salvari"), QStringLiteral("Doriti sa dezactivati salvarea automata?"),
              Da | Nu, Confirmation)
        != ResultYes)
        return;
    // Writes "-" and not an empty text: LoadSettings takes empty as never set and would switch
    // backups on again with the default folder.
    if (!runOrReport([this] { m_settings.WriteMachine(kMachineBackups, QStringLiteral("-")); }))
        return;
    ui->CaleSalvari->setText(QStringLiteral("-"));
    ui->CaleSalvari->setToolTip(QString());
    Mesaj(QStringLiteral("Salvare Automata"), QStringLiteral("Salvarea automata a fost dezactivata!"), OK, Information);
}

// Explains the square brackets first, then hands the file to the desktop's own program. A missing
// file and one that does not open lead to the same message.
void TForm4::editTemplate(const TemplateItem &item)
{
    Mesaj(QStringLiteral("Modificare formulare"),
          QStringLiteral("Dupa modificare, apasati SAVE!\rNu modificati textul dintre parantezele patrate!\r"
                         "Parantezele patrate vor fi inlocuite cu valori la listare!"),
          OK, Warning);
    const QString path = m_folders.dataFolder + u'/' + QString::fromLatin1(item.fileName);
    if (!QFileInfo::exists(path) || !m_openFile(path))
        Mesaj(QStringLiteral("Modificare formulare"), QStringLiteral("\rNu pot deschide modelul ") + path + QStringLiteral(" !"),
              OK, Error);
}

// Puts the embedded form of a template back. The order protects the office's own file: confirm,
// make sure a replacement exists, move the old file aside, write the new one, and delete the old
// one only after the new one is there.
void TForm4::resetTemplate(const TemplateItem &item)
{
    const QString name = QString::fromLatin1(item.displayName);
    if (Mesaj(QStringLiteral("Refacere model"),
              QStringLiteral("Doriti readucerea modelului de ") + name
                  + QStringLiteral(" la forma initiala?\r( Acesta trebuie sa fie inchis! )"),
              Da | Nu, Confirmation)
        != ResultYes)
        return;

    const QString path = m_folders.dataFolder + u'/' + QString::fromLatin1(item.fileName);
    const QString cannotReset = QStringLiteral("\rModelul de ") + name
                                + QStringLiteral(" nu a putut fi refacut!\rModelul existent a ramas neschimbat.");
    // The embedded templates are matched by file name, so a menu item whose name differs from the
    // embedded list cannot be reset.
    const auto embedded = std::find_if(templatesWrittenWhenMissing().begin(), templatesWrittenWhenMissing().end(),
                                       [&](const EmbeddedTemplate &t) { return qstrcmp(t.fileName, item.fileName) == 0; });
    if (embedded == templatesWrittenWhenMissing().end()
        || !hasResource(QString::fromLatin1(embedded->type), QString::fromLatin1(embedded->name))) {
        // Deleting the office's template with nothing to put back would lose it.
        Mesaj(QStringLiteral("Refacere Model"), cannotReset, OK, Error);
        return;
    }

    // The old file is moved aside, not deleted, until the new one is in place.
    const QString aside = path + QStringLiteral(".vechi");
    // QFile::rename does not replace an existing file, so a copy left by an interrupted reset
    // would block the move below.
    QFile::remove(aside);
    // A template that does not exist skips the move and is simply written anew. A failed move is
    // reported as the file being open elsewhere.
    if (QFileInfo::exists(path) && !QFile::rename(path, aside)) {
        Mesaj(QStringLiteral("Initializare model"),
              QStringLiteral("\rModelul de ") + name + QStringLiteral(" este deschis!\rInchideti-l si mai incercati odata!"),
              OK, Error);
        return;
    }
    // This fills in files that are absent, which is why the old template had to leave its place
    // first.
    WriteMissingFiles(m_folders.programFolder, m_folders.dataFolder);
    if (!QFileInfo::exists(path)) {
        // Nothing was written, so the old template returns to its name and the message that it is
        // unchanged holds.
        QFile::rename(aside, path);
        Mesaj(QStringLiteral("Refacere Model"), cannotReset, OK, Error);
        return;
    }
    QFile::remove(aside);
    Mesaj(QStringLiteral("Refacere Model"), QStringLiteral("\rModelul de ") + name + QStringLiteral(" a fost refacut!"),
          OK, Information);
}

void TForm4::recalculate()
{
    // The recalculation computes with what is stored, so the inputs are saved first.
    if (!runOrReport([this] { SaveSettings(); }))
        return;
    // The button is disabled without a function, but the slot checks again because calling an
    // empty std::function throws.
    if (m_recalculate)
        runOrReport(m_recalculate);
}

}  // namespace vatrix
