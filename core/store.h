#pragma once
// The data folder: its three tables (Cereri.dbf, Oameni.dbf, Log.dbf), their schema and its
// upgrades, the key store in Vatrix.set and the table maintenance.

#include "core/dbf/dbf_table.h"
#include "core/dbf/sql_database.h"
#include "core/settings.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace vatrix {

/// Version of this program as it is written into Vatrix.set and shown in captions.
constexpr const char *kProgramVersion = "1.0029";

/// The columns of the program's tables, in their order.
QList<dbf::FieldSpec> applicationsTableFields();
QList<dbf::FieldSpec> membersTableFields();
QList<dbf::FieldSpec> logTableFields();

/// The columns of the program's table `table` ("Cereri", "Oameni", "Log"; any case); empty for
/// another name.
QList<dbf::FieldSpec> programTableFields(const QString &table);

/// Why a table of the program's `table` with these fields cannot serve the program, naming the
/// field: one of the program's fields missing (save those Store::UpgradeDataFolder adds to the
/// tables of earlier versions) or of another type. nullopt when it can.
std::optional<QString> programTableFieldsProblem(const QString &table, const QList<dbf::FieldSpec> &fields);

/// Creates the table when the file does not exist; an existing file is never touched.
/// Throw dbf::DbError when the file cannot be created.
void CreateApplicationsTable(const QString &path);
void CreateMembersTable(const QString &path);
void CreateLogTable(const QString &path);

/// Clears the production-index flag of a table and deletes its .mdx (before archiving).
void DropProductionIndex(const QString &path);

class Store {
public:
    /// Opens the data folder (which must exist). The tables are attached by CreateMissingTables()
    /// or attachTables().
    Store(const QString &dataFolder, Settings &settings);

    const QString &dataFolder() const { return dataFolder_; }
    Settings &settings() { return settings_; }
    dbf::Database &db() { return db_; }

    /// Full path of a table of the data folder: "Cereri" -> <data>/Cereri.dbf.
    QString tablePath(const QString &table) const;
    static const QStringList &tableNames();  // Cereri, Oameni, Log

    /// Creates Log, Cereri and Oameni when missing, then attaches the three tables.
    void CreateMissingTables();
    void attachTables();

    /// Version-dependent template refresh and field upgrades. `writeMissingFiles` writes the
    /// embedded templates that are missing from the data folder; `monthlyMaximum` is the aid
    /// computation's VALMAX for the rooms, tariff and stored percentage of a row that had none.
    /// Returns the version that ran on this data folder before (0 for a fresh folder).
    Currency UpgradeDataFolder(const std::function<void()> &writeMissingFiles,
                               const std::function<Currency(int rooms, Currency tariff, Currency percentage)> &monthlyMaximum);

    /// Key store (section INDEX of Vatrix.set). NextKey is atomic across processes: two PCs
    /// drawing keys at the same moment never receive the same value. A damaged counter ("abc",
    /// "-5", missing) of a table's key is re-seeded from that table under the same lock. Throws
    /// std::runtime_error when the lock cannot be had in the bounded wait or the file not written.
    qint64 NextKey(const QString &name) { return NextKeys(name, 1); }
    /// Reserves `count` consecutive keys under one lock of the key store and returns the first;
    /// for bulk copies, where a lock and a rewrite of Vatrix.set per row would be slow.
    qint64 NextKeys(const QString &name, qint64 count);
    QString NextKeyText(const QString &name) { return QString::number(NextKey(name)); }
    qint64 PeekKey(const QString &name) const;
    QString PeekKeyText(const QString &name) const { return QString::number(PeekKey(name)); }
    void SetKey(const QString &name, qint64 value);
    /// Highest value of a numeric field of an attached table; 0 when the table is empty.
    qint64 MaxKeyOf(const QString &table, const QString &field);
    /// Raises each counter above the highest key present in its table, under the key store's
    /// lock; a counter already higher is kept (another PC may have drawn keys not yet stored).
    void ReseedKeys();

    /// Physically removes deleted records; needs the table free of other users.
    /// False with *error when it is not.
    bool PackTable(const QString &table, QString *error);
    /// Packs the three tables once per week (week count since 30.12.1899, kept in
    /// CONST/LASTPACK). A table in use by someone else is left for the next start.
    /// `progress` is called after each table.
    void WeeklyPack(QDate today, const std::function<void()> &progress = {});
    static qint64 weekNumber(QDate day);

private:
    QString dataFolder_;
    Settings &settings_;
    dbf::Database db_;
};

}  // namespace vatrix
