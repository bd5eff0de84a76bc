#include "applications/supplement_dialog.h"

#include "applications/member_dialog.h"
#include "applications/field_widths.h"
#include "core/dbf/sql_database.h"
#include "core/dialogs/enter_key.h"
#include "core/dialogs/message_dialog.h"
#include "core/dialogs/problem_balloon.h"
#include "core/session.h"
#include "core/text/formats.h"
#include "core/validators/upper_case.h"
#include "ui_supplement_dialog.h"

#include <QCompleter>
#include <QLabel>
#include <QScopeGuard>
#include <QStringListModel>

#include <stdexcept>

namespace vatrix {

namespace {

// The kind letter becomes part of column names (FURNG, CODCLE...), so only the known ones pass.
QString kindSuffix(QChar kind)
{
    // A column name cannot be bound as a ? parameter, so the letter goes into the SQL text itself;
    // the throw stops any other letter before a query is built.
    if (kind != u'G' && kind != u'E' && kind != u'T')
        throw std::invalid_argument("supplement kind must be G, E or T");
    return QString(kind);
}

bool hasPod(QChar kind) { return kind != u'T'; }

}  // namespace

QStringList SupplierSuggestions(Store &store, QChar kind)
{
    const QString field = QStringLiteral("FURN") + kindSuffix(kind);
    QStringList out;
    dbf::Query q(store.db(), QStringLiteral("SELECT DISTINCT %1 FROM Cereri WHERE TRIM(%1)<>'' ORDER BY %1 COLLATE RO").arg(field));
    while (q.next())
        out << q.text(0);
    return out;
}

std::optional<CodeClash> FindCodeClash(Store &store, int monthKey, QChar kind, qint64 currentKey,
                                       const QString &supplier, const QString &clientCode, const QString &pod)
{
    const QString k = kindSuffix(kind);
    QString sql = QStringLiteral("SELECT SUBSEMN, NR_CERE, DATACERE, CODCL%1 AS CODCL").arg(k);
    if (hasPod(kind))
        sql += QStringLiteral(", POD%1 AS POD").arg(k);
    // The brackets keep the OR inside the month and supplier tests; without them an equal POD in
    // another month would match. Kind G ends as (CODCLG=? OR PODG=?) with five parameters, kind T
    // as (CODCLT=?) with four, and params must follow the order of the ? marks.
    sql += QStringLiteral(" FROM Cereri WHERE LUNACRT=? AND NRCRT<>? AND FURN%1=? AND (CODCL%1=?").arg(k);
    QVariantList params{monthKey, currentKey, supplier, clientCode};
    if (hasPod(kind)) {
        sql += QStringLiteral(" OR POD%1=?").arg(k);
        params << pod;
    }
    // Only the first row is read, so the order decides which application is reported when several
    // clash.
    sql += QStringLiteral(") ORDER BY NR_CERE, NRCRT");
    dbf::Query q(store.db(), sql, params);
    if (!q.next())
        return std::nullopt;
    CodeClash clash;
    clash.applicant = q.text(0);
    clash.number = q.integer(1);
    clash.date = q.date(2);
    clash.clientCode = q.text(3);
    if (hasPod(kind))
        clash.pod = q.text(4);
    return clash;
}

TSelSupliment::TSelSupliment(Session &session, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TSelSupliment>()), session_(session)
{
    ui->setupUi(this);
    ui->Heading->setColors(QColor(0x36, 0x5F, 0x9C), QColor(0x81, 0xA2, 0xD3));
    // The gas fields stand for both supplements: the electricity ones have the same widths.
    const std::pair<QLineEdit *, const char *> texts[] = {
        {ui->Furnizor, "FURNG"}, {ui->CodClient, "CODCLG"}, {ui->POD, "PODG"}, {ui->Titular, "TITG"}};
    for (const auto &[edit, field] : texts)
        validators::forceUpperCase(edit, tableFieldWidth(QStringLiteral("Cereri"), QLatin1String(field)));
    ui->CNP->setAcceptGol(false);
    // The holder's labels sit in their group box; one width lines them up with the ones above.
    const QList<QLabel *> labels{ui->LabelFurnizor, ui->LabelCodClient, ui->LabelPOD, ui->LabelTitular, ui->LabelCNP};
    int labelWidth = 0;
    for (QLabel *label : labels)
        labelWidth = std::max(labelWidth, label->sizeHint().width());
    for (QLabel *label : labels) {
        label->setMinimumWidth(labelWidth);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }

    suppliers_ = new QStringListModel(this);
    auto *completer = new QCompleter(suppliers_, this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setModelSorting(QCompleter::CaseSensitivelySortedModel);
    ui->Furnizor->setCompleter(completer);
    dialogs::MoveOnAfterSuggestion(completer);

    connect(ui->Memoreaza, &QPushButton::clicked, this, &TSelSupliment::saveClick);
    connect(ui->Renunt, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->Sterge, &QPushButton::clicked, this, &TSelSupliment::deleteClick);
}

TSelSupliment::~TSelSupliment() = default;

void TSelSupliment::Prepare(QChar kind)
{
    // Runs first because an unknown kind throws here, before kind_ or an input has changed.
    suppliers_->setStringList(SupplierSuggestions(session_.store(), kind));
    kind_ = kind;
    ui->POD->setVisible(hasPod(kind));
    ui->LabelPOD->setVisible(hasPod(kind));
    // values() reads hidden inputs too, so clearing keeps a POD or a ticked box of the previous
    // kind out of this one. The supplier, the holder and the CNP keep their text until setValues.
    ui->POD->clear();
    ui->CodClient->clear();
    ui->Singura->setVisible(kind == u'E');
    ui->Singura->setChecked(false);
}

void TSelSupliment::setValues(const SupplementValues &values)
{
    ui->Furnizor->setText(values.supplier);
    ui->CodClient->setText(values.clientCode);
    ui->POD->setText(values.pod);
    ui->Titular->setText(values.holder);
    ui->CNP->setText(values.holderCnp);
    ui->Singura->setChecked(values.onlySource);
}

SupplementValues TSelSupliment::values() const
{
    // Filled by position: the first five fields are all strings, so a swapped pair would still
    // compile.
    return {ui->Furnizor->text(), ui->CodClient->text(), ui->POD->text(),
            ui->Titular->text(), ui->CNP->text(),       ui->Singura->isChecked()};
}

void TSelSupliment::prepareExecute(const QString &title)
{
    ui->Titlu->setText(title);
    ui->Furnizor->setFocus();
    // Leaving through reject does not touch answer_, so without this reset a cancelled run would
    // return the answer of the run before.
    answer_ = Cancelled;
    ui->Sterge->setEnabled(!text::cleanText(ui->Furnizor->text()).isEmpty());
}

int TSelSupliment::Execute(const QString &title)
{
    prepareExecute(title);
    // The result of exec() cannot tell a save from a deletion, since both end in accept(); answer_
    // can.
    exec();
    return answer_;
}

void TSelSupliment::saveClick()
{
    // The cleaned texts go back into the inputs, so the checks, the clash query and the caller's
    // later values() see the same strings.
    for (QLineEdit *edit : {ui->Titular, ui->Furnizor, ui->CodClient, ui->POD})
        edit->setText(text::cleanText(edit->text()));
    const SupplementValues v = values();
    if (v.holder.trimmed().isEmpty()) {  // the cleaning turns a lone quote into a blank
        dialogs::ShowProblem(QStringLiteral("Lipseste Titularul de contract!"), ui->Titular);
        return;
    }
    if (!ui->CNP->corect()) {
        dialogs::ShowProblem(QStringLiteral("CNP incorect!"), ui->CNP);
        return;
    }
    if (v.supplier.trimmed().isEmpty()) {
        dialogs::ShowProblem(QStringLiteral("Lipseste Furnizorul!"), ui->Furnizor);
        return;
    }
    // Without a POD and a client code there is nothing to identify the contract by.
    if (!hasPod(kind_) && v.clientCode.isEmpty())
        return;
    std::optional<CodeClash> clash;
    {
        // The button is off only while the query runs. The guard turns it on again even if the
        // query throws, and the inner block ends before the question is shown.
        ui->Memoreaza->setEnabled(false);
        const auto enable = qScopeGuard([this] { ui->Memoreaza->setEnabled(true); });
        clash = FindCodeClash(session_.store(), session_.workMonthKey(), kind_, currentKey_, v.supplier, v.clientCode,
                              v.pod);
    }
    if (clash) {
        QString reason;
        // The query matches on either code, so the text is built from what really agrees; both
        // give "acelasi Cod de client si acelasi CLC (POD)".
        if (clash->clientCode == v.clientCode)
            reason = QStringLiteral("acelasi Cod de client");
        if (hasPod(kind_) && clash->pod == v.pod) {
            if (!reason.isEmpty())
                reason += QStringLiteral(" si ");
            reason += QStringLiteral("acelasi CLC (POD)");
        }
        const QString text = QStringLiteral("Mai exista %1\rla Cererea %2/%3 - %4!\rContinuam asa?")
                                 .arg(reason, QString::number(clash->number), text::formatDate(clash->date),
                                      clash->applicant);
        // Anything but yes returns to the open dialog with the inputs kept, so the code can be
        // corrected.
        if (dialogs::Mesaj(QStringLiteral("Verificare Coduri"), text, dialogs::Da | dialogs::Nu, dialogs::Warning) !=
            dialogs::ResultYes)
            return;
    }
    answer_ = Saved;
    accept();
}

void TSelSupliment::deleteClick()
{
    if (dialogs::Mesaj(QStringLiteral("Stergere Supliment"), QStringLiteral("\rDoriti sa stergeti suplimentul?"),
                       dialogs::Da | dialogs::Nu, dialogs::Confirmation) != dialogs::ResultYes)
        return;
    // Only records the choice; the inputs are not checked, as a deletion does not need them.
    answer_ = Deleted;
    accept();
}

void TSelSupliment::keyPressEvent(QKeyEvent *event)
{
    if (!dialogs::EnterMovesOn(*this, event))
        QDialog::keyPressEvent(event);
}

}  // namespace vatrix
