#include "core/store.h"

#include "core/dbf/highest_key.h"
#include "core/dbf/record_cursor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace vatrix {

using dbf::Char;
using dbf::Date;
using dbf::Decimal;

QList<dbf::FieldSpec> applicationsTableFields()
{
    return {
        Decimal("NRCRT", 12, 0),   Decimal("LUNADEC", 10, 0), Decimal("LUNACRT", 10, 0), Char("SUBSEMN", 32),
        Char("CNP", 13),           Char("LOCALIT", 60),       Char("ADRESA", 60),        Decimal("NR_MEMBRI", 5, 0),
        Decimal("TVENIT", 10, 2),  Decimal("VENITM", 10, 2),  Char("ASOC", 60),          Char("NRCONT", 20),
        Char("L416", 1),           Char("ASF", 1),            Char("CUAJUT", 1),         Decimal("SUMAL", 10, 2),
        Char("TITG", 32),          Char("CNPG", 13),          Char("FURNG", 60),         Char("CODCLG", 20),
        Char("PODG", 20),          Decimal("SUMAG", 10, 2),   Char("TITE", 32),          Char("CNPE", 13),
        Char("FURNE", 60),         Char("CODCLE", 20),        Char("PODE", 20),          Decimal("SUMAE", 10, 2),
        Char("TITT", 32),          Char("CNPT", 13),          Char("FURNT", 60),         Char("CODCLT", 20),
        Decimal("SUMAT", 10, 2),   Decimal("CUANTUM", 10, 2), Decimal("NR_LUNI", 5, 0),  Decimal("TOTAL", 10, 2),
        Char("NR_DISP", 16),       Decimal("NR_CERE", 10, 0), Date("DATACERE"),          Date("DATADISP"),
        Char("STATUT", 7),         Char("CUMODIF", 1),        Char("MOTIVR", 80),        Char("STCIV", 2),
        Char("SITSCOL", 2),        Decimal("NRCAM", 6, 0),    Decimal("TARIF", 10, 4),   Decimal("VALMAX", 10, 4),
        Char("ASIG", 1),           Decimal("COPII14", 6, 0),  Decimal("COPII18", 6, 0),  Char("SITPROF", 24),
    };
}

QList<dbf::FieldSpec> membersTableFields()
{
    return {Decimal("NROM", 10, 0), Decimal("NRCRT", 12, 0), Char("TITULAR", 32),
            Char("CNP", 13),        Decimal("VENIT", 10, 2), Char("CALITATE", 12)};
}

QList<dbf::FieldSpec> logTableFields()
{
    return {Decimal("IDLOG", 10, 0), Date("DATAL"), Char("ORA", 12), Char("ACTIUNE", 120), Char("UTILIZATOR", 16)};
}

namespace {

// The fields UpgradeDataFolder adds to an earlier version's Cereri (keep the two in step): a
// table without them is still one the program takes.
bool addedByUpgrade(const QString &table, const QString &field)
{
    static const QStringList added{QStringLiteral("TARIF"), QStringLiteral("TITG"), QStringLiteral("CNPG"),
                                   QStringLiteral("TITE"),  QStringLiteral("CNPE"), QStringLiteral("TITT"),
                                   QStringLiteral("CNPT"),  QStringLiteral("VALMAX")};
    return table.compare(QLatin1String("Cereri"), Qt::CaseInsensitive) == 0 && added.contains(field, Qt::CaseInsensitive);
}

// Numbers are 'N' in the tables we write, 'F' in some other programs'; the reader takes both alike.
bool sameKind(char a, char b)
{
    auto kind = [](char type) { return type == 'F' ? 'N' : type; };
    return kind(a) == kind(b);
}

}  // namespace

QList<dbf::FieldSpec> programTableFields(const QString &table)
{
    if (table.compare(QLatin1String("Cereri"), Qt::CaseInsensitive) == 0)
        return applicationsTableFields();
    if (table.compare(QLatin1String("Oameni"), Qt::CaseInsensitive) == 0)
        return membersTableFields();
    if (table.compare(QLatin1String("Log"), Qt::CaseInsensitive) == 0)
        return logTableFields();
    return {};
}

