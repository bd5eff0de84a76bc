#include "applications/applications_list.h"

#include "applications/applications_query.h"
#include "applications/application_date_dialog.h"
#include "applications/choose_month_dialog.h"
#include "applications/month_carry_over.h"
#include "applications/month_count_dialog.h"
#include "applications/numbering_dialog.h"
#include "core/dialogs/progress_window.h"
#include "core/dialogs/message_dialog.h"
#include "core/dialogs/problem_balloon.h"
#include "core/dbf/record_cursor.h"
#include "core/query_model.h"
#include "core/session.h"
#include "core/text/formats.h"
#include "core/text/month_key.h"
#include "core/widgets/banded_table.h"
#include "core/dialogs/not_available.h"
#include "core/file_utils.h"
#include "core/platform/file_association.h"
#include "reports/application_documents/application_documents.h"
#include "reports/application_documents/choose_applications_dialog.h"
#include "reports/dispositions/dispositions_dialogs.h"
#include "reports/list_exports/grid_export_excel.h"
#include "reports/office_identity.h"
#include "reports/document_opening.h"
#include "reports/payment_statement/payment_statement.h"
#include "reports/payment_statement/payment_statement_dialog.h"
#include "ui_applications_list.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include "core/text/clock.h"

namespace vatrix {

namespace {

// A change that failed changed nothing (each is one transaction, its log line included); the
// reason is shown.
void showFailure(const QString &title, const std::exception &e)
{
    // Ended before the message, so the progress window is not left standing behind or over it.
    dialogs::TContor::instance().End();
    // A database error carries its own text as a QString; other exceptions have just what(), read
    // as UTF-8.
    const auto *db = dynamic_cast<const dbf::DbError *>(&e);
    dialogs::Mesaj(title, u'\r' + (db ? db->message() : QString::fromUtf8(e.what())), dialogs::OK, dialogs::Error);
}

// Drops the mnemonic marker so the caption can be used in a message; a doubled ampersand would
// vanish as well.
QString plainCaption(const QPushButton *button) { return button->text().remove(u'&'); }

// "Export Grila": the format to export to.
struct ExportChoice {
    QString name;
    // The Excel entry has no format either, so excel has to be tested before this is dereferenced
    // or taken to mean the clipboard.
    std::optional<GridExportFormat> format;  // nullopt: the clipboard
    // Has to end in a single "(*.ext)" group, because BitBtn9Click cuts the suggested file's
    // extension out of it; empty for the clipboard, which needs no file.
    QString filter;
    bool excel = false;  // written by the workbook engine
};

const QList<ExportChoice> &exportChoices()
{
    // The position in this list is the value askExportChoice returns and BitBtn9Click looks up, so
    // an entry can be moved without touching either. Being static, the list also keeps references
    // to its entries valid after the call.
    static const QList<ExportChoice> choices{
        {QStringLiteral("CSV - separat prin punct si virgula (*.csv)"), GridExportFormat::Csv,
         QStringLiteral("Fisiere CSV (*.csv)")},
        {QStringLiteral("Pagina HTML (*.html)"), GridExportFormat::Html, QStringLiteral("Pagini HTML (*.html)")},
        {QStringLiteral("Text separat prin tab (*.txt)"), GridExportFormat::TabText, QStringLiteral("Fisiere text (*.txt)")},
        {QStringLiteral("Text (*.txt)"), GridExportFormat::Text, QStringLiteral("Fisiere text (*.txt)")},
        {QStringLiteral("Clipboard"), std::nullopt, {}},
        {QStringLiteral("Excel (*.xls)"), std::nullopt, QStringLiteral("Fisiere Excel (*.xls)"), true},
        {QStringLiteral("Document RTF (*.rtf)"), GridExportFormat::Rtf, QStringLiteral("Documente RTF (*.rtf)")},
    };
    return choices;
}

// The choice made in "Export Grila", -1 when the user gave up.
int askExportChoice(QWidget *parent)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("ExportGrila"));
    dialog.setWindowTitle(QStringLiteral("Export Grila"));
    auto *layout = new QFormLayout(&dialog);
    auto *combo = new QComboBox(&dialog);
    combo->setObjectName(QStringLiteral("Format"));
    // Added in list order, so the combo's index is directly an index into exportChoices(). The
    // first item added to an empty combo becomes current, which makes CSV the preselected format.
    for (const ExportChoice &c : exportChoices())
        combo->addItem(c.name);
    auto *label = new QLabel(QStringLiteral("Formatul e&xportat:"), &dialog);
    label->setBuddy(combo);
    layout->addRow(label, combo);
    auto *buttons = new QDialogButtonBox(&dialog);
    QPushButton *exportButton = buttons->addButton(QStringLiteral("&Export"), QDialogButtonBox::AcceptRole);
    exportButton->setObjectName(QStringLiteral("ExportB"));
    buttons->addButton(QStringLiteral("&Renunt"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("RenuntB"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addRow(buttons);
    return dialog.exec() == QDialog::Accepted ? combo->currentIndex() : -1;
}

}  // namespace

const QList<ListColumn> &TCereriF::listColumns()
{
    return applicationsListColumns();
}

const QList<ColumnBand> &TCereriF::listBands()
{
    // Converted once, on the first call, from the list's band description into the header widget's
    // own type; later calls return the same object.
    static const QList<ColumnBand> bands = [] {
        QList<ColumnBand> out;
        for (const ListBand &b : applicationsListBands())
            out.append({b.title, b.firstColumn, b.lastColumn});
        return out;
    }();
    return bands;
}

TCereriF::TCereriF(Session &session, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TCereriF>()), session_(session),
      numbering_(std::make_unique<TNrDispozF>(this)), chooseMonth_(std::make_unique<TAddLuna>(this)),
      monthCount_(std::make_unique<TFNrLuni>(this)), applicationDate_(std::make_unique<TNrCereriF>(this)),
      sortField_(QStringLiteral("SUBSEMN"))
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    ui->Heading->setColors(QColor(0x36, 0x5F, 0x9C), QColor(0x81, 0xA2, 0xD3));
    model_ = new QueryTableModel(listColumns(), this);
    ui->SMDBGrid1->setModel(model_);
    ui->SMDBGrid1->bandedHeader()->setBands(listBands());
    ui->SMDBGrid1->installEventFilter(this);
    const QList<int> widths{45, 80, 110, 60, 200, 115, 160, 120, 200, 60, 80, 45, 70, 55, 80, 80, 65, 80, 45,
                            65, 65, 65, 65, 160, 140, 70, 90, 100, 40, 40, 60, 60, 60, 60, 120, 55, 55};
    for (int c = 0; c < widths.size(); ++c)
        ui->SMDBGrid1->setColumnWidth(c, widths[c]);

    connect(ui->Edit1, &QLineEdit::textChanged, this, &TCereriF::Edit1Change);
    connect(ui->SMDBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, &TCereriF::SMDBGrid1TitleClick);
    connect(ui->SMDBGrid1, &QAbstractItemView::doubleClicked, this, [this] {
        if (ui->EditCerereB->isEnabled())
            EditCerereBClick();
    });
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TCereriF::BitBtn1Click);
    connect(ui->EditCerereB, &QPushButton::clicked, this, &TCereriF::EditCerereBClick);
    connect(ui->DelCerereB, &QPushButton::clicked, this, &TCereriF::DelCerereBClick);
    connect(ui->BitBtn5, &QPushButton::clicked, this, &TCereriF::BitBtn5Click);
    connect(ui->BitBtn8, &QPushButton::clicked, this, &TCereriF::BitBtn8Click);
    connect(ui->BitBtn9, &QPushButton::clicked, this, &TCereriF::BitBtn9Click);
    connect(ui->BitBtn7, &QPushButton::clicked, this, &TCereriF::BitBtn7Click);

