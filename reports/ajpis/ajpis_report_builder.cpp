#include "reports/ajpis/ajpis_report_builder.h"

#include "core/dbf/sql_database.h"
#include "core/embedded_files.h"
#include "core/file_utils.h"
#include "core/session.h"
#include "core/text/month_key.h"
#include "documents/sheet/row_fit.h"
#include "documents/template_filler.h"
#include "reports/ajpis/ajpis_counts.h"
#include "reports/office_identity.h"
#include "reports/report_folder.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

namespace vatrix {

using sheet::CellValue;
using namespace ajpis;

namespace {

// The disposition as the annexes cite it: number "/" date, the number alone while it has no date.
QString dispositionText(const QString &number, const QString &date)
{
    return QStringLiteral("CASE WHEN TRIM(IFNULL(%1,'')) IN ('','0') THEN '' "
                          "WHEN strftime('%d.%m.%Y',%2) IS NULL THEN TRIM(%1) "
                          "ELSE TRIM(%1)||'/'||strftime('%d.%m.%Y',%2) END")
        .arg(number, date);
}

const char *const kAddress = "TRIM(TRIM(IFNULL(LOCALIT,''))||' '||TRIM(IFNULL(ADRESA,'')))";

// The status as the annexes compare it; a blank status is neither rejected nor ended.
const char *const kStatus = "TRIM(IFNULL(STATUT,''))";

QString money(const Currency &value) { return value.toString(); }

CellValue number(double value) { return CellValue::number(value); }
CellValue amount(const Currency &value) { return CellValue::number(money(value).toDouble()); }

struct Kind {
    const char *field;
    const char *suffix;
    const char *text;
};
// annexes 23 and 24, in their order
const Kind kKindList[kKinds] = {{"SUMAL", "Lemne", "Combustibili solizi/petrolieri"},
                                {"SUMAG", "Gaz", "Gaze naturale"},
                                {"SUMAE", "Electrica", "Energie electrica"},
                                {"SUMAT", "Termica", "Energie termica"}};

}  // namespace

IntervalTallies countAjpisApplications(dbf::Database &db, const Brackets &brackets, int first, int last)
{
    IntervalCounter counter(brackets, first, last);
    // Money comes as its count of 1/10 000 (the fields hold at most four decimals, so the rounding
    // is exact) and the status as the one of the three compared that it is: no text per row.
    const QString raw = QStringLiteral("CAST(ROUND(IFNULL(%1,0)*10000) AS INTEGER)");
    QStringList money;
    for (const char *field : {"VENITM", "CUANTUM", "VALMAX", "TOTAL", "SUMAL", "SUMAG", "SUMAE", "SUMAT"})
        money << raw.arg(QString::fromLatin1(field));
    const QStringList statuses{QStringLiteral("APROBAT"), QStringLiteral("RESPINS"), QStringLiteral("INCETAT")};
    dbf::Query q(db,
                 QStringLiteral("SELECT CASE ") + QString::fromLatin1(kStatus)
                     + QStringLiteral(" WHEN ? THEN 1 WHEN ? THEN 2 WHEN ? THEN 3 ELSE 0 END, LUNACRT, NR_MEMBRI, NR_LUNI, ")
                     + money.join(QStringLiteral(", ")) + QStringLiteral(" FROM Cereri"),
                 {statuses[0], statuses[1], statuses[2]});
    Application a;
    while (q.next()) {
        const qint64 status = q.integer(0);
        a.status = status > 0 ? statuses[status - 1] : QString();
        a.month = int(q.integer(1));
        a.members = int(q.integer(2));
        a.seasonMonths = int(q.integer(3));
        a.income = Currency::fromRaw(q.integer(4));
        a.percentage = Currency::fromRaw(q.integer(5));
        a.monthlyAid = Currency::fromRaw(q.integer(6));
        a.total = Currency::fromRaw(q.integer(7));
        for (int k = 0; k < kKinds; ++k)
            a.supplements[k] = Currency::fromRaw(q.integer(8 + k));
        counter.add(a);
    }
    return counter.finish();
}

namespace {

// One run's work: the templates' copies, the set of annexes and what failed.
class Run {
public:
    Run(Session &session, const AjpisRequest &request, FileSet &set, QTemporaryDir &scratch)
        : session_(session), request_(request), set_(set), scratch_(scratch), filler_(scratch.path()),
          office_(session.office())
    {
    }

