#include "applications/application_editor.h"

#include "applications/aid_computation.h"
#include "applications/field_widths.h"
#include "applications/member_dialog.h"
#include "applications/supplement_dialog.h"
#include "core/dialogs/enter_key.h"
#include "core/dialogs/message_dialog.h"
#include "core/dialogs/problem_balloon.h"
#include "core/query_model.h"
#include "core/session.h"
#include "core/text/formats.h"
#include "core/text/romanian_collation.h"
#include "core/validators/cnp.h"
#include "core/validators/upper_case.h"
#include "ui_application_editor.h"

#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QStyle>

#include <algorithm>
#include <functional>
#include <map>
#include "core/text/clock.h"

namespace vatrix {

namespace {

// Both the name under which the temporary table is attached and the value of memberTable_ that
// marks it as the one in use.
const QString kTemporaryMembers = QStringLiteral("MembriNoi");
const QString kApproved = QStringLiteral("APROBAT");
const QString kRejected = QStringLiteral("RESPINS");

// Text that cannot be parsed counts as zero, so record() and the preview also work while an input
// is empty or half typed.
Currency numberIn(const QLineEdit *input)
{
    return Currency::parse(input->text()).value_or(Currency());
}

// Cuts off the fraction without rounding: 3.9 gives 3.
int wholeNumberIn(const QLineEdit *input)
{
    return int(numberIn(input).truncated());
}

// The rounding is for the labels only; the amount fields keep their exact value, and record()
// stores that.
QString amountText(Currency amount)
{
    return QString::number(amount.roundHalfUp());
}

// Gives a column of labels one width: that of its longest one-line label. The longest texts
// wrap onto two lines instead (wordWrap in the form), so that the editor fits a small screen.
void alignLabelColumn(const QList<QLabel *> &column)
{
    int width = 0;
    for (const QLabel *label : column)
        if (!label->wordWrap())
            width = std::max(width, label->sizeHint().width());
    for (QLabel *label : column) {
        label->setFixedWidth(width);
        // The window's smallest height must hold the wrapped lines.
        if (label->wordWrap())
            label->setMinimumHeight(label->heightForWidth(width));
    }
}

void setSuggestions(QComboBox *box, const QStringList &items)
{
    box->clear();
    box->addItems(items);
    // Adding items to an empty combo box selects the first one, so the selection and the text are
    // cleared afterwards.
    box->setCurrentIndex(-1);
    box->setEditText(QString());
}

}  // namespace

TAddCerereF::TAddCerereF(Session &session, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TAddCerereF>()), session_(session),
      memberDialog_(std::make_unique<TAddMembru>(session, this)),
      supplementDialog_(std::make_unique<TSelSupliment>(session, this)),
      members_(new QueryTableModel(
          {{QStringLiteral("TITULAR"), QStringLiteral("Titular")},
           {QStringLiteral("CNP"), QStringLiteral("CNP")},
           {QStringLiteral("VENIT"), QStringLiteral("Venit"), ListColumn::Kind::Money, 2},
           {QStringLiteral("CALITATE"), QStringLiteral("Calitate")}},
          this))
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // Each input stops where its Cereri field ends.
    const auto width = [](const char *field) { return tableFieldWidth(QStringLiteral("Cereri"), QLatin1String(field)); };
    using validators::forceUpperCase;
    forceUpperCase(ui->SubSemn, width("SUBSEMN"));
    forceUpperCase(ui->TitT, width("TITT"));
    forceUpperCase(ui->Adresa, width("ADRESA"));
    forceUpperCase(ui->Localit, width("LOCALIT"));
    forceUpperCase(ui->Furnizor, width("FURNT"));
    forceUpperCase(ui->Asoc, width("ASOC"));
    forceUpperCase(ui->CodClient, width("CODCLT"));
    forceUpperCase(ui->NrCont, width("NRCONT"));
    ui->SitProf->setMaxLength(width("SITPROF"));
    ui->MotivC->lineEdit()->setMaxLength(width("MOTIVR"));
    ui->CNPT->setAcceptGol(true);
    for (QComboBox *box : {ui->Localit, ui->Furnizor, ui->Asoc, ui->MotivC}) {
        box->completer()->setCaseSensitivity(Qt::CaseInsensitive);
        box->completer()->setFilterMode(Qt::MatchStartsWith);
    }
    ui->Furnizor->completer()->setCompletionMode(QCompleter::PopupCompletion);
    auto *professions = new QCompleter(ProfessionSuggestions(), ui->SitProf);
    professions->setCaseSensitivity(Qt::CaseInsensitive);
    ui->SitProf->setCompleter(professions);
    dialogs::MoveOnAfterSuggestion(ui->Furnizor->completer());
    dialogs::MoveOnAfterSuggestion(professions);
    // The first column of labels lines up across the three groups of the left side; the labels
    // in the middle of "Solicitant" form a column too.
    alignLabelColumn({ui->Label1, ui->Label3, ui->Label5, ui->Label9, ui->Label10, ui->Label11, ui->Label13, ui->Label15,
                      ui->Label17, ui->Label19, ui->Label21, ui->Label22, ui->Label24, ui->Label26, ui->MotivL});
    alignLabelColumn({ui->Label2, ui->Label4, ui->Label7, ui->Label12, ui->Label14, ui->Label16, ui->Label18});
    ui->DataCereD->setDate(vatrix::clock::today());
    ui->StCiv->setCurrentIndex(0);
    ui->SitScol->setCurrentIndex(0);