    connect(ui->BitBtn4, &QPushButton::clicked, this, &TCereriF::BitBtn4Click);
    connect(ui->BitBtn12, &QPushButton::clicked, this, &TCereriF::BitBtn12Click);
    connect(ui->BitBtn13, &QPushButton::clicked, this, &TCereriF::BitBtn13Click);
    auto *dispositionMenu = new QMenu(ui->DispAp);
    dispositionMenu->addAction(QStringLiteral("Dispozitie Unica de Stabilire"), this, &TCereriF::ListeazaDispCum)
        ->setObjectName(QStringLiteral("DispozitieUnica1"));
    const std::tuple<const char *, const char *, DispositionKind> separate[] = {
        {"Dispozitie de Stabilire Separata", "ListDispA", DispositionKind::Establishment},
        {"Dispozitie de Modificare", "ListDispAM", DispositionKind::Modification},
        {"Dispozitie de Respingere", "DispRespB", DispositionKind::Rejection}};
    for (const auto &[caption, name, kind] : separate)
        dispositionMenu->addAction(QString::fromLatin1(caption), this, [this, kind] { ListDisp(kind); })
            ->setObjectName(QString::fromLatin1(name));
    ui->DispAp->setMenu(dispositionMenu);
    auto *formMenu = new QMenu(ui->ListCerere);
    formMenu->addAction(QStringLiteral("Anexa 26"), this, [this] { ListCereBClick(false); })
        ->setObjectName(QStringLiteral("ListCereL"));
    formMenu->addAction(QStringLiteral("Anexa 2 - Forma prescurtata"), this, [this] { ListCereBClick(true); })
        ->setObjectName(QStringLiteral("ListCereS"));
    ui->ListCerere->setMenu(formMenu);
    connect(ui->AnchAdd, &QPushButton::clicked, this, &TCereriF::AnchAddClick);
    connect(ui->AnchShow, &QPushButton::clicked, this, &TCereriF::AnchShowClick);
    connect(ui->AnchDel, &QPushButton::clicked, this, &TCereriF::AnchDelClick);
    connect(ui->BitBtn10, &QPushButton::clicked, this, &TCereriF::BitBtn10Click);
    connect(ui->BitBtn14, &QPushButton::clicked, this, &TCereriF::BitBtn14Click);
    openDocument = [](const QString &path) { return platform::openWithDesktop(path); };
    chooseReferatRange = [this]() -> std::optional<std::pair<qint64, qint64>> {
        if (!referatRange_)
            referatRange_ = std::make_unique<TAlegeCere>(this);
        if (!referatRange_->Execute())
            return std::nullopt;
        return std::pair{referatRange_->first(), referatRange_->last()};
    };
    chooseDispositionRange = [this](DispositionKind kind) -> std::optional<SeparateDispositionsRequest> {
        if (!dispositionRange_)
            dispositionRange_ = std::make_unique<TListDispF>(this);
        if (!dispositionRange_->Execute(session_.workMonthKey()))
            return std::nullopt;
        return SeparateDispositionsRequest{kind, dispositionRange_->first(), dispositionRange_->last(),
                                           dispositionRange_->aidStart()};
    };
    chooseUniqueDisposition = [this]() -> std::optional<UniqueDispositionRequest> {
        if (!uniqueDisposition_)
            uniqueDisposition_ = std::make_unique<TAlegeNrDisp>(this);
        if (!uniqueDisposition_->Execute(session_.settings()))
            return std::nullopt;
        const TAlegeNrDisp &d = *uniqueDisposition_;
        return UniqueDispositionRequest{d.number(), d.start(), d.period(), d.paymentDate(), d.court()};
    };
    choosePersonsTable = [this] {
        QFileDialog dialog(this, QStringLiteral("Unde salvam DBF-ul?"), QString(), QStringLiteral("Fisier DBF (*.dbf)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("dbf"));
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                          : QString();
    };

    chooseExportFile = [this](const QString &suggested, const QString &filter) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Export Grila"), suggested, filter);
    };
    updateCounterAndButtons();
}

// Defined here and not in the header because the unique_ptr members point to types that are only
// declared there; deleting them needs the full definitions.
TCereriF::~TCereriF() = default;

BandedTable *TCereriF::grid() const { return ui->SMDBGrid1; }

std::optional<qint64> TCereriF::currentKey() const
{
    // The row is negative when the grid has no current cell, so callers have to handle nullopt
    // even though the buttons are disabled on an empty list.
    const int row = ui->SMDBGrid1->currentRow();
    if (row < 0)
        return std::nullopt;
    return model_->value(row, QStringLiteral("NRCRT")).toLongLong();
}

void TCereriF::open()
{
    // Every showing starts in name order; a search typed before stays in force.
    sortField_ = QStringLiteral("SUBSEMN");
    // The sort field has to be set before this call, which reads it. With no key to keep, the
    // first row is selected.
    reopen(std::nullopt);
    // Done after loading because the widths are measured from the contents; reopen does not repeat
    // it, so columns keep their widths while the user searches or sorts.
    ui->SMDBGrid1->fitColumnsToTitlesAndContents();
}

void TCereriF::ShowList()
{
    // The rows are loaded before exec() starts the modal loop, which does not return until the
    // window is closed.
    open();
    exec();
}

void TCereriF::reopen(std::optional<qint64> keep)
{
    // Replaces the rows, so a caller that wants to stay on the same application has to take
    // currentKey() before this point. Passing it as the argument does that.
    loadApplicationsList(*model_, session_.store().db(), session_.workMonthKey(), ui->Edit1->text(), sortField_);
    // A key the search now hides is not found, so the row falls back to 0. For example, keeping 42
    // while the new search text excludes it selects the first match; with no match at all the row
    // stays -1 and nothing is selected.
    int row = keep ? model_->findRow(QStringLiteral("NRCRT"), QVariant::fromValue<qint64>(*keep)) : -1;
    if (row < 0 && model_->rowCount() > 0)
        row = 0;
    if (row >= 0)
        ui->SMDBGrid1->selectRow(row);
    updateCounterAndButtons();
}

void TCereriF::updateCounterAndButtons()
{
    const bool any = model_->rowCount() > 0;
    ui->CountL->setText(QString::number(model_->rowCount()));
    // These buttons act on the current row. Adding an application and the month-wide commands are
    // left enabled, and those that need rows ask needsList instead.
    for (QPushButton *button : {ui->EditCerereB, ui->DelCerereB, ui->ListCerere, ui->AnchAdd, ui->AnchDel, ui->AnchShow})
        button->setEnabled(any);
}

void TCereriF::Edit1Change(const QString &text)
{
    const QString upper = text.toUpper();
    // setText emits textChanged, so this slot runs again inside the call and that inner run does
    // the reload. Typing "p" after "P" gives "Pp", which is replaced by "PP"; the inner run finds
    // nothing to change and reloads, and the outer one returns without reading the table twice.
    if (upper != text) {
        // Saved because setText moves the cursor to the end, which would disturb typing in the
        // middle of the text.
        const int cursor = ui->Edit1->cursorPosition();
        // Upper-casing can lengthen a text, as "ß" becomes "SS", so the result is cut to the
        // field's limit again.
        ui->Edit1->setText(upper.left(ui->Edit1->maxLength()));  // comes back here with the upper-case text
        ui->Edit1->setCursorPosition(cursor);
        return;
    }
    reopen(currentKey());
}

void TCereriF::SMDBGrid1TitleClick(int column)
{
    // column is the logical index that sectionClicked reports, so it still matches listColumns()
    // after the user has dragged columns to other places.
    if (model_->rowCount() == 0 || column < 0 || column >= listColumns().size())
        return;
    const QString field = listColumns()[column].field;
    // A column whose field the list query does not know leaves the order as it was. No direction
    // is kept, so a second click on the same title sorts the same way again.
    if (!isApplicationsListField(field))
        return;
    sortField_ = field;
    reopen(currentKey());
}

bool TCereriF::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->SMDBGrid1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (ui->EditCerereB->isEnabled())
                EditCerereBClick();
            // Enter is swallowed even when there is nothing to edit; passed on, it could reach the
            // dialog and press its default button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TCereriF::BitBtn1Click()
{
    if (!editor) {
        NotAvailable(plainCaption(ui->BitBtn1));
        return;
    }
    // The editor stores the application, its members and its log line in one change.
    std::optional<qint64> stored;
    try {
        stored = editor(std::nullopt);
    } catch (const std::exception &e) {
        showFailure(QStringLiteral("Adaugare Cerere"), e);
        return;
    }
    if (!stored)
        return;
    reopen(stored);
}

void TCereriF::EditCerereBClick()
{
    const std::optional<qint64> key = currentKey();
    if (!key)
        return;
    if (!editor) {
        NotAvailable(plainCaption(ui->EditCerereB));
        return;
    }
    const QString cnpBefore = model_->value(ui->SMDBGrid1->currentRow(), QStringLiteral("CNP")).toString().trimmed();
    std::optional<qint64> stored;
    try {
        stored = editor(key);
    } catch (const std::exception &e) {
        showFailure(QStringLiteral("Modificare Cerere"), e);
        return;
    }
    if (!stored)
        return;
    // An application form put into the data folder for this applicant is now out of date.
    const QString form =
        QDir(session_.folders().data).filePath(plainFileName(QStringLiteral("C") + cnpBefore + QStringLiteral(".rtf")));
    if (!cnpBefore.isEmpty() && QFile::exists(form)
        && dialogs::Mesaj(QStringLiteral("Modificare Cerere"), QStringLiteral("\rStergem cererea anterioara?"),
                          dialogs::Da | dialogs::Nu, dialogs::Confirmation)
               == dialogs::ResultYes
        && !QFile::remove(form))
        dialogs::Mesaj(QStringLiteral("Modificare Cerere"), QStringLiteral("\rNu pot sterge fisierul\r") + form,
                       dialogs::OK, dialogs::Error);
    reopen(stored);
}

void TCereriF::DelCerereBClick()
{
    const int row = ui->SMDBGrid1->currentRow();
    if (row < 0)
        return;
    const QString name = model_->value(row, QStringLiteral("SUBSEMN")).toString();
    if (dialogs::Mesaj(QStringLiteral("Stergere cerere"), QStringLiteral("\rDoriti sa stergem cererea lui ") + name + u'?',
                       dialogs::Da | dialogs::Nu, dialogs::Warning)
        != dialogs::ResultYes)
        return;
    const qint64 key = model_->value(row, QStringLiteral("NRCRT")).toLongLong();
    const QString number = QString::number(model_->value(row, QStringLiteral("NR_CERE")).toLongLong());
    const QDate date = QDate::fromString(model_->value(row, QStringLiteral("DATACERE")).toString(), Qt::ISODate);
    std::optional<qint64> showAfter;
    if (row > 0)
        showAfter = model_->value(row - 1, QStringLiteral("NRCRT")).toLongLong();

    // The application, its members and the log line go together or not at all; the log tells
    // only what happened.
    dbf::Database &db = session_.store().db();
    db.transaction([&] {
        const int removed = db.exec(QStringLiteral("DELETE FROM Cereri WHERE NRCRT=?"), {key});
        db.exec(QStringLiteral("DELETE FROM Oameni WHERE NRCRT=?"), {key});
        if (removed > 0)
            session_.log().LogAction(QStringLiteral("Stergere Cerere ") + number + u'/' + text::formatDate(date)
                                     + QStringLiteral(" - ") + name);
    });
    ui->SMDBGrid1->setUpdatesEnabled(false);
    reopen(showAfter);
    ui->SMDBGrid1->setUpdatesEnabled(true);
}

// Guards commands whose buttons stay enabled on an empty list. It shows the reason beside the
// button itself, so a caller just returns on false.
bool TCereriF::needsList(QPushButton *button)
{
    if (model_->rowCount() > 0)
        return true;
    dialogs::ShowProblem(QStringLiteral("Nu aveti afisata nici o cerere!"), button);
    return false;
}

void TCereriF::BitBtn5Click()
{
    if (!needsList(ui->BitBtn5))
        return;
    const std::optional<qint64> key = currentKey();
    // The numbering logs itself, in the same change as the numbers.
    numbering_->Execute(session_.store(), session_.workMonthKey(), &session_.log());
    reopen(key);
}

void TCereriF::BitBtn8Click()
{
    if (!needsList(ui->BitBtn8))
        return;
    const std::optional<qint64> key = currentKey();
    // A change logs itself with the dates; the use of the dialog is logged whatever the user did.
    const bool dated = applicationDate_->Execute(session_.store(), session_.workMonth(), &session_.log());
    reopen(key);
    if (!dated)
        session_.log().LogAction(QStringLiteral("Modificare Data Cereri."));
}

namespace {

// The progress window driven by a bulk edit's progress(done, total).
BulkProgress progressWindowSteps()
{
    // A call with done 0 sets the range and opens the window; later calls advance it by one step
    // whatever done says. With a total of 3, the calls 0, 1, 2, 3 give one Begin and three steps.
    // Closing the window is left to the caller.
    return [](int done, int total) {
        dialogs::TContor &progress = dialogs::TContor::instance();
        if (done == 0) {
            progress.setMaximum(total);
            progress.Begin();
        } else {
            progress.Step();
        }
    };
}

}  // namespace

void TCereriF::reopenOnLastRow()
{
    // Loads the rows and selects the first; the selection then moves to the last one. Last means
    // last in the current sort order, which need not be the newest application.
    reopen(std::nullopt);
    if (model_->rowCount() > 0)
        ui->SMDBGrid1->selectRow(model_->rowCount() - 1);
}

void TCereriF::BitBtn12Click()
{
    if (!chooseMonth_->Execute(QStringLiteral("Adaugare cereri din luna"), session_.folders().data, session_.workMonth()))
        return;
    const QString chosen = chooseMonth_->chosenMonth();
    const QString title = QStringLiteral("Adaugare Cereri");
    dialogs::TContor &progress = dialogs::TContor::instance();
    progress.setDescr(QStringLiteral("Copii cererile..."));
    progress.setMaximum(0);
    progress.Begin();
    CarryOverOutcome outcome;
    try {
        outcome = CarryOverApplications(session_.store(), session_.log(), chosen, session_.workMonth(), progressWindowSteps());
    } catch (const std::exception &e) {
        showFailure(title, e);
        reopen(currentKey());
        return;
    }
    progress.End();
    if (outcome.conflicts > 0) {
        dialogs::Mesaj(title, carryOverConflictMessage(outcome), dialogs::OK, dialogs::Error);
        reopen(currentKey());
        return;
    }
    reopenOnLastRow();
    dialogs::Mesaj(title, carryOverDoneMessage(outcome, chosen, session_.workMonth()), dialogs::OK, dialogs::Information);
}

void TCereriF::BitBtn13Click()
{
    if (!chooseMonth_->Execute(QStringLiteral("Sterge cereri din luna"), session_.folders().data, session_.workMonth()))
        return;
    const QString chosen = chooseMonth_->chosenMonth();
    dialogs::TContor &progress = dialogs::TContor::instance();
    progress.setDescr(QStringLiteral("Sterg cererile..."));
    // No progress callback is passed to the deletion, so the range is fixed by hand before Begin.
    progress.setMaximum(10);
    progress.Begin();
    try {
        // The chosen month comes before the work month; swapping the two would change which month
        // is edited without the compiler noticing.
        DeleteApplicationsInOtherMonth(session_.store(), session_.log(), chosen, session_.workMonth());
    } catch (const std::exception &e) {
        showFailure(QStringLiteral("Stergere Cereri"), e);
        reopen(currentKey());
        return;
    }
    progress.End();
    reopenOnLastRow();
}

void TCereriF::BitBtn4Click()
{
    // A month text shorter than seven characters counts as no month chosen, and the command stops
    // before asking for the number of months.
    if (session_.workMonth().size() < 7) {
        dialogs::Mesaj(QStringLiteral("Recalculare cereri"), QStringLiteral("Alegeti mai intai o luna de la butonul Perioada!"),
                       dialogs::OK, dialogs::Error);
        return;
    }
    if (!monthCount_->Execute())
        return;
    const std::optional<qint64> key = currentKey();
    const QString title = QStringLiteral("Modificare Numar luni");
    // The description alone is set here; range and Begin come from the callback's first progress
    // call.
    dialogs::TContor::instance().setDescr(QStringLiteral("Recalculez cererile..."));
    try {
        SetMonthCount(session_.store(), session_.log(), session_.workMonth(), monthCount_->months(), progressWindowSteps());
    } catch (const std::exception &e) {
        showFailure(title, e);
        reopen(key);
        return;
    }
    // Has to be closed on the success path too, before the closing message; on failure showFailure
    // has already done it.
    dialogs::TContor::instance().End();
    reopen(key);
    dialogs::Mesaj(title, QStringLiteral("Recalcularea s-a incheiat cu succes!"), dialogs::OK, dialogs::Information);
}

void TCereriF::BitBtn7Click()
{
    const QString title = QStringLiteral("Situatie Plati");
    QString error;
    try {
        TTipStatF dialog(this);
        if (!dialog.Execute(session_))
            return;
        QString workFile;
        if (buildPaymentStatement(session_, dialog.choice(), false, &workFile, &error)) {
            keepAndOpen(title, workFile, QStringLiteral("Situatii plati"), QStringLiteral("Situatie plati"));
            return;
        }
    } catch (const dbf::DbError &e) {  // the localities' query: a table locked or damaged
        error = e.message();
    }
    dialogs::Mesaj(title, u'\r' + error, dialogs::OK, dialogs::Error);
}

GridExportLayout TCereriF::exportLayout() const
{
    GridExportLayout layout;
    const QHeaderView *header = ui->SMDBGrid1->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            layout.columns << logical;
    }
    layout.bandOf = applicationsListBandOf();
    layout.listTitle = ui->ListTitle->text();
    const OfficeSettings &office = session_.office();
    layout.office = uatTextB(office).trimmed();
    layout.workMonth = session_.workMonth();
    layout.exportDate = vatrix::clock::today();
    return layout;
}