    // Opens an embedded template, or one of the data folder when `resource` is empty.
    bool open(const QString &resource, const QString &dataFile, const QString &annex)
    {
        QString path;
        if (!resource.isEmpty()) {
            path = scratch_.filePath(resource + QStringLiteral(".xls"));
            if (!SaveResource(resource, QStringLiteral("Model"), path))
                return fail(annex, QStringLiteral("nu pot scrie sablonul in ") + QDir::toNativeSeparators(path));
        } else {
            path = QDir(session_.folders().data).filePath(dataFile);
            if (!QFileInfo::exists(path))
                return fail(annex, QStringLiteral("lipseste sablonul ") + QDir::toNativeSeparators(path));
        }
        if (!filler_.OpenTemplate(path))
            return fail(annex, filler_.errorString());
        filler_.ZeroValue = CellValue::number(0);
        return true;
    }

    // Saves the filled workbook into the set under `name`.
    bool store(const QString &name)
    {
        if (!filler_.SaveAndClose(false))
            return fail(name, filler_.errorString());
        QFile file(filler_.WorkFile());
        QByteArray bytes;
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        file.close();
        QFile::remove(filler_.WorkFile());
        if (bytes.isEmpty())
            return fail(name, QStringLiteral("nu pot citi ") + QDir::toNativeSeparators(filler_.WorkFile()));
        if (!set_.write(name, bytes))
            return fail(name, set_.errorString());
        return true;
    }

    bool fill(dbf::Query &query, const QString &annex)
    {
        if (filler_.FillRows(query) < 0)
            return fail(annex, filler_.errorString());
        // long names and addresses wrap: their rows grow so that nothing is cut off in print
        sheet::growRowsToFitText(*filler_.workbook(), 1, filler_.workbook()->lastRow());
        return true;
    }

    bool fail(const QString &annex, const QString &why)
    {
        error_ = QStringLiteral("\rNu pot face %1:\r%2").arg(annex, why);
        return false;
    }