    ui->Membri->setModel(members_);
    ui->Membri->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->Membri->setSelectionMode(QAbstractItemView::SingleSelection);
    ui->Membri->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->Membri->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // CNP, income and role as wide as their longest values; the name takes the rest.
    const QFontMetrics metrics(ui->Membri->font());
    const int cellPadding = 2 * ui->Membri->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, ui->Membri) + 8;
    ui->Membri->setColumnWidth(1, metrics.horizontalAdvance(QStringLiteral("0000000000000")) + cellPadding);
    ui->Membri->setColumnWidth(2, metrics.horizontalAdvance(QStringLiteral("00000.00")) + cellPadding);
    int roleWidth = metrics.horizontalAdvance(QStringLiteral("Calitate"));
    for (const QString &role : MemberRoles())
        roleWidth = std::max(roleWidth, metrics.horizontalAdvance(role));
    ui->Membri->setColumnWidth(3, roleWidth + cellPadding);
    // Room for a usual full name beside them.
    ui->Membri->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("POPESCU MARIA")) + cellPadding
                                + ui->Membri->columnWidth(1) + ui->Membri->columnWidth(2) + ui->Membri->columnWidth(3)
                                + 2 * ui->Membri->frameWidth());

    connect(ui->SubSemn, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!nameCopyBlocked_)
            ui->TitT->setText(text);
    });
    connect(ui->CNPSol, &QLineEdit::textChanged, this, [this](const QString &text) {
        ui->CNPT->setText(text);
        CNPSolChange(text);
    });
    connect(ui->Furnizor, &QComboBox::editTextChanged, this, &TAddCerereF::FurnizorChange);
    connect(ui->StatutD, &QComboBox::currentIndexChanged, this, &TAddCerereF::StatutDChange);
    connect(ui->SupL, &QCheckBox::clicked, this, &TAddCerereF::SupLClick);
    connect(ui->SupT, &QCheckBox::clicked, this, &TAddCerereF::SupTClick);
    connect(ui->SupGB, &QPushButton::clicked, this, &TAddCerereF::SupGBClick);
    connect(ui->SupEB, &QPushButton::clicked, this, &TAddCerereF::SupEBClick);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TAddCerereF::BitBtn3Click);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &TAddCerereF::BitBtn4Click);
    connect(ui->BitBtn5, &QPushButton::clicked, this, &TAddCerereF::BitBtn5Click);
    connect(ui->Actualizare, &QCheckBox::clicked, this, &TAddCerereF::RecountMembers);
    connect(ui->B11, &QPushButton::clicked, this, &TAddCerereF::B11Click);
    // The aid as saving will compute it, kept up to date while the clerk types.
    for (QLineEdit *input : {static_cast<QLineEdit *>(ui->NrMembri), static_cast<QLineEdit *>(ui->VenitTotal),
                             static_cast<QLineEdit *>(ui->Tarif), static_cast<QLineEdit *>(ui->NrCam),
                             static_cast<QLineEdit *>(ui->Nr_Luni)})
        connect(input, &QLineEdit::textChanged, this, &TAddCerereF::showAidPreview);
    connect(ui->StatutD, &QComboBox::currentIndexChanged, this, &TAddCerereF::showAidPreview);
    connect(ui->CuAjut, &QCheckBox::toggled, this, &TAddCerereF::showAidPreview);
    connect(ui->B12, &QPushButton::clicked, this, &TAddCerereF::reject);

    // Enter moves to the next input. Only the editor's own inputs: the member and supplement
    // dialogs are children of the editor and keep their own Enter rule.
    for (QWidget *input : findChildren<QWidget *>()) {
        if (input->window() != this)
            continue;
        if (qobject_cast<QLineEdit *>(input) || qobject_cast<QComboBox *>(input) || qobject_cast<QCheckBox *>(input)
            || qobject_cast<QAbstractSpinBox *>(input))
            input->installEventFilter(this);
    }
    StatutDChange(ui->StatutD->currentIndex());
    showAidPreview();
}

TAddCerereF::~TAddCerereF()
{
    // Removes the table of a new application that did not get as far as finish() or storeNew(). It
    // uses the session, which must therefore outlive this window.
    forgetTemporaryTable();
}

bool TAddCerereF::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // An editable list keeps Enter for itself, so the inputs are watched here rather
            // than the window's own key handling; an open list still takes its choice.
            auto *combo = qobject_cast<QComboBox *>(watched);
            // While the list is open, Enter chooses an entry and must reach the combo box.
            if (combo && combo->view()->isVisible())
                return QDialog::eventFilter(watched, event);
            // Returning true stops the key here; otherwise it goes on to the input itself.
            return dialogs::EnterMovesOn(*this, static_cast<QKeyEvent *>(event));
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TAddCerereF::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The window is reused, so without this the focus would stay on the input used last.
    ui->CNPSol->setFocus();
}

QString TAddCerereF::reasonsFile() const
{
    return QDir(session_.folders().program).filePath(QStringLiteral("Motive.lst"));
}