void TCereriF::BitBtn9Click()
{
    const QString title = QStringLiteral("Export Grila");
    const int choice = askExportChoice(this);
    if (choice < 0)
        return;
    const ExportChoice &c = exportChoices()[choice];
    const GridExportLayout layout = exportLayout();
    if (!c.format && !c.excel) {
        auto *mime = new QMimeData;
        mime->setText(gridExportText(*model_, layout, GridExportFormat::TabText));
        mime->setHtml(gridExportText(*model_, layout, GridExportFormat::Html));
        QApplication::clipboard()->setMimeData(mime);
        dialogs::Mesaj(title, QStringLiteral("Tabelul a fost copiat in Clipboard!"), dialogs::OK, dialogs::Information);
        return;
    }
    const QString extension = c.filter.section(QStringLiteral("(*"), 1).chopped(1);
    const QString suggested = QDir(QDir::homePath())
                                  .filePath(plainFileName(QStringLiteral("Cereri_")
                                                          + QString(layout.workMonth).replace(u'.', u'_') + extension));
    const QString path = chooseExportFile ? chooseExportFile(suggested, c.filter) : QString();
    if (path.isEmpty())
        return;
    QString error;
    const bool written = c.excel ? writeGridExportXls(path, *model_, layout, &error)
                                 : writeGridExport(path, *model_, layout, *c.format, &error);
    if (!written)
        dialogs::Mesaj(title, u'\r' + error, dialogs::OK,
                       dialogs::Error);
}

