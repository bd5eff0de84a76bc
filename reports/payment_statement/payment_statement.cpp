#include "reports/payment_statement/payment_statement.h"
#include "reports/output_record.h"

#include "core/dbf/sql_database.h"
#include "core/session.h"
#include "core/text/month_key.h"
#include "core/text/romanian_collation.h"
#include "documents/sheet/row_fit.h"
#include "documents/template_filler.h"

#include <QDir>
#include <QFileInfo>

namespace vatrix {

const QStringList &paymentStatementLetters()
{
    // Ă, Â, Î, Ş and Ţ are letters of their own, so a range can start or end at them.
    static const QStringList letters =
        QString::fromUtf8("A Ă Â B C D E F G H I Î J K L M N O P R S Ş T Ţ U V Z").split(u' ');
    return letters;
}

namespace {

// The Romanian alphabet, in its order.
const QString &romanianAlphabet()
{
    static const QString alphabet = QString::fromUtf8("AĂÂBCDEFGHIÎJKLMNOPQRSŞTŢUVWXYZ");
    return alphabet;
}

// Its place in the alphabet, whichever case and form (Ș comma below or Ş cedilla) it comes in.
qsizetype alphabetIndex(QChar letter)
{
    QChar upper = letter.toUpper();
    if (upper == QChar(0x0218))
        upper = QChar(0x015E);
    else if (upper == QChar(0x021A))
        upper = QChar(0x0162);
    return romanianAlphabet().indexOf(upper);
}

// The disposition as the office cites it: number/date, the number alone while it has no date,
// nothing while it has no number.
const char *const kDispositionText =
    "CASE WHEN TRIM(IFNULL(NR_DISP,'')) IN ('','0') THEN '' "
    "WHEN strftime('%d.%m.%Y',DATADISP) IS NULL THEN TRIM(NR_DISP) "
    "ELSE TRIM(NR_DISP)||'/'||strftime('%d.%m.%Y',DATADISP) END";

}  // namespace

QStringList paymentStatementLocalities(dbf::Database &db, int monthKey)
{
    QStringList localities;
    dbf::Query query(db, QStringLiteral("SELECT DISTINCT LOCALIT FROM Cereri WHERE LUNACRT=? AND TRIM(LOCALIT)<>'' ORDER BY LOCALIT COLLATE RO"),
                     {monthKey});
    while (query.next())
        localities << query.text(0);
    return localities;
}

QString paymentStatementQuery(const PaymentStatementChoice &choice, int monthKey, int sheet, QVariantList *params)
{
    QString sql = QStringLiteral("SELECT NR_CERE, SUBSEMN AS TITULAR, CNP, ") + QString::fromLatin1(kDispositionText)
                  + QStringLiteral(" AS NRDISP, DATADISP, ADRESA, LOCALIT, CUANTUM, NR_LUNI, "
                                   "TOTAL, SUMAL, SUMAG, SUMAT, SUMAE FROM Cereri WHERE LUNACRT=? AND STATUT=?");
    *params = {monthKey, QStringLiteral("APROBAT")};
    if (!choice.locality.isEmpty()) {
        sql += QStringLiteral(" AND LOCALIT=?");
        *params << choice.locality;
    }
    // The letters bound the names in the Romanian order: S..T takes S, Ş and T names but not
    // the Ţ names, which come after T; Ş..Ţ takes only Ş, T and Ţ names.
    sql += QStringLiteral(" AND SUBSEMN COLLATE RO>=?");
    *params << QString(choice.firstLetter);
    const qsizetype last = alphabetIndex(choice.lastLetter);
    if (last >= 0 && last + 1 < romanianAlphabet().size()) {
        sql += QStringLiteral(" AND SUBSEMN COLLATE RO<?");
        *params << QString(romanianAlphabet()[last + 1]);
    }
    // A blank amount counts as 0, as it does in the table; a NULL must not drop the row.
    if (sheet == 2)
        sql += QStringLiteral(" AND IFNULL(TOTAL,0)>0");
    else if (sheet == 3)
        sql += QStringLiteral(" AND IFNULL(SUMAL,0)+IFNULL(SUMAG,0)+IFNULL(SUMAT,0)+IFNULL(SUMAE,0)>0");
    sql += QStringLiteral(" ORDER BY TITULAR COLLATE RO, NRCRT");
    return sql;
}

QString paymentStatementWorkMonth(int monthKey)
{
    return QStringLiteral("luna ") + MonthName(monthKey % 12 + 1) + u' ' + QString::number(monthKey / 12);
}

void replacePaymentStatementHeader(TExpXLSOLE &filler, const OfficeSettings &office, const QString &period)
{
    const QString blank = QStringLiteral(" ");
    auto pick = [](const QString &name, const QString &title, const QString &otherwise, const QString &otherName) {
        return name.trimmed().isEmpty() ? std::pair{otherwise, otherName} : std::pair{title, name};
    };
    filler.ReplaceText(QStringLiteral("#JUDET"), QStringLiteral("Judet   ") + office.countyCode + QStringLiteral(" - ") + office.county);
    // "#PRIMARIA" before "#PRIMAR", which is a part of it.
    filler.ReplaceText(QStringLiteral("#PRIMARIA"),
                       QStringLiteral("Primaria   ") + office.fiscalCode + QStringLiteral(" - ") + office.uatName);
    filler.ReplaceText(QStringLiteral("#LUNA"), period);
    const auto accountant = pick(office.accountant, QStringLiteral("Contabil,"), blank, blank);
    filler.ReplaceText(QStringLiteral("#C1"), accountant.first);
    filler.ReplaceText(QStringLiteral("#C2"), accountant.second);
    const auto head = pick(office.director, QStringLiteral("DIRECTOR,"), QStringLiteral("PRIMAR,"), office.mayor);
    filler.ReplaceText(QStringLiteral("#P1"), head.first);
    filler.ReplaceText(QStringLiteral("#PRIMAR"), head.second);
    const auto preparer = pick(office.preparedBy, QStringLiteral("Intocmit,"), blank, blank);
    filler.ReplaceText(QStringLiteral("#I1"), preparer.first);
    filler.ReplaceText(QStringLiteral("#I2"), preparer.second);
}

bool buildPaymentStatement(Session &session, const PaymentStatementChoice &choice, bool show, QString *workFile,
                           QString *error)
{
    return buildPaymentStatement(session, choice, session.workMonthKey(), show, workFile, error);
}

bool buildPaymentStatement(Session &session, const PaymentStatementChoice &choice, int monthKey, bool show,
                           QString *workFile, QString *error)
{
    TExpXLSOLE filler(session.folders().temporary);
    if (!filler.OpenTemplate(QDir(session.folders().data).filePath(QStringLiteral("Stat.xls")))) {
        *error = filler.errorString();
        return false;
    }
    // A statement always names its month: the work month when no period was typed.
    const QString period = choice.period.trimmed().isEmpty() ? paymentStatementWorkMonth(session.workMonthKey())
                                                              : choice.period;
    try {
        for (int sheet = 1; sheet <= 3; ++sheet) {
            filler.SelectSheet(sheet);
            replacePaymentStatementHeader(filler, session.office(), period);
            QVariantList params;
            const QString sql = paymentStatementQuery(choice, monthKey, sheet, &params);
            dbf::Query query(session.store().db(), sql, params);
            if (filler.FillRows(query) < 0) {
                *error = filler.errorString();
                return false;
            }
            // long names and addresses wrap: their rows grow so that nothing is cut off in print
            sheet::growRowsToFitText(*filler.workbook(), 1, filler.workbook()->lastRow());
        }
    } catch (const dbf::DbError &e) {
        *error = e.message();
        return false;
    }
    filler.SelectSheet(1);
    const bool done = filler.SaveAndClose(show);
    if (workFile && QFileInfo::exists(filler.WorkFile()))
        *workFile = filler.WorkFile();
    if (!done)
        *error = filler.errorString();
    else
        *error = recordOutput(session.log(), session.store().db(), QStringLiteral("situatie-plati"), MonthText(monthKey),
                              QFileInfo(filler.WorkFile()).fileName());
    return done && error->isEmpty();
}

}  // namespace vatrix
