#pragma once
// The payment statement ("Situatie Plati"): the approved applications of the work month on three
// sheets of the Stat.xls template of the data folder (all of them, those with heating aid, those
// with energy supplements), for signing at payment.

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace vatrix {

class Session;
class TExpXLSOLE;
struct OfficeSettings;

/// What the selection dialog (TTipStatF) chose.
struct PaymentStatementChoice {
    QString locality;  ///< empty: every locality
    QChar firstLetter = u'A';
    QChar lastLetter = u'Z';
    QString period;    ///< replaces "#LUNA"
};

namespace dbf {
class Database;
}

/// The letters offered for the first and last letter of the names.
const QStringList &paymentStatementLetters();

/// The distinct non-blank localities of the month's applications, in ascending order.
QStringList paymentStatementLocalities(dbf::Database &db, int monthKey);

/// The query of sheet 1, 2 or 3 with its bound values in `params`.
QString paymentStatementQuery(const PaymentStatementChoice &choice, int monthKey, int sheet, QVariantList *params);

/// The period a statement names when none was typed: "luna noiembrie 2026" for the work month.
QString paymentStatementWorkMonth(int monthKey);

/// Replaces the header and signature placeholders on the active sheet of `filler`.
void replacePaymentStatementHeader(TExpXLSOLE &filler, const OfficeSettings &office, const QString &period);

/// Fills the data folder's Stat.xls and saves it to a fresh temporary file, whose path goes to
/// `workFile`. With `show`, the file is opened in the desktop's spreadsheet program. False with
/// `error` when the template is missing or unreadable, a query fails or the file cannot be saved.
bool buildPaymentStatement(Session &session, const PaymentStatementChoice &choice, bool show, QString *workFile,
                           QString *error);
/// The same for the month `monthKey` instead of the work month.
bool buildPaymentStatement(Session &session, const PaymentStatementChoice &choice, int monthKey, bool show,
                           QString *workFile, QString *error);

}  // namespace vatrix