// --- Documents of the current application and of the month ---

void TCereriF::ListCereBClick(bool shortForm)
{
    const std::optional<qint64> key = currentKey();
    if (!key)
        return;
    const QString title = QStringLiteral("Listare Cerere");
    const std::optional<ApplicationFacts> application = readApplication(session_.store(), *key);
    if (!application)
        return;
    const QString templatePath = QDir(session_.folders().data)
                                     .filePath(QString::fromLatin1(shortForm ? kShortApplicationFormTemplate
                                                                             : kApplicationFormTemplate));
    const QString dest = TempFileName(session_.folders().temporary, QStringLiteral("Cerere"), QStringLiteral(".rtf"));
    QString error;
    if (dest.isEmpty() || !writeApplicationForm(templatePath, dest, *application, session_.office(), &error)) {
        dialogs::Mesaj(title, QStringLiteral("\rNu pot scrie pe harddisk!\r") + error, dialogs::OK, dialogs::Error);
        return;
    }
    keepAndOpen(title, dest, QStringLiteral("Cereri"),
                QStringLiteral("Cerere %1 (%2)").arg(application->name, shortForm ? QStringLiteral("Anexa 2") : QStringLiteral("Anexa 26")));
}

// A document that was written but cannot be shown must not pass in silence.
void TCereriF::openOrSay(const QString &title, const QString &path)
{
    // Called without a test for emptiness, unlike the choosers, so a replacement has to be
    // callable; an empty std::function would throw.
    if (!openDocument(path))
        dialogs::Mesaj(title, QStringLiteral("\rNu pot deschide documentul\r") + path, dialogs::OK, dialogs::Error);
}