    TExpXLSOLE &filler() { return filler_; }
    const OfficeSettings &office() const { return office_; }
    dbf::Database &db() { return session_.store().db(); }
    const QString &error() const { return error_; }

private:
    Session &session_;
    const AjpisRequest &request_;
    FileSet &set_;
    QTemporaryDir &scratch_;
    TExpXLSOLE filler_;
    const OfficeSettings &office_;
    QString error_;
};

// The November of the season that the interval starts in: the year of annex 1's sheets.
int seasonYear(int monthKey)
{
    const int month = calendarMonth(monthKey);
    return monthKey / 12 - (month >= 10 ? 0 : 1);
}

bool annexes1And21(Run &run, const AjpisRequest &request, const IntervalTallies &tallies, const Brackets &brackets)
{
    const QString name = QStringLiteral("Anexa1_21.xls");
    if (!run.open(QStringLiteral("AJPIS"), {}, name))
        return false;
    TExpXLSOLE &f = run.filler();
    const OfficeSettings &office = run.office();
    const int year = seasonYear(request.firstMonth);
    for (int s = 1; s <= kSeasonMonths; ++s) {
        f.SelectSheet(s);
        f.ReplaceText(QStringLiteral("[JUDET]"), countyTextB(office));
        f.ReplaceText(QStringLiteral("[UAT]"), uatTextA(office));
        f.ReplaceText(QStringLiteral("[CIF]"), office.fiscalCode);
        f.ReplaceText(QStringLiteral("[PRIMAR]"), office.mayor);
        f.ReplaceText(QStringLiteral("[LUNA]"), MonthName((s + 9) % 12 + 1));  // November .. March
        f.ReplaceText(QStringLiteral("[ANUL]"), CellValue::number(s <= 2 ? year : year + 1));
        dbf::Query list(run.db(),
                        QStringLiteral("SELECT SUBSEMN, CNP, ") + QString::fromLatin1(kAddress)
                            + QStringLiteral(" AS ADRESA, NR_MEMBRI, ") + dispositionText(QStringLiteral("NR_DISP"), QStringLiteral("DATADISP"))
                            + QStringLiteral(" AS NR_DISP, VENITM, NR_LUNI, CODCLT, CUANTUM, VALMAX FROM Cereri "
                                             "WHERE ") + QString::fromLatin1(kStatus)
                            + QStringLiteral("=? AND TOTAL>0 AND LUNACRT>=? AND LUNACRT<=? AND NR_LUNI=? "
                                             "ORDER BY SUBSEMN COLLATE RO, NRCRT"),
                        {QStringLiteral("APROBAT"), request.firstMonth, request.lastMonth, kSeasonMonths + 1 - s});
        if (!run.fill(list, name))
            return false;
    }
    f.SelectSheet(6);
    f.ReplaceText(QStringLiteral("[JUDET]"), countyTextB(office));
    f.ReplaceText(QStringLiteral("[UAT]"), uatTextA(office));
    f.ReplaceText(QStringLiteral("[PRIMAR]"), office.mayor);
    f.ReplaceText(QStringLiteral("[INTOCMIT]"), office.preparedBy);
    for (int b = 1; b <= kBrackets; ++b) {
        f.SetCell(beneficiaryRow(b, kSeasonMonths), 1, CellValue::text(brackets.text(b)));
        f.SetCell(beneficiaryRow(b, kSeasonMonths), 2, amount(brackets.percentage(b)));
        for (int m = kSeasonMonths; m >= 1; --m)
            for (int c = 1; c <= 6; ++c)
                if (c == 6 ? Brackets::countsSingles(b) : Brackets::countsFamilies(b))
                    f.SetCell(beneficiaryRow(b, m), c + 4, number(tallies.beneficiaries.at(m, b, c)));
    }
    f.SelectSheet(1);
    return run.store(name);
}

bool annex22(Run &run, const IntervalTallies &tallies, const Brackets &brackets)
{
    const QString name = QStringLiteral("Anexa22.xls");
    if (!run.open(QStringLiteral("Anexa22"), {}, name))
        return false;
    TExpXLSOLE &f = run.filler();
    f.ReplaceText(QStringLiteral("[INTOCMIT]"), run.office().preparedBy);
    f.ReplaceText(QStringLiteral("[UAT]"), uatTextB(run.office()));
    for (int b = 1; b <= kBrackets; ++b)
        for (int m = kSeasonMonths; m >= 1; --m) {
            if (m == kSeasonMonths)
                f.SetCell(paymentRow(b, m), 1, CellValue::text(brackets.text(b)));
            f.SetCell(paymentRow(b, m), 3, amount(brackets.percentage(b)));
            for (int single = 0; single <= 1; ++single)
                if (single ? Brackets::countsSingles(b) : Brackets::countsFamilies(b))
                    f.SetCell(paymentRow(b, m), paymentColumn(m, single), amount(tallies.payments.at(b, m, single)));
        }
    return run.store(name);
}

bool listAnnexes(Run &run, const AjpisRequest &request)
{
    auto disposition = BuildDispositionTable(run.db(), request.workMonth);
    struct List {
        const char *number;
        const char *columns;
        const char *amount;
    };
    const List lists[4] = {{"14", "CODCLT, SUMAT", "SUMAT"},
                           {"15", "CODCLG, PODG, SUMAG", "SUMAG"},
                           {"16", "CODCLE, PODE, SUMAE", "SUMAE"},
                           {"17", "SUMAL", "SUMAL"}};
    const QString month = MonthText(request.workMonth);
    int step = 3;
    for (const List &list : lists) {
        const QString name = QStringLiteral("Anexa%1.xls").arg(QString::fromLatin1(list.number));
        request.progress(QStringLiteral("Fac Anexa %1...").arg(QString::fromLatin1(list.number)), step++, 9);
        if (!run.open({}, name, name))
            return false;
        TExpXLSOLE &f = run.filler();
        f.ReplaceText(QStringLiteral("[JUDET]"), countyTextA(run.office()));
        f.ReplaceText(QStringLiteral("[LOCALIT]"), uatTextA(run.office()));
        f.ReplaceText(QStringLiteral("[PRIMAR]"), run.office().mayor);
        f.ReplaceText(QStringLiteral("[LUNA]"), month.left(2));
        f.ReplaceText(QStringLiteral("[ANUL]"), month.mid(3, 4));
        dbf::Query q(run.db(),
                     QStringLiteral("SELECT C.SUBSEMN AS TITULAR, C.CNP, ") + QString::fromLatin1(kAddress)
                         + QStringLiteral(" AS ADRESA, A.NR_DISP, C.NR_MEMBRI, C.VENITM, %1 FROM Cereri C LEFT JOIN %2 A "
                                          "ON C.NRCRT=A.NRCRT WHERE C.LUNACRT=? AND TRIM(IFNULL(C.STATUT,''))=? AND C.%3>0 "
                                          "ORDER BY TITULAR COLLATE RO, C.NRCRT")
                               .arg(QString::fromLatin1(list.columns), disposition->name(), QString::fromLatin1(list.amount)),
                     {request.workMonth, QStringLiteral("APROBAT")});
        if (!run.fill(q, name) || !run.store(name))
            return false;
    }
    return true;
}

bool kindAnnexes(Run &run, const IntervalTallies &tallies, bool sums)
{
    for (int k = 0; k < kKinds; ++k) {
        const KindTallies &kind = tallies.kinds[k];
        if (!kind.anyApplication)
            continue;
        const QString name = QStringLiteral("Anexa%1_%2.xls").arg(sums ? 24 : 23).arg(QString::fromLatin1(kKindList[k].suffix));
        if (!run.open(sums ? QStringLiteral("Anexa24") : QStringLiteral("Anexa23"), {}, name))
            return false;
        TExpXLSOLE &f = run.filler();
        f.ReplaceText(QStringLiteral("[UAT]"), uatTextA(run.office()));
        f.ReplaceText(QStringLiteral("[INTOCMIT]"), run.office().preparedBy);
        f.ReplaceText(QStringLiteral("[TIPS]"), QString::fromLatin1(kKindList[k].text));
        // in ascending order: a later month of the same name takes the rows of an earlier one
        for (int key : tallies.months) {
            const KindMonth month = kind.months.value(key);
            const int calendar = calendarMonth(sums ? key + 1 : key);  // a supplement is paid the month after
            for (int b = 1; b <= kBrackets; ++b)
                for (int single = 0; single <= 1; ++single) {
                    if (!(single ? Brackets::countsSingles(b) : Brackets::countsFamilies(b)))
                        continue;
                    const CellValue value = sums ? amount(month.sums[b - 1][single]) : number(month.counts[b - 1][single]);
                    f.SetCell(kindRow(calendar, single), b + 3, value);
                }
        }
        if (!run.store(name))
            return false;
    }
    return true;
}

bool annex25(Run &run, const AjpisRequest &request, QStringList *written)
{
    // One row per application and supplier: the heating aid in lei (VALMAX) with the thermal
    // energy supplement for the thermal supplier, the gas and electricity supplements for theirs.
    static QAtomicInt counter;
    const QString table = QStringLiteral("ajpis_a25_%1").arg(counter.fetchAndAddRelaxed(1));
    const QString current = QStringLiteral(" AND ") + QString::fromLatin1(kStatus) + QStringLiteral(" NOT IN (?,?)");
    const QVariantList bound{request.workMonth, QStringLiteral("RESPINS"), QStringLiteral("INCETAT")};
    run.db().exec(QStringLiteral("CREATE TEMP TABLE %1 AS SELECT FURN, SUBSEMN, CNP, ROUND(SUM(SUMA),4) AS SUMAT FROM ("
                                 "SELECT IFNULL(FURNT,'') AS FURN, SUBSEMN, CNP, IFNULL(VALMAX,0)+IFNULL(SUMAT,0) AS SUMA "
                                 "FROM Cereri WHERE LUNACRT=?%2 "
                                 "UNION ALL SELECT IFNULL(FURNG,''), SUBSEMN, CNP, SUMAG FROM Cereri WHERE LUNACRT=?%2 AND SUMAG>0 "
                                 "UNION ALL SELECT IFNULL(FURNE,''), SUBSEMN, CNP, SUMAE FROM Cereri WHERE LUNACRT=?%2 AND SUMAE>0"
                                 ") WHERE SUMA<>0 GROUP BY FURN, SUBSEMN, CNP")
                      .arg(table, current),
                  bound + bound + bound);
    const auto drop = qScopeGuard([&] { run.db().exec(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(table)); });
    QStringList suppliers;
    {
        dbf::Query q(run.db(), QStringLiteral("SELECT DISTINCT FURN FROM %1 ORDER BY FURN").arg(table));
        while (q.next())
            suppliers << q.text(0);
    }
    const QStringList names = annex25FileNames(suppliers);
    for (qsizetype i = 0; i < suppliers.size(); ++i) {
        if (!run.open(QStringLiteral("Anexa25"), {}, names[i]))
            return false;
        TExpXLSOLE &f = run.filler();
        f.ReplaceText(QStringLiteral("[JUDET]"), countyTextA(run.office()));
        f.ReplaceText(QStringLiteral("[LOCALIT]"), uatTextA(run.office()));
        f.ReplaceText(QStringLiteral("[LUNA]"), MonthText(request.workMonth));
        f.ReplaceText(QStringLiteral("[FURNIZOR]"), suppliers[i]);
        f.ReplaceText(QStringLiteral("[PRIMAR]"), run.office().mayor);
        f.ReplaceText(QStringLiteral("[INTOCMIT]"), run.office().preparedBy);
        dbf::Query rows(run.db(), QStringLiteral("SELECT SUBSEMN, CNP, SUMAT FROM %1 WHERE FURN=? ORDER BY SUBSEMN COLLATE RO, CNP").arg(table),
                        {suppliers[i]});
        if (!run.fill(rows, names[i]) || !run.store(names[i]))
            return false;
        *written << names[i];
    }
    return true;
}

}  // namespace

DispositionTable::DispositionTable(dbf::Database &db, int monthKey) : db_(db)
{
    static QAtomicInt counter;
    name_ = QStringLiteral("NrData_%1").arg(counter.fetchAndAddRelaxed(1));
    db_.exec(QStringLiteral("CREATE TEMP TABLE %1 (NRCRT INTEGER, NRD TEXT, DATAD TEXT, NR_DISP TEXT)").arg(name_));
    db_.exec(QStringLiteral("INSERT INTO temp.%1 (NRCRT, NRD, DATAD, NR_DISP) SELECT NRCRT, NR_DISP, DATADISP, %2 "
                            "FROM Cereri WHERE LUNACRT=?")
                 .arg(name_, dispositionText(QStringLiteral("NR_DISP"), QStringLiteral("DATADISP"))),
             {monthKey});
}

DispositionTable::~DispositionTable()
{
    try {
        db_.exec(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(name_));
    } catch (...) {
        // a table of the connection's temporary schema: it goes with the connection anyway
    }
}

std::unique_ptr<DispositionTable> BuildDispositionTable(dbf::Database &db, int monthKey)
{
    return std::make_unique<DispositionTable>(db, monthKey);
}

QStringList annex25FileNames(const QStringList &suppliers)
{
    QStringList names;
    QSet<QString> taken;  // as Windows compares file names: without regard to case
    for (const QString &supplier : suppliers) {
        const QString base = plainFileName(QStringLiteral("Anexa25_") + supplier);
        QString name = base + QStringLiteral(".xls");
        for (int n = 2; taken.contains(name.toLower()); ++n)
            name = QStringLiteral("%1 (%2).xls").arg(base).arg(n);
        taken.insert(name.toLower());
        names << name;
    }
    return names;
}

AjpisOutcome buildAjpisReport(Session &session, const AjpisRequest &request)
{
    AjpisOutcome outcome;
    outcome.reportFolder = QDir(request.folder).filePath(QLatin1String(kAjpisFolderName));
    const QDir target(outcome.reportFolder);
    if (target.exists() && !request.mayReplace(outcome.reportFolder)) {
        outcome.refused = true;
        return outcome;
    }
    // the annexes of an earlier run: the new set takes their place, the office's own files stay
    const QStringList previous = target.exists() ? target.entryList({QStringLiteral("Anexa*.xls")}, QDir::Files) : QStringList();

    request.progress(QStringLiteral("Fac Anexele 1 si 21..."), 0, 9);
    const Brackets brackets(session.office());
    const IntervalTallies tallies = countAjpisApplications(session.store().db(), brackets, request.firstMonth, request.lastMonth);

    QTemporaryDir scratch(QDir(session.folders().temporary).filePath(QStringLiteral("AJPIS-XXXXXX")));
    if (!scratch.isValid()) {
        outcome.error = QStringLiteral("\rNu pot crea un folder de lucru in ") + QDir::toNativeSeparators(session.folders().temporary);
        return outcome;
    }
    FileSet set(outcome.reportFolder);
    if (!set.open()) {
        outcome.error = u'\r' + set.errorString();
        return outcome;
    }
    Run run(session, request, set, scratch);
    QStringList suppliers;
    const bool written = annexes1And21(run, request, tallies, brackets)
                         && (request.progress(QStringLiteral(" Generez Anexa 22..."), 2, 9), annex22(run, tallies, brackets))
                         && listAnnexes(run, request)
                         && (request.progress(QStringLiteral("Fac Anexa 23..."), 7, 9), kindAnnexes(run, tallies, false))
                         && (request.progress(QStringLiteral("Fac Anexa 24..."), 8, 9), kindAnnexes(run, tallies, true))
                         && (request.progress(QStringLiteral("Fac Anexa 25..."), 9, 9), annex25(run, request, &suppliers));
    if (!written) {
        outcome.error = run.error();
        return outcome;
    }
    if (!set.commit(previous)) {
        outcome.error = u'\r' + set.errorString();
        return outcome;
    }
    for (const QString &name : set.names())
        outcome.files << target.filePath(name);
    return outcome;
}

}  // namespace vatrix