std::optional<QString> programTableFieldsProblem(const QString &table, const QList<dbf::FieldSpec> &fields)
{
    for (const dbf::FieldSpec &wanted : programTableFields(table)) {
        const auto found = std::find_if(fields.cbegin(), fields.cend(), [&](const dbf::FieldSpec &f) {
            return f.name.compare(wanted.name, Qt::CaseInsensitive) == 0;
        });
        if (found == fields.cend()) {
            if (addedByUpgrade(table, wanted.name))
                continue;
            return QStringLiteral("%1: lipseste campul %2").arg(table, wanted.name);
        }
        if (!sameKind(found->type, wanted.type))
            return QStringLiteral("%1: campul %2 este de tipul %3 in loc de %4")
                .arg(table, wanted.name, QChar::fromLatin1(found->type), QChar::fromLatin1(wanted.type));
    }
    return std::nullopt;
}

namespace {

void createWhenMissing(const QString &path, const QList<dbf::FieldSpec> &fields)
{
    if (QFileInfo::exists(path))
        return;
    QString error;
    if (!dbf::createTable(path, fields, &error))
        throw dbf::DbError(error);
}

bool hasField(const QList<dbf::FieldSpec> &fields, const QString &name)
{
    for (const dbf::FieldSpec &f : fields)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

}  // namespace

void CreateApplicationsTable(const QString &path) { createWhenMissing(path, applicationsTableFields()); }
void CreateMembersTable(const QString &path) { createWhenMissing(path, membersTableFields()); }
void CreateLogTable(const QString &path) { createWhenMissing(path, logTableFields()); }

void DropProductionIndex(const QString &path) { dbf::dropProductionIndex(path); }

Store::Store(const QString &dataFolder, Settings &settings) : dataFolder_(dataFolder), settings_(settings) {}

const QStringList &Store::tableNames()
{
    static const QStringList names{QStringLiteral("Cereri"), QStringLiteral("Oameni"), QStringLiteral("Log")};
    return names;
}

QString Store::tablePath(const QString &table) const
{
    const QString fileName = table + QStringLiteral(".dbf");
    const QString path = dataFolder_ + u'/' + fileName;
    if (QFileInfo::exists(path))
        return path;
    // A data folder copied from Windows may spell the names differently (LOG.DBF).
    const QStringList entries = QDir(dataFolder_).entryList(QDir::Files);
    for (const QString &entry : entries)
        if (entry.compare(fileName, Qt::CaseInsensitive) == 0)
            return dataFolder_ + u'/' + entry;
    return path;
}

void Store::CreateMissingTables()
{
    // A change that a crash cut short (here or on another PC) is taken back before anything
    // reads the tables.
    QString error;
    if (!dbf::recoverInterruptedChange(dataFolder_, &error))
        throw dbf::DbError(error);
    CreateLogTable(tablePath(QStringLiteral("Log")));
    CreateApplicationsTable(tablePath(QStringLiteral("Cereri")));
    CreateMembersTable(tablePath(QStringLiteral("Oameni")));
    attachTables();
}

void Store::attachTables()
{
    for (const QString &name : tableNames())
        db_.attach(name, tablePath(name));
}

Currency Store::UpgradeDataFolder(const std::function<void()> &writeMissingFiles,
                                  const std::function<Currency(int rooms, Currency tariff, Currency percentage)> &monthlyMaximum)
{
    const Currency previous = settings_.ReadNumber(QStringLiteral("SERVER"), QStringLiteral("Versiune"));
    settings_.WriteSetting(QStringLiteral("SERVER"), QStringLiteral("Versiune"), QString::fromLatin1(kProgramVersion));

    // Templates whose embedded version changed in a release are replaced by the new ones.
    struct Refresh {
        const char *before;
        QStringList files;
    };
    const Refresh refreshes[] = {
        {"1.0011", {"Anexa14.xls", "Anexa15.xls", "Anexa16.xls", "Anexa17.xls"}},
        {"1.0014", {"Referat.rtf", "Stabilire.rtf", "StabilireU.xls"}},
        {"1.0026", {"Anexa14.xls"}},
    };
    for (const Refresh &r : refreshes) {
        if (previous < *Currency::parse(QString::fromLatin1(r.before))) {
            for (const QString &file : r.files)
                QFile::remove(dataFolder_ + u'/' + file);
            if (writeMissingFiles)
                writeMissingFiles();
        }
    }

    const QString cereri = QStringLiteral("Cereri");
    QString error;
    auto fields = dbf::readFields(tablePath(cereri), &error);
    if (!fields)
        throw dbf::DbError(error);

    // Each field added here is one addedByUpgrade() lets a restored table lack.
    if (!hasField(*fields, QStringLiteral("TARIF"))) {
        db_.alter(cereri, {Decimal("TARIF", 10, 4)}, {});
        db_.exec(QStringLiteral("UPDATE Cereri SET TARIF=0"));
    }
    if (!hasField(*fields, QStringLiteral("TITT"))) {
        db_.alter(cereri,
                  {Char("TITG", 32), Char("CNPG", 13), Char("TITE", 32), Char("CNPE", 13), Char("TITT", 32), Char("CNPT", 13)},
                  {});
        const bool hadHolder = hasField(*fields, QStringLiteral("TITULAR"));
        if (hadHolder)
            db_.exec(QStringLiteral("UPDATE Cereri SET TITT=TITULAR, CNPT=CNP"));
        db_.exec(QStringLiteral("UPDATE Cereri SET TITT=SUBSEMN WHERE (TITT IS NULL) OR (TITT='')"));
        if (hadHolder)
            db_.alter(cereri, {}, {QStringLiteral("TITULAR")});
    }
    if (!hasField(*fields, QStringLiteral("VALMAX"))) {
        // Older tables get two decimals here; new tables are created with four.
        db_.alter(cereri, {Decimal("VALMAX", 10, 2)}, {});
        db_.exec(QStringLiteral("UPDATE Cereri SET VALMAX=0"));
        struct Change {
            qint64 rowid;
            Currency valmax;
            Currency total;
        };
        QList<Change> changes;
        {
            dbf::Query q(db_, QStringLiteral("SELECT rowid, NRCAM, CUANTUM, TARIF, NR_LUNI FROM Cereri WHERE CUAJUT='X'"));
            while (q.next()) {
                // TOTAL from the computed maximum, as the editor and the recalculation make it;
                // only the fields round, each to its own decimals, when the values are stored.
                const Currency valmax = monthlyMaximum(int(q.integer(1)), q.currency(3), q.currency(2));
                changes.append({q.integer(0), valmax, valmax * q.integer(4)});
            }
        }
        // One change for all of them: one journal and one sync instead of one per row.
        db_.transaction([&] {
            for (const Change &c : changes)
                db_.exec(QStringLiteral("UPDATE Cereri SET VALMAX=?, TOTAL=? WHERE rowid=?"),
                         {c.valmax.toFixed(4), c.total.toFixed(4), c.rowid});
        });
    }
    return previous;
}

namespace {

// The counter as stored, when it is one: a whole number of at least 1. Anything else ("abc",
// "-5", "0", a missing key or file) is a damaged counter.
std::optional<qint64> storedCounter(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
    const QString trimmed = text.trimmed();
    if (!digits.match(trimmed).hasMatch())
        return std::nullopt;
    const qint64 value = trimmed.toLongLong();
    return value >= 1 ? std::optional<qint64>(value) : std::nullopt;
}

struct KeyedTable {
    const char *key;
    const char *table;
};
// Each counter of the key store and the table whose keys it hands out.
constexpr KeyedTable kKeyedTables[] = {{"NRCRT", "Cereri"}, {"NROM", "Oameni"}, {"IDLOG", "Log"}};

const KeyedTable *tableOfKey(const QString &name)
{
    for (const KeyedTable &k : kKeyedTables)
        if (name.compare(QLatin1String(k.key), Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

}  // namespace

qint64 Store::NextKeys(const QString &name, qint64 count)
{
    if (count < 1)
        throw std::invalid_argument("NextKeys: count below 1");
    const QString section = QStringLiteral("INDEX");
    qint64 handedOut = 1;
    QString error;
    const bool ok = settings_.dataFile().change(
        [&](QString &content, QString *why) {
            const std::optional<qint64> counter = storedCounter(IniFile::valueIn(content, section, name));
            if (counter) {
                handedOut = *counter;
            } else if (const KeyedTable *keyed = tableOfKey(name)) {
                // a damaged counter restarting at 1 would hand out keys in use: take it from the table,
                // still under the lock, so no other process draws meanwhile
                try {
                    const QString table = QLatin1String(keyed->table);
                    if (!QFileInfo::exists(tablePath(table)))
                        handedOut = 1;  // no table yet, no key in use
                    else {
                        if (!db_.isAttached(table))
                            db_.attach(table, tablePath(table));
                        handedOut = MaxKeyOf(table, QLatin1String(keyed->key)) + 1;
                    }
                } catch (const std::exception &e) {
                    if (why)
                        *why = QStringLiteral("Contorul %1 din %2 este deteriorat si nu il pot reface din tabela: %3")
                                   .arg(name, QFileInfo(settings_.dataFile().path()).fileName(), QString::fromUtf8(e.what()));
                    return false;
                }
            }
            content = IniFile::withValue(content, section, name, QString::number(handedOut + count));
            return true;
        },
        &error);
    if (!ok)
        throw std::runtime_error(error.toStdString());
    return handedOut;
}

qint64 Store::PeekKey(const QString &name) const
{
    const qint64 counter = settings_.ReadNumber(QStringLiteral("INDEX"), name).truncated();
    return counter <= 0 ? 1 : counter;
}

void Store::SetKey(const QString &name, qint64 value)
{
    settings_.WriteSetting(QStringLiteral("INDEX"), name, QString::number(value));
}

qint64 Store::MaxKeyOf(const QString &table, const QString &field)
{
    // Through the record cursor, which decodes only this field, rather than SQL's MAX, which
    // passes each value through SQLite. (The start's re-seeding asks the engine's kept key.)
    return dbf::highestKeyOfEveryRecord(db_, table, field);
}

void Store::ReseedKeys()
{
    const QString section = QStringLiteral("INDEX");
    QString error;
    // Under the key store's lock: a key another PC draws while we read the tables is either
    // already in the counter or waits for us. A counter is only ever raised, never lowered.
    const bool ok = settings_.dataFile().change(
        [&](QString &content, QString *) {
            for (const KeyedTable &k : kKeyedTables) {
                const QString name = QLatin1String(k.key);
                // The engine keeps the highest key beside the table and reads only what was
                // appended since, or every record after another change: not every key at every start.
                const qint64 fromTable = dbf::highestKey(db_, QLatin1String(k.table), name) + 1;
                const std::optional<qint64> stored = storedCounter(IniFile::valueIn(content, section, name));
                if (!stored || *stored < fromTable)
                    content = IniFile::withValue(content, section, name, QString::number(fromTable));
            }
            return true;
        },
        &error);
    if (!ok)
        throw std::runtime_error(error.toStdString());
}

bool Store::PackTable(const QString &table, QString *error)
{
    // our own attachment counts as a user of the table too
    const bool wasAttached = db_.isAttached(table);
    if (wasAttached)
        db_.detach(table);
    const bool packed = dbf::packTable(tablePath(table), error);
    if (wasAttached)
        db_.attach(table, tablePath(table));
    return packed;
}

qint64 Store::weekNumber(QDate day)
{
    return QDate(1899, 12, 30).daysTo(day) / 7;
}

void Store::WeeklyPack(QDate today, const std::function<void()> &progress)
{
    const qint64 week = weekNumber(today);
    const bool due = settings_.ReadNumber(QStringLiteral("CONST"), QStringLiteral("LASTPACK")).truncated() != week;
    bool allPacked = true;
    for (const QString &table : tableNames()) {
        if (due) {
            // A table without deleted records is left as it is: rewriting and syncing it would
            // only cost time. When they cannot be counted the pack says why.
            QString error;
            const std::optional<qint64> deleted = dbf::deletedRecordCount(tablePath(table), nullptr);
            if ((!deleted || *deleted > 0) && !PackTable(table, &error))
                allPacked = false;  // another PC has it open; the next start tries again
        }
        if (progress)
            progress();
    }
    if (due && allPacked)
        settings_.WriteSetting(QStringLiteral("CONST"), QStringLiteral("LASTPACK"), QString::number(week));
}

}  // namespace vatrix