void TCereriF::keepAndOpen(const QString &title, const QString &path, const QString &kind, const QString &name)
{
    vatrix::keepAndOpen(session_.folders(), {title, path, session_.workMonthKey(), kind, name}, openDocument);
}

QString TCereriF::currentInquiryPath() const
{
    const int row = ui->SMDBGrid1->currentRow();
    if (row < 0)
        return {};
    // Uses the CNP shown in the grid. The result can be empty for a row too, when its CNP cannot
    // name a file, so callers test the path and not just the row.
    return inquiryFilePath(session_.folders().data, model_->value(row, QStringLiteral("CNP")).toString());
}

void TCereriF::AnchAddClick()
{
    const std::optional<qint64> key = currentKey();
    if (!key)
        return;
    const QString title = QStringLiteral("Adauga Ancheta");
    const std::optional<ApplicationFacts> application = readApplication(session_.store(), *key);
    if (!application)
        return;
    // The inquiry file is named by the CNP: one that cannot name a file gets no inquiry.
    const QString path = inquiryFilePath(session_.folders().data, application->cnp);
    if (path.isEmpty()) {
        dialogs::Mesaj(title, QStringLiteral("\rCererea nu are un CNP valid!\rAncheta nu poate fi creata."), dialogs::OK,
                       dialogs::Error);
        return;
    }
    // The inquiry stays from month to month and the office may have completed it by hand.
    if (QFileInfo::exists(path)
        && dialogs::Mesaj(title, QStringLiteral("\rExista deja o ancheta pentru CNP ") + application->cnp
                                     + QStringLiteral("!\rO inlocuim?"),
                          dialogs::Da | dialogs::Nu, dialogs::Warning)
               != dialogs::ResultYes)
        return;
    QString error;
    if (!writeInquiry(QDir(session_.folders().data).filePath(QString::fromLatin1(kInquiryTemplate)), path, *application,
                      session_.office(), vatrix::clock::today(), &error)) {
        dialogs::Mesaj(title, QStringLiteral("\rNu pot scrie pe harddisk!\r") + error, dialogs::OK, dialogs::Error);
        return;
    }
    openOrSay(title, path);
    updateCounterAndButtons();
}