void TAddCerereF::ClearFields()
{
    Store &store = session_.store();
    setSuggestions(ui->Localit, DistinctApplicationTexts(store, QStringLiteral("LOCALIT")));
    {
        ++prefillGuard_;
        ui->Adresa->clear();
        ui->SubSemn->clear();
        ui->CNPSol->clear();
        --prefillGuard_;
    }
    ui->NrMembri->setText(QStringLiteral("0"));
    ui->VenitTotal->setText(QStringLiteral("0"));
    ui->Nr_Cere->setText(QString::number(store.PeekKey(QStringLiteral("NR_CERE"))));
    if (QFile::exists(reasonsFile()))
        setSuggestions(ui->MotivC, ReadReasons(reasonsFile()));
    ui->MotivC->setEditText(QString());

    Settings &settings = session_.settings();
    const ProposedStart start =
        ProposeStart(settings.ReadSetting(QStringLiteral("CONSTANTE"), QStringLiteral("LunaI")),
                     settings.ReadSetting(QStringLiteral("CONSTANTE"), QStringLiteral("AnulI")),
                     settings.ReadSetting(QStringLiteral("CONSTANTE"), QStringLiteral("PerI")), session_.workMonthKey(),
                     vatrix::clock::today());
    ui->LunaDec->setCurrentIndex(start.monthIndex);
    ui->AnulDec->setText(start.year);
    ui->Nr_Luni->setText(start.period);

    ui->NrCam->setText(QStringLiteral("0"));
    ui->Tarif->setText(QStringLiteral("0"));
    for (QCheckBox *box : {ui->Asig, ui->L416, ui->ASF, ui->CuModif})
        box->setChecked(false);
    ui->Copii14->setText(QStringLiteral("0"));
    ui->Copii18->setText(QStringLiteral("0"));
    ui->SitProf->clear();
    ui->CuAjut->setChecked(true);

    setSuggestions(ui->Furnizor, DistinctApplicationTexts(store, QStringLiteral("FURNT")));
    setSuggestions(ui->Asoc, DistinctApplicationTexts(store, QStringLiteral("ASOC")));
    for (QLineEdit *input : {ui->NrCont, ui->CodClient, ui->TitT, static_cast<QLineEdit *>(ui->CNPT)})
        input->clear();

    for (QString *text : {&gasHolder_, &gasHolderCnp_, &gasSupplier_, &gasClientCode_, &gasPod_, &powerHolder_,
                          &powerHolderCnp_, &powerSupplier_, &powerClientCode_, &powerPod_})
        text->clear();
    solidFuel_ = gas_ = electricity_ = thermal_ = Currency();
    ui->SupL->setChecked(false);
    ui->SupT->setChecked(false);
    showAmounts();
}

void TAddCerereF::beginNew()
{
    setWindowTitle(QStringLiteral("Adaugare Cerere"));
    adding_ = true;
    ClearFields();
    saved_ = false;
    forgetTemporaryTable();
    temporaryTablePath_ = CreateTemporaryMemberTable(session_.store(), session_.folders().temporary, kTemporaryMembers);
    memberTable_ = kTemporaryMembers;
    currentKey_ = QStringLiteral("-2");
    openMembers();
    ui->Actualizare->setChecked(session_.store().PeekKey(QStringLiteral("ACTUALIZARE")) > 1);
    membersChanged_ = false;
    begun_ = record();
}

bool TAddCerereF::beginExisting(const QString &key)
{
    setWindowTitle(QStringLiteral("Modificare cerere"));
    adding_ = false;
    saved_ = false;
    ClearFields();
    forgetTemporaryTable();
    currentKey_ = key;
    memberTable_ = QStringLiteral("Oameni");
    membersChanged_ = false;
    membersBefore_ = ReadMembers(session_.store(), memberTable_, currentKeyValue());
    openMembers();
    ui->Actualizare->setChecked(session_.store().PeekKey(QStringLiteral("ACTUALIZARE")) > 1);
    bool ok = false;
    const qint64 value = key.toLongLong(&ok);
    const std::optional<ApplicationRecord> stored = ok ? LoadApplication(session_.store(), value) : std::nullopt;
    if (!stored) {
        rememberUpdateBox();
        return false;
    }
    loadRecord(*stored);
    begun_ = record();
    return true;
}

// Settles the member rows after the window has closed. A cancelled new application loses its
// temporary table, while a saved one keeps it for storeNew(). A cancelled edit gets its old rows
// back, but only if a member was really changed. Must run before the application itself is stored.
bool TAddCerereF::finish()
{
    rememberUpdateBox();
    if (adding_ && !saved_)
        forgetTemporaryTable();
    if (!adding_ && !saved_ && membersChanged_)
        RestoreMembers(session_.store(), currentKeyValue(), membersBefore_);
    membersChanged_ = false;
    return saved_;
}

bool TAddCerereF::EditNew()
{
    beginNew();
    exec();
    return finish();
}

bool TAddCerereF::EditExisting(const QString &key)
{
    if (!beginExisting(key))
        return false;
    exec();
    return finish();
}

// Returns the key of the stored application, or nothing when the clerk cancelled or the
// application could not be loaded. The window only collects the values; the application row is
// written here, after it has closed.
std::optional<qint64> TAddCerereF::editAndStore(std::optional<qint64> key)
{
    if (!key) {
        if (!EditNew())
            return std::nullopt;
        return storeNew();
    }
    if (!EditExisting(QString::number(*key)))
        return std::nullopt;
    storeExisting();
    return key;
}

qint64 TAddCerereF::storeNew()
{
    ApplicationRecord r = record();
    const qint64 key = InsertApplication(session_.store(), session_.office(), r, memberTable_, &session_.log());
    forgetTemporaryTable();
    return key;
}

void TAddCerereF::storeExisting()
{
    ApplicationRecord r = record();
    r.key = currentKeyValue();
    UpdateApplication(session_.store(), session_.office(), r, &session_.log());
}

void TAddCerereF::forgetTemporaryTable()
{
    // An empty path means there is no temporary table, so repeated calls do nothing.
    if (temporaryTablePath_.isEmpty())
        return;
    // The table is detached before its file is removed, as a file still in use cannot be deleted
    // on every system.
    if (session_.store().db().isAttached(kTemporaryMembers))
        session_.store().db().detach(kTemporaryMembers);
    QFile::remove(temporaryTablePath_);
    temporaryTablePath_.clear();
    // An empty name tells openMembers() and RecountMembers() that there is no table to read. The
    // name of the permanent table is left in place.
    if (memberTable_ == kTemporaryMembers)
        memberTable_.clear();
}

