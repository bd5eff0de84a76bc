#include "applications/member_dialog.h"

#include "applications/field_widths.h"
#include "core/dbf/sql_database.h"
#include "core/dialogs/enter_key.h"
#include "core/dialogs/problem_balloon.h"
#include "core/session.h"
#include "core/text/formats.h"
#include "core/validators/upper_case.h"
#include "ui_member_dialog.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QScopeGuard>

namespace vatrix {

namespace {

// This text also steers behaviour: prepare compares its title with it, so the inputs are emptied
// only for a caller that passes exactly this string.
const QString kAddTitle = QStringLiteral("Adauga membru");

}  // namespace

// The order matters: the list fills the combo box, setValues uses a position in it as the combo
// index, and clearInputs falls back to position 0, "beneficiar".
const QStringList &MemberRoles()
{
    static const QStringList roles{QStringLiteral("beneficiar"), QStringLiteral("partener"), QStringLiteral("adult"),
                                   QStringLiteral("copil")};
    return roles;
}

// Members reach their month only through the application they share NRCRT with, so the same CNP in
// another month is no clash.
std::optional<MemberClash> FindMemberInMonth(Store &store, int monthKey, const QString &cnp,
                                             std::optional<qint64> exceptMember)
{
    QString sql = QStringLiteral("SELECT B.NR_CERE, B.DATACERE FROM Oameni A, Cereri B "
                                 "WHERE A.CNP=? AND A.NRCRT=B.NRCRT AND B.LUNACRT=?");
    QVariantList params{cnp, monthKey};
    // The parameters are positional, so the extra value is appended together with its condition,
    // after the CNP and the month. Without the exclusion, a member saved again unchanged would
    // clash with its own row.
    if (exceptMember) {
        sql += QStringLiteral(" AND A.NROM<>?");
        params << *exceptMember;
    }
    // With several matches the one with the lowest NROM is reported.
    sql += QStringLiteral(" ORDER BY A.NROM");
    dbf::Query q(store.db(), sql, params);
    if (!q.next())
        return std::nullopt;
    return MemberClash{q.integer(0), q.date(1)};
}

TAddMembru::TAddMembru(Session &session, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TAddMembru>()), session_(session)
{
    ui->setupUi(this);
    ui->Heading->setColors(QColor(0x36, 0x5F, 0x9C), QColor(0x81, 0xA2, 0xD3));
    validators::forceUpperCase(ui->Titular, tableFieldWidth(QStringLiteral("Oameni"), QStringLiteral("TITULAR")));
    ui->CNP->setAcceptGol(false);
    ui->Venit->setMaskInt(7);
    ui->Venit->setMaskZec(2);
    ui->Venit->setMaxLength(10);
    ui->Calitate->addItems(MemberRoles());
    connect(ui->Goleste, &QCheckBox::toggled, this, [this](bool checked) {
        if (checked)
            clearInputs();
    });
    connect(ui->B1, &QPushButton::clicked, this, &TAddMembru::B1Click);
    connect(ui->B2, &QPushButton::clicked, this, &QDialog::reject);
}

TAddMembru::~TAddMembru() = default;

void TAddMembru::setValues(const MemberValues &values)
{
    ui->Titular->setText(values.name);
    ui->CNP->setText(values.cnp);
    ui->Venit->setText(values.income.toString());
    // A role outside the list gives -1 from indexOf, which is raised to 0 so that the first role
    // shows instead of an empty choice.
    ui->Calitate->setCurrentIndex(std::max<qsizetype>(0, MemberRoles().indexOf(values.role)));
}

MemberValues TAddMembru::values() const
{
    MemberValues v;
    v.name = text::cleanText(ui->Titular->text());
    v.cnp = ui->CNP->text();
    // An empty or unfinished amount counts as 0, as the numeric input itself reads it.
    v.income = Currency::parse(ui->Venit->text()).value_or(Currency());
    v.role = ui->Calitate->currentText();
    return v;
}

void TAddMembru::clearInputs()
{
    ui->Titular->clear();
    ui->CNP->clear();
    ui->Venit->clear();
    ui->Calitate->setCurrentIndex(0);
}

void TAddMembru::prepare(const QString &title, const QString &memberKey)
{
    setWindowTitle(title);
    ui->Titlu->setText(title);
    memberKey_ = memberKey;
    // The same dialog object can be run again; a flag left from an earlier save would make a
    // cancelled run return true.
    saved_ = false;
    // When this applies, whatever setValues put in before the call is lost.
    if (title == kAddTitle && ui->Goleste->isChecked())
        clearInputs();
    ui->Titular->setFocus();
}

void TAddMembru::setVisible(bool visible)
{
    QDialog::setVisible(visible);
    // Showing a dialog enters its focused input as Tab does, which selects the whole text: the
    // proposed family name would go at the first letter typed. The caret goes after it instead.
    if (visible && ui->Titular->hasSelectedText()) {
        ui->Titular->deselect();
        ui->Titular->end(false);
    }
}

bool TAddMembru::Execute(const QString &title, const QString &memberKey)
{
    prepare(title, memberKey);
    exec();
    return saved_;
}

void TAddMembru::B1Click()
{
    const MemberValues v = values();
    // The inputs get back the amount and name as they were read, so the user sees what is being
    // checked, even when a check below refuses it.
    ui->Venit->setText(v.income.toString());
    ui->Titular->setText(v.name);
    if (v.name.trimmed().isEmpty()) {  // the cleaning turns a lone quote into a blank
        dialogs::ShowProblem(QStringLiteral("Lipseste numele omului!"), ui->Titular);
        return;
    }
    if (!ui->CNP->corect()) {
        dialogs::ShowProblem(QStringLiteral("CNP aiurit!"), ui->CNP);
        return;
    }
    // The member being modified may keep its own CNP.
    std::optional<qint64> except;
    bool numeric = false;
    // An empty or non-numeric key leaves no exception, and the search then covers every member of
    // the month. With key "42", member 42 is skipped.
    const qint64 key = memberKey_.trimmed().toLongLong(&numeric);
    if (numeric)
        except = key;
    std::optional<MemberClash> clash;
    {
        // No second click while the month is searched; a database error still re-enables it.
        ui->B1->setEnabled(false);
        const auto enable = qScopeGuard([this] { ui->B1->setEnabled(true); });
        clash = FindMemberInMonth(session_.store(), session_.workMonthKey(), v.cnp, except);
    }
    if (clash) {
        dialogs::ShowProblem(QStringLiteral("CNP existent la Membru, cererea nr.%1/%2")
                                 .arg(QString::number(clash->number), text::formatDate(clash->date)),
                             ui->CNP);
        return;
    }
    // Execute returns this flag and ignores the result of exec, so it must be set before the
    // dialog closes.
    saved_ = true;
    accept();
}

void TAddMembru::keyPressEvent(QKeyEvent *event)
{
    // The role is the last input: Enter there saves.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The role is tested first, because EnterMovesOn would otherwise get the key.
    if (enter && focusWidget() == ui->Calitate)
        B1Click();
    else if (!dialogs::EnterMovesOn(*this, event))
        QDialog::keyPressEvent(event);
}

}  // namespace vatrix