void TCereriF::AnchShowClick()
{
    const QString path = currentInquiryPath();
    // Having no usable CNP and having no file are the same to the user: there is no inquiry to
    // show.
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        dialogs::Mesaj(QStringLiteral("Arata Ancheta"),
                       QStringLiteral("\rLa aceasta Cerere, nu aveti Ancheta!\rApasati mai intai butonul Adauga!"),
                       dialogs::OK, dialogs::Error);
        return;
    }
    openOrSay(QStringLiteral("Arata Ancheta"), path);
}

void TCereriF::AnchDelClick()
{
    const QString title = QStringLiteral("Stergere Ancheta");
    const QString path = currentInquiryPath();
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        dialogs::Mesaj(title, QStringLiteral("\rLa aceasta Cerere nu aveti Ancheta!"), dialogs::OK, dialogs::Error);
        return;
    }
    if (dialogs::Mesaj(title, QStringLiteral("Vreti sa stergeti ancheta?"), dialogs::Da | dialogs::Nu, dialogs::Warning)
        != dialogs::ResultYes)
        return;
    if (!QFile::remove(path))
        dialogs::Mesaj(title, QStringLiteral("Ancheta este deschisa! N-o pot sterge!"), dialogs::OK, dialogs::Error);
}

void TCereriF::BitBtn10Click()
{
    const auto range = chooseReferatRange ? chooseReferatRange() : std::nullopt;
    if (!range)
        return;
    const QString title = QStringLiteral("Listare Referate");
    const ReferatsOutcome done =
        writeMonthReferats(session_.store(), session_.office(), session_.workMonthKey(), range->first, range->second,
                           session_.folders().data, [this] {
                               return TempFileName(session_.folders().temporary, QStringLiteral("Referat"),
                                                   QStringLiteral(".rtf"));
                           });
    if (!done.written) {
        dialogs::Mesaj(title, done.message, dialogs::OK, dialogs::Error);
        return;
    }
    keepAndOpen(title, done.path, QStringLiteral("Referate"), QStringLiteral("Referate %1-%2").arg(range->first).arg(range->second));
}

