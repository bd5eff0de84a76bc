#include "backup/data_folder_check.h"

#include "backup/restorable_archive.h"
#include "core/dbf/dbf_table.h"
#include "core/dbf/rollback_journal.h"
#include "core/dbf/sql_database.h"
#include "core/settings.h"
#include "core/store.h"
#include "core/text/month_key.h"

#include <QDir>
#include <QFileInfo>

namespace vatrix {
namespace {

// Rows shown by name in a problem; the count says the rest.
constexpr int kExamples = 5;

struct KeyOfTable {
    const char *table;
    const char *field;
};
// Every counter of the key store and the table whose keys it hands out.
constexpr KeyOfTable kKeys[] = {{"Cereri", "NRCRT"}, {"Oameni", "NROM"}, {"Log", "IDLOG"}};

QString examples(dbf::Database &db, const QString &sql)
{
    QStringList values;
    dbf::Query q(db, sql + QStringLiteral(" LIMIT %1").arg(kExamples));
    while (q.next())
        values << q.text(0);
    return values.join(QStringLiteral(", "));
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

qint64 count(dbf::Database &db, const QString &sql)
{
    dbf::Query q(db, sql);
    return q.next() ? q.integer(0) : 0;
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
        for (const KeyOfTable &k : kKeys) {
            const QString table = QString::fromLatin1(k.table), field = QString::fromLatin1(k.field);
            const QString repeated = QStringLiteral("SELECT %1 FROM %2 GROUP BY %1 HAVING COUNT(*) > 1").arg(field, table);
            const qint64 duplicates = count(db, QStringLiteral("SELECT COUNT(*) FROM (%1)").arg(repeated));
            if (duplicates > 0)
                report.problems << QStringLiteral("%1.%2: %3 chei folosite de mai multe ori (%4)")
                                       .arg(table, field)
                                       .arg(duplicates)
                                       .arg(examples(db, repeated + QStringLiteral(" ORDER BY %1").arg(field)));
            else
                report.lines << QStringLiteral("%1.%2: chei unice").arg(table, field);

            const qint64 highest = store.MaxKeyOf(table, field);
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

        const QString orphans = QStringLiteral("SELECT NROM FROM Oameni WHERE NRCRT NOT IN (SELECT NRCRT FROM Cereri)");
        const qint64 orphanCount = count(db, QStringLiteral("SELECT COUNT(*) FROM (%1)").arg(orphans));
        if (orphanCount > 0)
            report.problems << QStringLiteral("Oameni: %1 membri fara cerere (NROM %2)")
                                   .arg(orphanCount)
                                   .arg(examples(db, orphans + QStringLiteral(" ORDER BY NROM")));
        else
            report.lines << QStringLiteral("Oameni: fiecare membru are cererea lui");

        // A household without members is a case the program handles (ANPIS gets nrpersoane 0),
        // so it is named for a look, not counted as a fault.
        dbf::Query empty(db, QStringLiteral("SELECT NRCRT, NR_CERE, LUNACRT FROM Cereri WHERE NRCRT NOT IN "
                                            "(SELECT NRCRT FROM Oameni WHERE NRCRT IS NOT NULL) ORDER BY LUNACRT, NR_CERE, NRCRT"));
        while (empty.next())
            report.warnings << QStringLiteral("Cereri: cererea nr. %1 (NRCRT %2) %3 nu are membri")
                                   .arg(empty.isNull(1) ? QStringLiteral("-") : empty.text(1), empty.text(0),
                                        monthOf(int(empty.integer(2))));
        if (report.warnings.isEmpty())
            report.lines << QStringLiteral("Cereri: fiecare cerere are membri");
    } catch (const dbf::DbError &e) {
        report.problems << e.message();
    }
    return report;
}

}  // namespace vatrix
