/*
 * Fills the three sheets of a spreadsheet template with the approved applications of one month and
 * saves the result as a work file. For each sheet the placeholders are replaced first, then a
 * query built for that sheet supplies the rows, and then the row heights are adjusted. The sheets
 * share the same columns, name range and locality filter and differ only in the condition on the
 * amounts. Template, query and save failures all come back as false with a message.
 */
#include "documents/payment_statement.h"

#include "core/dbf/sql_database.h"
#include "core/session.h"
#include "core/text/month_key.h"
#include "documents/sheet/row_fit.h"
#include "documents/template_filler.h"

#include <QDir>
#include <QFileInfo>

namespace vatrix {

// Built on the first call and shared afterwards. Q, W, X and Y are not offered as limits, yet a
// name beginning with one of them is still selected when the range spans it, as Q is by P to R.
const QStringList &paymentStatementLetters()
{
    static const QStringList letters = QStringLiteral("A B C D E F G H I J K L M N O P R S T U V Z").split(u' ');
    return letters;
}

QStringList paymentStatementLocalities(dbf::Database &db, int monthKey)
{
    QStringList localities;
    // A NULL locality is dropped along with the blank ones, because comparing NULL with '' is not
    // true. The status is not tested, so a locality listed here may still give an empty statement.
    dbf::Query query(db, QStringLiteral("SELECT DISTINCT LOCALIT FROM Cereri WHERE LUNACRT=? AND TRIM(LOCALIT)<>'' ORDER BY LOCALIT COLLATE RO"),
                     {monthKey});
    while (query.next())
        localities << query.text(0);
    return localities;
}

// The values are bound by position, so each condition must append its value in the same order as
// its question mark. A locality with the range A to M gives month, status, locality, A, M. Earlier
// contents of `params` are replaced.
QString paymentStatementQuery(const PaymentStatementChoice &choice, int monthKey, int sheet, QVariantList *params)
{
    QString sql = QStringLiteral(
        "SELECT NR_CERE, SUBSEMN AS TITULAR, CNP, NR_DISP||'/' AS NRDISP, DATADISP, ADRESA, LOCALIT, CUANTUM, NR_LUNI, "
        "TOTAL, SUMAL, SUMAG, SUMAT, SUMAE FROM Cereri WHERE LUNACRT=? AND STATUT=?");
    *params = {monthKey, QStringLiteral("APROBAT")};
    if (!choice.locality.isEmpty()) {
        sql += QStringLiteral(" AND LOCALIT=?");
        *params << choice.locality;
    }
    // A name belongs to the range of its initial's base letter: Ş and Ţ names are in S..T,
    // where comparing whole names by code point would leave them out.
    sql += QStringLiteral(" AND RO_INITIAL(SUBSEMN)>=?");
    *params << QString(choice.firstLetter);
    // Z means no upper limit, so an initial that sorts after Z is kept as well.
    if (choice.lastLetter != u'Z') {
        sql += QStringLiteral(" AND RO_INITIAL(SUBSEMN)<=?");
        *params << QString(choice.lastLetter);
    }
    // A blank amount counts as 0, as it does in the table; a NULL must not drop the row.
    if (sheet == 2)
        sql += QStringLiteral(" AND IFNULL(TOTAL,0)>0");
    else if (sheet == 3)
        sql += QStringLiteral(" AND IFNULL(SUMAL,0)+IFNULL(SUMAG,0)+IFNULL(SUMAT,0)+IFNULL(SUMAE,0)>0");
    // NRCRT settles the order of equal names, so that they come out the same way on every run and
    // every sheet.
    sql += QStringLiteral(" ORDER BY TITULAR COLLATE RO, NRCRT");
    return sql;
}

QString paymentStatementWorkMonth(int monthKey)
{
    // The key counts months from year 0 with January as 0: 24322 is 2026 * 12 + 10, which gives
    // month 11 of 2026.
    return QStringLiteral("luna ") + MonthName(monthKey % 12 + 1) + u' ' + QString::number(monthKey / 12);
}

void replacePaymentStatementHeader(TExpXLSOLE &filler, const OfficeSettings &office, const QString &period)
{
    const QString blank = QStringLiteral(" ");
    // Returns the title and name to print, or the substitute pair when the name is blank. A single
    // space as substitute clears the placeholder from the sheet.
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
    // Without a director the mayor signs, under the mayor's own title.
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

// `workFile` is left unchanged when the template, a query or the filling fails, since the path is
// handed over only after the save attempt.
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
    // Database errors arrive as exceptions and are turned into the false result here, so callers
    // need to check only the return value and `error`.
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
    // The path is passed on whenever the file exists, even if SaveAndClose reported failure, so a
    // caller must not take a filled `workFile` as a sign of success.
    if (workFile && QFileInfo::exists(filler.WorkFile()))
        *workFile = filler.WorkFile();
    if (!done)
        *error = filler.errorString();
    return done;
}

}  // namespace vatrix