void TCereriF::BitBtn14Click()
{
    const QString target = choosePersonsTable ? choosePersonsTable() : QString();
    if (target.isEmpty())
        return;
    const QString title = QStringLiteral("Creare DBF Persoane");
    QString error;
    // There is no default case, so a compiler can point out a result added later. error is shown
    // for Failed alone, since the other two results explain themselves.
    switch (writePersonsTable(session_.store(), session_.workMonthKey(), target, session_.folders().temporary, &error)) {
    case PersonsTableResult::Written:
        dialogs::Mesaj(title, QStringLiteral("\rFisierul ") + target + QStringLiteral(" a fost creat!"), dialogs::OK,
                       dialogs::Information);
        break;
    case PersonsTableResult::TargetInUse:
        dialogs::Mesaj(title, QStringLiteral("\rFisierul ales este in utilizare!"), dialogs::OK, dialogs::Error);
        break;
    case PersonsTableResult::Failed:
        dialogs::Mesaj(title, QStringLiteral("\rNu pot crea fisierul ") + target + u'\r' + error, dialogs::OK,
                       dialogs::Error);
        break;
    }
}

// --- The mayor's dispositions ---

void TCereriF::showDisposition(const DispositionOutcome &done, const QString &name)
{
    if (done.status == DispositionOutcome::Written)
        keepAndOpen(done.title, done.path, QStringLiteral("Dispozitii"), name);
    else
        dialogs::Mesaj(done.title, done.message, dialogs::OK, dialogs::Error);
}