void TAddCerereF::rememberUpdateBox()
{
    // A convenience for the next edit: a Vatrix.set that cannot be written keeps the one before,
    // and the store that follows tells the office why.
    try {
        session_.store().SetKey(QStringLiteral("ACTUALIZARE"), ui->Actualizare->isChecked() ? 2 : 1);
    } catch (const std::exception &) {
    }
}

void TAddCerereF::done(int result)
{
    // The next new application starts with the start month, year and period used last.
    // Unwritable (a full disk), they stay as they were: the store that follows reports it.
    Settings &settings = session_.settings();
    try {
        settings.WriteSetting(QStringLiteral("CONSTANTE"), QStringLiteral("LunaI"), QString::number(ui->LunaDec->currentIndex()));
        settings.WriteSetting(QStringLiteral("CONSTANTE"), QStringLiteral("AnulI"), ui->AnulDec->text());
        settings.WriteSetting(QStringLiteral("CONSTANTE"), QStringLiteral("PerI"), ui->Nr_Luni->text());
    } catch (const std::exception &) {
    }
    QDialog::done(result);
}

void TAddCerereF::reject()
{
    if ((membersChanged_ || record() != begun_)
        && dialogs::Mesaj(windowTitle(), QStringLiteral("Renuntati la modificari?"), dialogs::Da | dialogs::Nu,
                          dialogs::Confirmation)
               != dialogs::ResultYes)
        return;
    QDialog::reject();
}

// Fills the window from a stored application. The order matters, because several inputs change
// others through their signals: an input that is written by such a signal is set after the one
// that triggers it, so that the stored value wins.
void TAddCerereF::loadRecord(const ApplicationRecord &r)
{
    ui->StCiv->setCurrentIndex(CivilStatusCodes().indexOf(r.civilStatus));
    ui->SitScol->setCurrentIndex(EducationCodes().indexOf(r.education));
    ui->NrCam->setText(QString::number(r.rooms));
    // Setting the supplier below may replace this value through FurnizorChange(). The stored
    // tariff stays when no tariff is found for that supplier.
    ui->Tarif->setText(r.tariff.toString());
    ui->Asig->setChecked(r.insured);
    // A month key is 12 x year + month index. Key 24298 gives index 10, and 24298 / 12 gives the
    // year 2024.
    ui->LunaDec->setCurrentIndex(r.startMonthKey % 12);
    ui->AnulDec->setText(QString::number(r.startMonthKey / 12));
    ui->Nr_Luni->setText(QString::number(r.months));
    ui->Furnizor->setEditText(r.thermalSupplier);  // the month's latest tariff of the supplier
    ui->CodClient->setText(r.thermalClientCode);
    ui->NrCont->setText(r.contract);
    ui->Asoc->setEditText(r.association);
    // Copies the name to the titular as well, so the stored titular has to follow.
    ui->SubSemn->setText(r.applicant);
    ui->TitT->setText(r.titular);
    // Keeps the stored CNP from starting a prefill that would overwrite the application being
    // loaded. The CNP is still copied to the titular's, which is why that one is set afterwards.
    ++prefillGuard_;
    ui->CNPSol->setText(r.cnp);
    --prefillGuard_;
    ui->CNPT->setText(r.titularCnp);
    ui->Localit->setEditText(r.locality);
    ui->Adresa->setText(r.address);
    ui->NrMembri->setText(QString::number(r.members));
    ui->VenitTotal->setText(r.totalIncome.toString());
    // A status that is not in the list gives index -1, which leaves the box without a selection.
    ui->StatutD->setCurrentIndex(StatusTexts().indexOf(r.status));
    // Setting the index that is already current sends no signal, so the handler is called directly
    // to bring the reason inputs into line.
    StatutDChange(ui->StatutD->currentIndex());
    ui->MotivC->setEditText(r.rejectionReason);
    ui->L416->setChecked(r.socialAid);
    ui->ASF->setChecked(r.familyAllowance);
    ui->CuAjut->setChecked(r.thermalAid);

    // The boxes follow the stored amounts without their handlers: a stored amount stays as
    // stored until the box is clicked.
    solidFuel_ = r.solidFuel;
    ui->SupL->setChecked(r.solidFuel > Currency());
    thermal_ = r.thermal;
    ui->SupT->setChecked(r.thermal > Currency());
    gasHolder_ = r.gasHolder;
    gasHolderCnp_ = r.gasHolderCnp;
    gasSupplier_ = r.gasSupplier;
    gasClientCode_ = r.gasClientCode;
    gasPod_ = r.gasPod;
    gas_ = r.gas;
    powerHolder_ = r.powerHolder;
    powerHolderCnp_ = r.powerHolderCnp;
    powerSupplier_ = r.powerSupplier;
    powerClientCode_ = r.powerClientCode;
    powerPod_ = r.powerPod;
    electricity_ = r.electricity;
    showAmounts();

    ui->CuModif->setChecked(r.modified);
    ui->Nr_Cere->setText(QString::number(r.number));
    // An application without a valid date leaves the date input as it was.
    if (r.date.isValid())
        ui->DataCereD->setDate(r.date);
    ui->Copii14->setText(QString::number(r.children14));
    ui->Copii18->setText(QString::number(r.children18));
    ui->SitProf->setText(r.profession);
}

