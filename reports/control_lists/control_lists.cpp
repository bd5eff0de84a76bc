#include "reports/control_lists/control_lists.h"

#include "core/dbf/sql_database.h"
#include "core/embedded_files.h"
#include "core/file_utils.h"
#include "core/office_settings.h"
#include "core/session.h"
#include "core/text/formats.h"
#include "documents/sheet/row_fit.h"
#include "documents/template_filler.h"

#include <QFile>
#include <QFileInfo>

#include <functional>

namespace vatrix {

namespace {

// Writes the embedded template to a fresh temporary file, fills it through `fill` and saves the
// workbook to the filler's work file. The template copy is removed whatever happens.
bool fillTemplate(Session &session, const char *resource, const char *prefix, bool show,
                  const std::function<bool(TExpXLSOLE &, QString *)> &fill, QString *workFile, QString *error)
{
    const QString temporary = session.folders().temporary;
    const QString copy = TempFileName(temporary, QString::fromLatin1(prefix), QStringLiteral(".xls"));
    if (copy.isEmpty() || !SaveResource(QString::fromLatin1(resource), QStringLiteral("MODEL"), copy)) {
        *error = QStringLiteral("Nu se poate scrie sablonul %1 in %2.").arg(QString::fromLatin1(resource), temporary);
        return false;
    }
    struct RemoveCopy {
        QString path;
        ~RemoveCopy() { QFile::remove(path); }
    } removeCopy{copy};
    TExpXLSOLE filler(temporary);
    if (!filler.OpenTemplate(copy)) {
        *error = filler.errorString();
        return false;
    }
    try {
        if (!fill(filler, error))
            return false;
    } catch (const dbf::DbError &e) {
        *error = e.message();
        return false;
    }
    // long names and addresses wrap: their rows grow so that nothing is cut off in print
    sheet::growRowsToFitText(*filler.workbook(), 1, filler.workbook()->lastRow());
    const bool done = filler.SaveAndClose(show);
    if (workFile && QFileInfo::exists(filler.WorkFile()))
        *workFile = filler.WorkFile();
    if (!done)
        *error = filler.errorString();
    return done;
}

bool fillFrom(TExpXLSOLE &filler, dbf::Query &query, QString *error)
{
    if (filler.FillRows(query) >= 0)
        return true;
    *error = filler.errorString();
    return false;
}

}  // namespace

SplitName splitPersonName(const QString &name)
{
    const qsizetype blank = name.indexOf(u' ');
    if (blank < 0)
        return {QString(), name};
    return {name.left(blank), name.mid(blank + 1, 100)};
}

QString countyAbbreviation(const OfficeSettings &office)
{
    return OfficeSettings::countyAbbreviations().value(office.countyIndex());
}

QString riskControlProblem(const OfficeSettings &office)
{
    return countyAbbreviation(office).isEmpty() ? QStringLiteral("\rNu ati ales la Administrare Judetul!") : QString();
}

bool buildPersonsAgeList(Session &session, int monthKey, bool show, QString *workFile, QString *error)
{
    return fillTemplate(session, "ListaPers", "ListP", show, [&](TExpXLSOLE &filler, QString *error) {
        // the members in the order of their application and their own
        dbf::Query query(session.store().db(),
                         QStringLiteral("SELECT o.TITULAR, o.CNP, o.VENIT, o.CALITATE, o.NROM, c.NRCRT "
                                        "FROM Oameni o JOIN Cereri c ON o.NRCRT=c.NRCRT "
                                        "WHERE c.LUNACRT=? AND c.STATUT=? AND c.CUAJUT=? ORDER BY c.NRCRT, o.NROM"),
                         {monthKey, QStringLiteral("APROBAT"), QStringLiteral("X")});
        return fillFrom(filler, query, error);
    }, workFile, error);
}

bool buildMembersSituation(Session &session, int monthKey, bool show, QString *workFile, QString *error)
{
    return fillTemplate(session, "SitMem", "SitMem", show, [&](TExpXLSOLE &filler, QString *error) {
        dbf::Database &db = session.store().db();
        // The split names are sorted, so they wait in a table of the connection's own memory.
        db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.SitMemD"));
        db.exec(QStringLiteral("CREATE TEMP TABLE SitMemD (NUMET TEXT, PRENUMET TEXT, CNPT TEXT, NUMEM TEXT, "
                               "PRENUMEM TEXT, CNPM TEXT, LOC TEXT)"));
        struct DropTable {
            dbf::Database &db;
            ~DropTable()
            {
                try {
                    db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.SitMemD"));
                } catch (const dbf::DbError &) {
                    // the connection's memory table goes with the connection anyway
                }
            }
        } dropTable{db};
        {
            // an application without members comes once, with empty member columns
            dbf::Query rows(db,
                            QStringLiteral("SELECT o.TITULAR AS NUMEM, o.CNP AS CNPM, c.LOCALIT, c.SUBSEMN AS TITULAR, "
                                           "c.CNP FROM Cereri c LEFT JOIN Oameni o ON o.NRCRT=c.NRCRT "
                                           "WHERE c.LUNACRT=? AND c.STATUT=?"),
                            {monthKey, QStringLiteral("APROBAT")});
            while (rows.next()) {
                const SplitName holder = splitPersonName(rows.text(3));
                const bool member = !rows.isNull(0);
                const SplitName name = member ? splitPersonName(rows.text(0)) : SplitName();
                db.exec(QStringLiteral("INSERT INTO SitMemD VALUES (?,?,?,?,?,?,?)"),
                        {holder.family, holder.given, rows.text(4), member ? QVariant(name.family) : QVariant(),
                         member ? QVariant(name.given) : QVariant(), member ? QVariant(rows.text(1)) : QVariant(),
                         rows.text(2)});
            }
        }
        dbf::Query query(db, QStringLiteral("SELECT NUMET, PRENUMET, CNPT, NUMEM, PRENUMEM, CNPM, LOC FROM SitMemD "
                                            "ORDER BY NUMET COLLATE RO, PRENUMET COLLATE RO, CNPT, "
                                            "NUMEM COLLATE RO, PRENUMEM COLLATE RO"));
        return fillFrom(filler, query, error);
    }, workFile, error);
}

bool buildRiskControlList(Session &session, int monthKey, const PaymentMonth &payment, bool show, QString *workFile,
                          QString *error)
{
    const OfficeSettings &office = session.office();
    if (const QString problem = riskControlProblem(office); !problem.isEmpty()) {
        *error = problem;
        return false;
    }
    return fillTemplate(session, "CONTROL", "CBPR", show, [&](TExpXLSOLE &filler, QString *error) {
        // The office's values are bound, not written into the statement: a UAT name is typed text.
        // The state budget's column is in lei: the household's monthly aid (VALMAX), not its
        // compensation percentage (CUANTUM). The client code is the thermal energy supplier's; a
        // household without one shows its gas and electricity codes.
        dbf::Query query(session.store().db(),
                         QStringLiteral("SELECT NR_CERE, SUBSEMN AS TITULAR, CNP, ADRESA||' '||LOCALIT||' JUD '||? AS ADRESA, "
                                        "CASE WHEN TRIM(IFNULL(CODCLT,''))<>'' THEN TRIM(CODCLT) "
                                        "WHEN TRIM(IFNULL(CODCLG,''))<>'' AND TRIM(IFNULL(CODCLE,''))<>'' "
                                        "THEN TRIM(CODCLG)||' / '||TRIM(CODCLE) "
                                        "ELSE TRIM(IFNULL(CODCLG,'')||IFNULL(CODCLE,'')) END AS CODTIT, "
                                        "NR_MEMBRI, VENITM, NR_DISP, VALMAX, ? AS JUD, ? AS PRIMARIE, "
                                        "? AS LUNA, ? AS AN, STCIV, SITSCOL, TVENIT, NRCAM FROM Cereri "
                                        "WHERE LUNACRT=? AND STATUT=? ORDER BY NR_CERE, NRCRT"),
                         {office.county, countyAbbreviation(office), text::cleanText(office.uatName), payment.month,
                          payment.year, monthKey, QStringLiteral("APROBAT")});
        return fillFrom(filler, query, error);
    }, workFile, error);
}

}  // namespace vatrix