void TCereriF::ListDisp(DispositionKind kind)
{
    const auto request = chooseDispositionRange ? chooseDispositionRange(kind) : std::nullopt;
    if (!request)
        return;
    const char *name = kind == DispositionKind::Establishment  ? "Dispozitii de stabilire"
                       : kind == DispositionKind::Modification ? "Dispozitii de modificare"
                                                               : "Dispozitii de respingere";
    DispositionOutcome outcome = writeSeparateDispositions(session_.store(), session_.office(), session_.workMonthKey(),
                                                                 *request, session_.folders().data, session_.folders().temporary);
    recordDispositions(session_, session_.workMonthKey(), outcome, false);
    showDisposition(outcome, QString::fromLatin1(name));
}

void TCereriF::ListeazaDispCum()
{
    const auto request = chooseUniqueDisposition ? chooseUniqueDisposition() : std::nullopt;
    if (!request)
        return;
    DispositionOutcome outcome = writeUniqueDisposition(session_.store(), session_.office(), session_.workMonthKey(),
                                                              *request, session_.folders().data, session_.folders().temporary);
    recordDispositions(session_, session_.workMonthKey(), outcome, true);
    showDisposition(outcome, QStringLiteral("Dispozitie unica nr. ") + request->number);
}

}  // namespace vatrix