// Gathers the inputs and the supplement fields into one record, which the preview, the checks and
// the storing all use. It neither changes nor validates anything, and the key and the computed aid
// are left for others to fill in.
ApplicationRecord TAddCerereF::record() const
{
    ApplicationRecord r;
    // The reverse of the split in loadRecord(): index 10 and the year 2024 give 10 + 12 x 2024 =
    // 24298.
    r.startMonthKey = ui->LunaDec->currentIndex() + 12 * wholeNumberIn(ui->AnulDec);
    // The month worked on comes from the session, not from the stored row, and is separate from
    // the month in which the aid starts.
    r.monthKey = session_.workMonthKey();
    r.applicant = ui->SubSemn->text();
    r.cnp = ui->CNPSol->text();
    r.locality = ui->Localit->currentText();
    r.address = ui->Adresa->text();
    r.members = wholeNumberIn(ui->NrMembri);
    r.totalIncome = numberIn(ui->VenitTotal);
    r.association = ui->Asoc->currentText();
    r.contract = ui->NrCont->text();
    r.socialAid = ui->L416->isChecked();
    r.familyAllowance = ui->ASF->isChecked();
    r.thermalAid = ui->CuAjut->isChecked();
    r.solidFuel = solidFuel_;
    r.gas = gas_;
    r.electricity = electricity_;
    r.thermal = thermal_;
    r.gasHolder = gasHolder_;
    r.gasHolderCnp = gasHolderCnp_;
    r.gasSupplier = gasSupplier_;
    r.gasClientCode = gasClientCode_;
    r.gasPod = gasPod_;
    r.powerHolder = powerHolder_;
    r.powerHolderCnp = powerHolderCnp_;
    r.powerSupplier = powerSupplier_;
    r.powerClientCode = powerClientCode_;
    r.powerPod = powerPod_;
    r.titular = ui->TitT->text();
    r.titularCnp = ui->CNPT->text();
    r.thermalSupplier = ui->Furnizor->currentText();
    r.thermalClientCode = ui->CodClient->text();
    r.months = wholeNumberIn(ui->Nr_Luni);
    r.number = numberIn(ui->Nr_Cere).truncated();
    r.date = ui->DataCereD->date();
    r.status = ui->StatutD->currentText();
    r.modified = ui->CuModif->isChecked();
    r.rejectionReason = ui->MotivC->currentText();
    // value() returns an empty default for index -1, so a box without a selection does not cause
    // an access outside the list.
    r.civilStatus = CivilStatusCodes().value(ui->StCiv->currentIndex());
    r.education = EducationCodes().value(ui->SitScol->currentIndex());
    r.rooms = wholeNumberIn(ui->NrCam);
    r.tariff = numberIn(ui->Tarif);
    r.insured = ui->Asig->isChecked();
    r.children14 = wholeNumberIn(ui->Copii14);
    r.children18 = wholeNumberIn(ui->Copii18);
    r.profession = ui->SitProf->text();
    return r;
}

void TAddCerereF::setApplicantName(const QString &name)
{
    // The block ends with this function, also on an exception, and returns to the value it had
    // before.
    const QScopedValueRollback quiet(nameCopyBlocked_, true);
    ui->SubSemn->setText(name);
}

