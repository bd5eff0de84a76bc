#include "backup/data_folder_check.h"

#include "backup/restorable_archive.h"
#include "core/dbf/dbf_table.h"
#include "core/dbf/rollback_journal.h"
#include "core/dbf/sql_database.h"
#include "core/settings.h"
#include "core/store.h"
#include "core/text/month_key.h"

#include "core/dbf/record_cursor.h"
#include "core/text/currency.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <iterator>
#include <limits>
#include <tuple>

namespace vatrix {
namespace {

// Rows shown by name in a problem; the count says the rest.
constexpr int kExamples = 5;

// The field names both the key column of the table and its counter in the key store, so one entry
// serves the duplicate check and the counter check.
struct KeyOfTable {
    const char *table;
    const char *field;
};
// Every counter of the key store and the table whose keys it hands out.
constexpr KeyOfTable kKeys[] = {{"Cereri", "NRCRT"}, {"Oameni", "NROM"}, {"Log", "IDLOG"}};

// A number field's value as SQL orders and groups it (blank first), exact to the 1/10 000.
constexpr qint64 kBlank = std::numeric_limits<qint64>::min();

qint64 numberAt(const dbf::RecordCursor &q, int column)
{
    return q.isNull(column) ? kBlank : q.currency(column).raw();
}

// The value as SQL shows it: blank for none.
QString numberText(qint64 value)
{
    return value == kBlank ? QString() : Currency::fromRaw(value).toString();
}

// The first few of `sorted` by name, as the problem lines show them.
QString examples(const std::vector<qint64> &sorted)
{
    QStringList values;
    for (size_t k = 0; k < sorted.size() && k < size_t(kExamples); ++k)
        values << numberText(sorted[k]);
    return values.join(QStringLiteral(", "));
}

// One pass over a table: the key of each row (and what else `also` takes), the highest key as
// the key store counts it.
struct KeyPass {
    std::vector<qint64> keys;  // in the file's order
    qint64 highest = 0;
};

KeyPass readKeys(dbf::Database &db, const QString &table, const QString &field,
                 const std::function<void(const dbf::RecordCursor &)> &also = {})
{
    dbf::RecordCursor q(db, table);
    const int column = q.columnIndex(field);
    if (column < 0)
        throw dbf::DbError(QStringLiteral("%1: nu exista campul %2").arg(db.pathOf(table), field));
    KeyPass pass;
    bool any = false;
    while (q.next()) {
        pass.keys.push_back(numberAt(q, column));
        if (!q.isNull(column)) {
            const qint64 key = q.integer(column);
            pass.highest = any ? std::max(pass.highest, key) : key;
            any = true;
        }
        if (also)
            also(q);
    }
    return pass;
}

// The keys used more than once, sorted (SQL's GROUP BY ... HAVING COUNT(*) > 1: the blanks are
// one group).
std::vector<qint64> repeatedKeys(std::vector<qint64> keys)
{
    std::sort(keys.begin(), keys.end());
    std::vector<qint64> repeated;
    for (size_t k = 1; k < keys.size(); ++k)
        if (keys[k] == keys[k - 1] && (repeated.empty() || repeated.back() != keys[k]))
            repeated.push_back(keys[k]);
    return repeated;
}

// Where an application belongs: its month, or the register it was imported from.
QString monthOf(int key)
{
    if (key == kVmgMonthKey)
        return QStringLiteral("din registrul VMG");
    if (key == kAsfMonthKey)
        return QStringLiteral("din registrul ASF");
    return QStringLiteral("din luna ") + MonthText(key);
}

// The header's counts against the file's size; false when the table cannot be trusted.
bool checkShape(const QString &path, DataFolderReport &report)
{
    qint64 records = 0;
    if (const auto problem = backup::tableShapeProblem(path, &records)) {
        report.problems << *problem;
        return false;
    }
    report.lines << QStringLiteral("%1: %2 inregistrari, antetul se potriveste cu fisierul").arg(QFileInfo(path).fileName()).arg(records);
    return true;
}

}  // namespace

DataFolderReport checkDataFolder(const QString &dataFolder)
{
    DataFolderReport report;
    const QDir folder(dataFolder);
    if (!folder.exists()) {
        report.problems << QStringLiteral("Folderul %1 nu exista").arg(QDir::toNativeSeparators(dataFolder));
        return report;
    }
    // Put back before anything is read, as every opening of the tables does, and said.
    const QString journal = QFileInfo(dbf::detail::Journal::pathIn(dataFolder)).fileName();
    QString error;
    const auto recovery = dbf::recoverInterruptedChange(dataFolder, &error, dbf::LiveChange::WaitForWrites);
    if (!recovery) {
        report.problems << QStringLiteral("%1: tabelele sunt in mijlocul unei modificari care nu a putut fi anulata (%2)")
                               .arg(journal, error);
        report.lines << QStringLiteral("Tabelele nu au fost verificate: o modificare a lor nu este incheiata.");
        return report;
    }
    if (*recovery == dbf::Recovery::RolledBack)
        report.mended << QStringLiteral("%1: o modificare intrerupta de o cadere a fost gasita si anulata; tabelele sunt "
                                        "din nou ca inainte de ea")
                             .arg(journal);
    else
        report.lines << QStringLiteral("%1: nicio modificare intrerupta").arg(journal);

    Settings settings(dataFolder, dataFolder, QString());
    Store store(dataFolder, settings);

    bool tablesReadable = true;
    for (const QString &table : Store::tableNames()) {
        const QString path = store.tablePath(table);
        if (!QFileInfo::exists(path)) {
            report.problems << QStringLiteral("%1: tabela lipseste").arg(QFileInfo(path).fileName());
            tablesReadable = false;
            continue;
        }
        tablesReadable = checkShape(path, report) && tablesReadable;
    }
    if (!tablesReadable) {
        report.lines << QStringLiteral("Cheile si legaturile nu au fost verificate: tabelele nu pot fi citite.");
        return report;
    }

    try {
        store.attachTables();
        dbf::Database &db = store.db();
        // One pass per table, what the checks need kept in memory: the keys, and of each
        // application its month and number for the warnings.
        struct Application {
            qint64 month, number;
        };
        std::vector<Application> applications;
        std::vector<qint64> memberApplications;
        KeyPass passes[std::size(kKeys)];
        for (size_t t = 0; t < std::size(kKeys); ++t) {
            const QString table = QString::fromLatin1(kKeys[t].table), field = QString::fromLatin1(kKeys[t].field);
            std::function<void(const dbf::RecordCursor &)> also;
            int first = -1, second = -1;
            auto columns = [&](const dbf::RecordCursor &q, const char *a, const char *b) {
                if (first < 0) {
                    first = q.columnIndex(QLatin1String(a));
                    second = b ? q.columnIndex(QLatin1String(b)) : -1;
                    if (first < 0 || (b && second < 0))
                        throw dbf::DbError(QStringLiteral("%1: nu exista campul %2").arg(db.pathOf(table), QLatin1String(first < 0 ? a : b)));
                }
            };
            if (table == QLatin1String("Cereri"))
                also = [&](const dbf::RecordCursor &q) {
                    columns(q, "LUNACRT", "NR_CERE");
                    applications.push_back({numberAt(q, first), numberAt(q, second)});
                };
            else if (table == QLatin1String("Oameni"))
                also = [&](const dbf::RecordCursor &q) {
                    columns(q, "NRCRT", nullptr);
                    memberApplications.push_back(numberAt(q, first));
                };
            passes[t] = readKeys(db, table, field, also);

            const std::vector<qint64> repeated = repeatedKeys(passes[t].keys);
            if (!repeated.empty())
                report.problems << QStringLiteral("%1.%2: %3 chei folosite de mai multe ori (%4)")
                                       .arg(table, field)
                                       .arg(repeated.size())
                                       .arg(examples(repeated));
            else
                report.lines << QStringLiteral("%1.%2: chei unice").arg(table, field);

            const qint64 highest = passes[t].highest;
            // The key the store would hand out next (a missing counter starts at 1).
            const qint64 counter = store.PeekKey(field);
            if (counter <= highest)
                report.problems << QStringLiteral("Vatrix.set [INDEX] %1=%2 nu este peste cea mai mare cheie folosita (%3)")
                                       .arg(field)
                                       .arg(counter)
                                       .arg(highest);
            else
                report.lines << QStringLiteral("Vatrix.set [INDEX] %1=%2, peste cea mai mare cheie (%3)").arg(field).arg(counter).arg(highest);
        }
        const std::vector<qint64> &applicationKeys = passes[0].keys, &memberKeys = passes[1].keys;

        // Members whose application is not there (SQL's NOT IN: a blank application key in
        // Cereri leaves nothing out, a blank one in Oameni is no orphan).
        std::vector<qint64> known = applicationKeys;
        std::sort(known.begin(), known.end());
        std::vector<qint64> orphans;
        if (known.empty() || known.front() != kBlank)
            for (size_t k = 0; k < memberApplications.size(); ++k)
                if (memberApplications[k] != kBlank && !std::binary_search(known.begin(), known.end(), memberApplications[k]))
                    orphans.push_back(memberKeys[k]);
        std::sort(orphans.begin(), orphans.end());
        if (!orphans.empty())
            report.problems << QStringLiteral("Oameni: %1 membri fara cerere (NROM %2)").arg(orphans.size()).arg(examples(orphans));
        else
            report.lines << QStringLiteral("Oameni: fiecare membru are cererea lui");

        // A household without members is a case the program handles (ANPIS gets nrpersoane 0),
        // so it is named for a look, not counted as a fault.
        std::vector<qint64> withMembers;
        for (const qint64 key : memberApplications)
            if (key != kBlank)
                withMembers.push_back(key);
        std::sort(withMembers.begin(), withMembers.end());
        std::vector<size_t> empty;
        for (size_t k = 0; k < applicationKeys.size(); ++k)
            if (withMembers.empty()
                || (applicationKeys[k] != kBlank && !std::binary_search(withMembers.begin(), withMembers.end(), applicationKeys[k])))
                empty.push_back(k);
        std::stable_sort(empty.begin(), empty.end(), [&](size_t a, size_t b) {
            return std::tie(applications[a].month, applications[a].number, applicationKeys[a])
                 < std::tie(applications[b].month, applications[b].number, applicationKeys[b]);
        });
        for (const size_t k : empty)
            report.warnings << QStringLiteral("Cereri: cererea nr. %1 (NRCRT %2) %3 nu are membri")
                                   .arg(applications[k].number == kBlank ? QStringLiteral("-") : numberText(applications[k].number),
                                        numberText(applicationKeys[k]),
                                        monthOf(applications[k].month == kBlank ? 0 : int(Currency::fromRaw(applications[k].month).truncated())));
        if (report.warnings.isEmpty())
            report.lines << QStringLiteral("Cereri: fiecare cerere are membri");
    } catch (const dbf::DbError &e) {
        report.problems << e.message();
    }
    return report;
}

}  // namespace vatrix