void TAddCerereF::B11Click()
{
    // Normalised first; a refused save leaves the inputs as normalised.
    ui->NrCam->setText(QString::number(wholeNumberIn(ui->NrCam)));
    ui->NrMembri->setText(QString::number(wholeNumberIn(ui->NrMembri)));
    ui->Copii14->setText(QString::number(wholeNumberIn(ui->Copii14)));
    ui->Copii18->setText(QString::number(wholeNumberIn(ui->Copii18)));
    ui->VenitTotal->setText(numberIn(ui->VenitTotal).toString());
    ui->Localit->setEditText(text::cleanText(ui->Localit->currentText()));
    ui->Adresa->setText(text::cleanText(ui->Adresa->text()));
    ui->SitProf->setText(text::cleanText(ui->SitProf->text()));
    ui->Asoc->setEditText(text::cleanText(ui->Asoc->currentText()));
    ui->NrCont->setText(text::cleanText(ui->NrCont->text()));
    ui->CodClient->setText(text::cleanText(ui->CodClient->text()));
    if (ui->StatutD->currentText() != kApproved)
        ui->CuModif->setChecked(false);

    if (!validate())
        return;

    Store &store = session_.store();
    try {
        store.SetKey(QStringLiteral("NR_CERE"), numberIn(ui->Nr_Cere).truncated() + 1);
    } catch (const std::exception &e) {
        // Vatrix.set cannot be written (a full disk): nothing is stored, the inputs stay.
        dialogs::Mesaj(QStringLiteral("Memorare Cerere"), u'\r' + QString::fromUtf8(e.what()), dialogs::OK,
                       dialogs::Error);
        return;
    }
    const QString locality = ui->Localit->currentText();
    if (ui->Localit->findText(locality, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0) {
        // a new locality joins the list at its place in Romanian order, as the stored ones came
        int at = 0;
        while (at < ui->Localit->count() && text::romanianCompare(ui->Localit->itemText(at), locality) <= 0)
            ++at;
        ui->Localit->insertItem(at, locality);
    }
    ui->Localit->setCurrentIndex(ui->Localit->findText(locality, Qt::MatchFixedString | Qt::MatchCaseSensitive));
    const QString reason = ui->MotivC->currentText();
    if (!ui->MotivC->isHidden() && !reason.trimmed().isEmpty()
        && ui->MotivC->findText(reason, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0) {
        ui->MotivC->addItem(reason);
        QStringList reasons;
        for (int i = 0; i < ui->MotivC->count(); ++i)
            reasons << ui->MotivC->itemText(i);
        QString error;
        if (!WriteReasons(reasonsFile(), reasons, &error))
            dialogs::Mesaj(QStringLiteral("Memorare Cerere"), QStringLiteral("\rNu pot scrie lista motivelor:\r") + error,
                           dialogs::OK, dialogs::Error);
        ui->MotivC->setEditText(reason);
    }
    if (ui->StatutD->currentText() == kRejected) {
        for (QString *text :
             {&gasSupplier_, &gasClientCode_, &gasPod_, &powerSupplier_, &powerClientCode_, &powerPod_})
            text->clear();
        ui->Asoc->setEditText(QString());
        ui->NrCont->clear();
        solidFuel_ = gas_ = electricity_ = thermal_ = Currency();
        showAmounts();
    }
    saved_ = true;
    accept();
}

bool TAddCerereF::validate()
{
    auto refuse = [](const QString &text, QWidget *at) {
        dialogs::ShowProblem(text, at);
        return false;
    };
    {
        // Cleaned before they are judged; the tariff typed for this supplier stays, cleaning is
        // not a change of supplier.
        const QScopedValueRollback quiet(lookupBlocked_, true);
        ui->Furnizor->setEditText(text::cleanText(ui->Furnizor->currentText()));
    }
    setApplicantName(text::cleanText(ui->SubSemn->text()));
    ui->TitT->setText(text::cleanText(ui->TitT->text()));
    const ApplicationRecord r = record();
    if (const std::optional<InputProblem> problem = CheckApplicationInputs(r, ui->SupT->isChecked())) {
        using In = ApplicationInput;
        const std::map<In, QWidget *> at{
            {In::ApplicantCnp, ui->CNPSol}, {In::Number, ui->Nr_Cere},   {In::Year, ui->AnulDec},
            {In::Period, ui->Nr_Luni},      {In::Supplier, ui->Furnizor}, {In::Tariff, ui->Tarif},
            {In::Applicant, ui->SubSemn},   {In::Titular, ui->TitT},      {In::TitularCnp, ui->CNPT},
            {In::Locality, ui->Localit},    {In::Members, ui->NrMembri},  {In::Reason, ui->MotivC},
            {In::Children, ui->Copii14},    {In::Rooms, ui->NrCam},       {In::WorkMonth, ui->NrMembri}};
        return refuse(problem->message, at.at(problem->input));
    }

    Store &store = session_.store();
    const std::optional<qint64> self = adding_ ? std::nullopt : std::optional<qint64>(currentKeyValue());
    if (ApplicantHasApplicationInMonth(store, r.monthKey, r.cnp, self)
        && dialogs::Mesaj(QStringLiteral("CNP existent"),
                          QStringLiteral("Exista deja acest titular in luna aceasta!\rIntroducem totusi cererea asa?"),
                          dialogs::Da | dialogs::Nu, dialogs::Warning)
               != dialogs::ResultYes)
        return false;
    if (NumberUsedInMonth(store, r.monthKey, r.number, self))
        return refuse(QStringLiteral("Mai exista acest numar de cerere in luna aceasta!"), ui->Nr_Cere);
    if (const auto member = ApplicantAsMemberInMonth(store, r.monthKey, r.cnp);
        member
        && dialogs::Mesaj(QStringLiteral("Validare Cerere"),
                          QStringLiteral("Acest CNP exista la Cererea \r") + QString::number(member->number)
                              + QStringLiteral(" la Membrul: ") + member->memberName + QStringLiteral("!\rContinuam asa?"),
                          dialogs::Da | dialogs::Nu, dialogs::Warning)
               != dialogs::ResultYes)
        return false;
    // The amounts stored with the application come from the limits table: one nobody can read
    // would be taken as 0 without a word.
    if (const QString problem = session_.office().computationProblem(); !problem.isEmpty()) {
        dialogs::Mesaj(QStringLiteral("Memorare Cerere"), problem, dialogs::OK, dialogs::Error);
        return false;
    }
    if (r.status == kApproved && CompensationPercent(session_.office(), r.members, true, r.totalIncome) == 0) {
        dialogs::Mesaj(QStringLiteral("Memorare Cerere"), QStringLiteral("\rCererea NU se incadreaza pentru ajutor!"),
                       dialogs::OK, dialogs::Error);
        return refuse(QStringLiteral("Cererea NU poate fi APROBATA!"), ui->StatutD);
    }
    return true;
}

// Runs on each change of the text, typed or set by code. Without a tariff for the name as it
// stands, for instance half typed, the tariff input is left alone.
void TAddCerereF::FurnizorChange(const QString &text)
{
    if (lookupBlocked_)
        return;
    const QString supplier = text.trimmed();
    if (supplier.isEmpty())
        return;
    if (const std::optional<Currency> tariff = LatestTariff(session_.store(), session_.workMonthKey(), supplier))
        ui->Tarif->setText(tariff->toString());
}

void TAddCerereF::CNPSolChange(const QString &text)
{
    // Loading an application, or a prefill already under way, must not start another one.
    if (prefillGuard_ > 0 || !ui->CNPSol->corect())
        return;
    // Stays raised during the whole prefill, because the inputs set there send signals of their
    // own.
    ++prefillGuard_;
    const std::optional<ApplicationRecord> earlier = LatestApplicationOf(session_.store(), text);
    if (earlier)
        prefillFrom(*earlier);
    --prefillGuard_;
}

// Takes over the data of the applicant's latest application and tells the clerk where they come
// from. The applicant is set before the titular, as the name is copied across on each change.
void TAddCerereF::prefillFrom(const ApplicationRecord &e)
{
    ui->SubSemn->setText(e.applicant);
    ui->TitT->setText(e.titular);
    ui->CNPT->setText(e.titularCnp);
    ui->Localit->setEditText(e.locality);
    ui->Adresa->setText(e.address);
    // This also fetches the supplier's latest tariff through FurnizorChange(), so the tariff of
    // the earlier application is not copied.
    ui->Furnizor->setEditText(e.thermalSupplier);
    ui->CodClient->setText(e.thermalClientCode);
    ui->Asoc->setEditText(e.association);
    ui->NrCont->setText(e.contract);
    ui->NrMembri->setText(QString::number(e.members));
    ui->VenitTotal->setText(e.totalIncome.toString());
    ui->L416->setChecked(e.socialAid);
    ui->ASF->setChecked(e.familyAllowance);
    // The earlier application's number is used again unless the clerk has asked for a new one.
    if (!ui->NewNo->isChecked())
        ui->Nr_Cere->setText(QString::number(e.number));
    // Members are copied only for a new application, whose rows are in the temporary table. An
    // existing application keeps the members it has.
    if (adding_) {
        CopyMembersFrom(session_.store(), e.key, memberTable_, currentKeyValue());
        openMembers();
        if (members_->rowCount() > 0)
            ui->Membri->selectRow(members_->rowCount() - 1);
    }
    // Has an effect only while the update box is checked; the copied members then decide the
    // counts and the income, replacing the totals set above.
    RecountMembers();
    // Keys 1 and 2 mark special lists rather than months. They cannot be confused with real
    // months, whose keys are 12 x year and more.
    const QString who = e.monthKey == 1   ? QStringLiteral("Beneficiar VMG")
                        : e.monthKey == 2 ? QStringLiteral("Beneficiar ASF")
                                          : QStringLiteral("A mai depus");
    dialogs::ShowProblem(who + QStringLiteral(" cererea nr.") + QString::number(e.number) + QStringLiteral(" / ")
                             + text::formatDate(e.date) + u'.',
                         ui->CNPSol);
}

// Works from the text of the box instead of the index passed in, so it does not depend on the
// order of the entries.
void TAddCerereF::StatutDChange(int)
{
    const QString status = ui->StatutD->currentText();
    ui->MotivL->setVisible(status == kRejected);
    ui->MotivC->setVisible(status == kRejected);
    ui->CuModif->setEnabled(status == kApproved);
}

// Computes on a temporary record and shows the result; nothing is stored. Unfinished inputs count
// as zero, so it can run after each keystroke.
void TAddCerereF::showAidPreview()
{
    ApplicationRecord r = record();
    ComputeStoredAmounts(session_.office(), r);
    ui->AidPercent->setText(r.percentage.toString());
    ui->AidMaximum->setText(r.monthlyMaximum.toFixed(2));
    ui->AidTotal->setText(r.total.toFixed(2));
}

void TAddCerereF::showAmounts()
{
    ui->SumaL->setText(amountText(solidFuel_));
    ui->SumaT->setText(amountText(thermal_));
    ui->SumaG->setText(amountText(gas_));
    ui->SumaE->setText(amountText(electricity_));
}

void TAddCerereF::SupLClick()
{
    // The box grants the office's current amount as a whole or nothing, so unchecking and checking
    // again replaces an older stored amount.
    solidFuel_ = ui->SupL->isChecked() ? session_.office().solidFuel : Currency();
    showAmounts();
}

void TAddCerereF::SupTClick()
{
    thermal_ = ui->SupT->isChecked() ? session_.office().thermal : Currency();
    showAmounts();
}

namespace {

// Holds references to the editor's own fields, so an assignment through it changes the editor. It
// is meant to live only as long as one call of editSupplement().
struct SupplementSlots {
    QString &holder, &holderCnp, &supplier, &clientCode, &pod;
    Currency &amount;
};

// Runs the supplement dialog for one kind over the editor's values; the answer decides the amount.
void editSupplement(TSelSupliment &dialog, QChar kind, const QString &title, qint64 currentKey, SupplementSlots s,
                    const QString &titular, const QString &titularCnp, const std::function<Currency(bool)> &amountFor)
{
    dialog.Prepare(kind);
    SupplementValues values;
    values.supplier = s.supplier;
    values.clientCode = s.clientCode;
    values.pod = s.pod;
    // Without a holder of its own the supplement is offered the titular. Name and CNP are chosen
    // by the same test, so they cannot come from two different people.
    values.holder = s.holder.isEmpty() ? titular : s.holder;
    values.holderCnp = s.holder.isEmpty() ? titularCnp : s.holderCnp;
    dialog.setValues(values);
    dialog.setCurrentKey(currentKey);
    const int answer = dialog.Execute(title);
    // An answer other than Saved or Deleted leaves the fields as they were, including the
    // suggestion of the titular, which exists only in the dialog.
    if (answer == TSelSupliment::Saved) {
        const SupplementValues saved = dialog.values();
        s.holder = saved.holder;
        s.holderCnp = saved.holderCnp;
        s.supplier = saved.supplier;
        s.clientCode = saved.clientCode;
        s.pod = saved.pod;
        s.amount = amountFor(saved.onlySource);
    } else if (answer == TSelSupliment::Deleted) {
        for (QString *text : {&s.holder, &s.holderCnp, &s.supplier, &s.clientCode, &s.pod})
            text->clear();
        s.amount = Currency();
    }
}

}  // namespace

void TAddCerereF::SupGBClick()
{
    const OfficeSettings &office = session_.office();
    // Gas has a single amount, so the answer about the only source is ignored here.
    editSupplement(*supplementDialog_, u'G', QStringLiteral("Supliment Gaze"), currentKeyValue(),
                   {gasHolder_, gasHolderCnp_, gasSupplier_, gasClientCode_, gasPod_, gas_}, ui->TitT->text(),
                   ui->CNPT->text(), [&](bool) { return office.gas; });
    showAmounts();
}

void TAddCerereF::SupEBClick()
{
    const OfficeSettings &office = session_.office();
    // Electricity is granted a different amount when it is the only source. The dialog asks for
    // this directly, while RecalculateMonth() derives it from the stored supplements.
    editSupplement(*supplementDialog_, u'E', QStringLiteral("Supliment Electrica"), currentKeyValue(),
                   {powerHolder_, powerHolderCnp_, powerSupplier_, powerClientCode_, powerPod_, electricity_},
                   ui->TitT->text(), ui->CNPT->text(),
                   [&](bool onlySource) { return onlySource ? office.electricityOnly : office.electricity; });
    showAmounts();
}

// Reloads the member list after a change, as the model holds the rows of the last query. With a
// key given, that member is selected; without one, the first row is.
void TAddCerereF::openMembers(std::optional<qint64> select)
{
    if (memberTable_.isEmpty()) {
        // WHERE 0 matches no row but still supplies the columns, so the list is emptied and keeps
        // its shape.
        dbf::Query none(session_.store().db(), QStringLiteral("SELECT NROM, TITULAR, CNP, VENIT, CALITATE FROM Oameni WHERE 0"));
        members_->load(none);
        return;
    }
    // A table name cannot be a bound parameter, so it is joined into the text; the key is bound.
    dbf::Query q(session_.store().db(),
                 QStringLiteral("SELECT NROM, NRCRT, TITULAR, CNP, VENIT, CALITATE FROM ") + memberTable_
                     + QStringLiteral(" WHERE NRCRT=? ORDER BY NROM"),
                 {currentKeyValue()});
    members_->load(q);
    if (select) {
        const int row = members_->findRow(QStringLiteral("NROM"), *select);
        if (row >= 0)
            ui->Membri->selectRow(row);
    } else if (members_->rowCount() > 0) {
        ui->Membri->selectRow(0);
    }
}

// Derives the number of members, the income and the children from the member rows, replacing what
// was typed. It does so only while the update box is checked; with it unchecked the clerk's own
// numbers stay. An empty list sets all of them to zero.
void TAddCerereF::RecountMembers()
{
    if (!ui->Actualizare->isChecked() || memberTable_.isEmpty())
        return;
    const QList<MemberRow> rows = ReadMembers(session_.store(), memberTable_, currentKeyValue());
    Currency income;
    QList<QDate> births;
    for (const MemberRow &member : rows) {
        income += member.income;
        // The birth date is taken from the CNP, since the member rows have no date of their own.
        births << validators::CheckCnp(member.cnp).nascutLa;
    }
    ui->NrMembri->setText(QString::number(rows.size()));
    ui->VenitTotal->setText(income.toString());
    // Ages are taken at the application's date, not today's, so a later edit with the same date
    // counts the children alike.
    const ChildrenCount children = CountChildren(births, ui->DataCereD->date());
    ui->Copii14->setText(QString::number(children.upTo14));
    ui->Copii18->setText(QString::number(children.over14));
}

void TAddCerereF::BitBtn3Click()
{
    const QString applicant = text::cleanText(ui->SubSemn->text());
    MemberValues defaults;
    // The first member is suggested to be the applicant. Later ones get the first word of the name
    // with its space, ready for the given name: for ABC DEF the space is at index 3 and the first
    // 4 characters are taken. A name without a space gives no suggestion.
    if (members_->rowCount() == 0) {
        defaults.name = applicant;
        defaults.cnp = ui->CNPSol->text();
    } else {
        const qsizetype blank = applicant.indexOf(u' ');
        defaults.name = blank < 0 ? QString() : applicant.left(blank + 1);
    }
    memberDialog_->setValues(defaults);
    if (!memberDialog_->Execute(QStringLiteral("Adauga membru"), QString()))
        return;
    const MemberValues v = memberDialog_->values();
    // Set before the write, so finish() restores the old rows even if the write fails partway with
    // an exception.
    membersChanged_ = true;
    const qint64 key = AddMember(session_.store(), memberTable_, currentKeyValue(), {0, v.name, v.cnp, v.income, v.role});
    openMembers(key);
    RecountMembers();
}

void TAddCerereF::BitBtn4Click()
{
    const int row = ui->Membri->currentRow();
    if (row < 0)
        return;
    MemberRow member;
    member.memberKey = members_->value(row, QStringLiteral("NROM")).toLongLong();
    // The list only supplies the key; the values to edit are read again from the table, so they do
    // not depend on how the list shows them.
    for (const MemberRow &stored : ReadMembers(session_.store(), memberTable_, currentKeyValue()))
        if (stored.memberKey == member.memberKey)
            member = stored;
    memberDialog_->setValues({member.name, member.cnp, member.income, member.role});
    if (!memberDialog_->Execute(QStringLiteral("Modificare membru"), QString::number(member.memberKey)))
        return;
    const MemberValues v = memberDialog_->values();
    membersChanged_ = true;
    UpdateMember(session_.store(), memberTable_, {member.memberKey, v.name, v.cnp, v.income, v.role});
    // Passing the key keeps the changed member selected after the reload.
    openMembers(member.memberKey);
    RecountMembers();
}

void TAddCerereF::BitBtn5Click()
{
    const int row = ui->Membri->currentRow();
    // Without a current row there is no member to delete, and no question is asked.
    if (row < 0)
        return;
    const QString name = members_->value(row, QStringLiteral("TITULAR")).toString();
    if (dialogs::Mesaj(QStringLiteral("Stergere Membru"), QStringLiteral("Stergeti pe ") + name + QStringLiteral(" ?"),
                       dialogs::Da | dialogs::Nu, dialogs::Confirmation)
        != dialogs::ResultYes)
        return;
    membersChanged_ = true;
    // The key is read from the list before openMembers() reloads it, since afterwards the same row
    // number would mean another member.
    DeleteMember(session_.store(), memberTable_, members_->value(row, QStringLiteral("NROM")).toLongLong());
    openMembers();
    RecountMembers();
}

}  // namespace vatrix
