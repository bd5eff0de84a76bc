#pragma once
// dBase table files (.dbf): structure, creation, pack, structural changes.
//
// Reads every common variant: dBase III/IV/5 (0x03, 0x83, 0x8B), dBase 7 (0x04, 0x8C, 48-byte
// field descriptors), FoxPro and Visual FoxPro (0x30, 0x31, 0x32, 0xF5). Writes dBase IV-style
// tables: version 0x03, 32-byte field descriptors, C/N/D (and L) fields, language driver 0xC8
// (Windows code page 1250), 0x1A end mark. Text fields of tables we write are code page 1250;
// tables from elsewhere are decoded by their language-driver byte.
//
// Functions return false (or nullopt) and fill *error with a text that names the file and the
// reason; they never crash on a damaged file.

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace vatrix::dbf {

namespace detail {
class Journal;
class OsFile;
}

struct FieldSpec {
    QString name;       // at most 10 characters
    char type = 'C';    // 'C', 'N', 'D', 'L' for tables we write; anything the reader met otherwise
    int width = 0;      // bytes in the record
    int decimals = 0;   // for 'N' and 'F'

    friend bool operator==(const FieldSpec &, const FieldSpec &) = default;
};

/// Shorthands for the column types of the program's CREATE TABLE statements.
inline FieldSpec Char(const QString &name, int width) { return {name, 'C', width, 0}; }
inline FieldSpec Decimal(const QString &name, int width, int decimals) { return {name, 'N', width, decimals}; }
inline FieldSpec Date(const QString &name) { return {name, 'D', 8, 0}; }

/// Creates an empty table. Fails when the file already exists (an existing table is never
/// replaced by creation) or the field list is not valid.
bool createTable(const QString &path, const QList<FieldSpec> &fields, QString *error);

/// The fields of a table, in file order (hidden system fields such as _NullFlags left out).
std::optional<QList<FieldSpec>> readFields(const QString &path, QString *error);

/// The code page the table's language-driver byte names (850, 1250, 620 for Mazovia, ...); 0
/// when it names none the engine reads (many dBase III tables carry 0): the text's code page
/// is then not known and the caller says which one to use (Database::attach). nullopt with
/// *error when the table cannot be read.
std::optional<int> declaredCodePage(const QString &path, QString *error);

/// Whether the engine can decode text of this code page number.
bool isKnownCodePage(int number);

/// Number of records (deleted ones included) as the header states it now.
std::optional<qint64> recordCount(const QString &path, QString *error);

/// The layout the header states, next to the file's real size (for consistency checks).
struct TableShape {
    qint64 recordCount = 0;
    int headerLength = 0;
    int recordLength = 0;
    qint64 fileSize = 0;
    /// Bytes the header's counts call for, without the optional end mark.
    qint64 expectedSize() const { return headerLength + recordCount * recordLength; }
};

/// The header's counts and the file size, read under the table's write lock so that no
/// statement of another user is half done. Unlike the readers above, a file shorter or longer
/// than its header says is not an error here: telling that is the caller's business.
std::optional<TableShape> readTableShape(const QString &path, QString *error);

/// One of the engine's locks on a table, held while something outside the engine works on the
/// file as a whole (a backup copies it, a restore replaces it). The wait for it follows the
/// process-wide policy of core/platform/lock_wait.h, so it never waits endlessly.
class TableLock {
public:
    enum class Kind {
        NoWriters,  ///< no statement of another user changes the table while held; readers go on
        NoUsers,    ///< nobody else has the table attached (what pack and alter need)
    };

    TableLock();
    ~TableLock();
    TableLock(TableLock &&) noexcept;
    TableLock &operator=(TableLock &&) noexcept;

    /// False with *error (naming the table) when the file cannot be opened or the wait for the
    /// lock was given up.
    bool acquire(const QString &path, Kind kind, QString *error);
    void release();
    bool isHeld() const { return bool(file_); }

private:
    std::unique_ptr<detail::OsFile> file_;
};

/// Number of records marked deleted (what a pack would remove).
std::optional<qint64> deletedRecordCount(const QString &path, QString *error);

/// Adds the fields `add` (blank in every record) and removes the fields named in `drop`,
/// keeping every record and the values of the other fields. Needs the table free of other
/// users; the file is rewritten under a temporary name and then put in place.
bool alterTable(const QString &path, const QList<FieldSpec> &add, const QStringList &drop, QString *error);

/// Physically removes the deleted records. Needs the table free of other users.
bool packTable(const QString &path, QString *error);

/// What recoverInterruptedChange found in a folder.
enum class Recovery {
    Nothing,       // no change was cut short
    RolledBack,    // a change that a crash cut short was taken back
    LeftToHolder,  // another live process is in the middle of a change; its journal is its own
};

/// What recoverInterruptedChange does about a change that a live process is in the middle of.
enum class LiveChange {
    LeaveAlone,     ///< says LeftToHolder at once
    WaitForWrites,  ///< while its journal holds a change being written, waits for it to end as
                    ///< the lock policy says (a wait given up fails); before that, LeftToHolder
};

/// Puts the tables of `folder` back to where they were before a change that a crash (of this
/// PC or another) cut short, from the rollback journal the dead process left. Called when the
/// data folder is opened, before anything reads the tables (Database::attach does it for the
/// first table of each folder); every change does it too before it starts. nullopt with
/// *error (naming the folder or the table) when a table could not be put back (the journal
/// stays for the next try) or the wait for a live writer was given up.
std::optional<Recovery> recoverInterruptedChange(const QString &folder, QString *error,
                                                 LiveChange live = LiveChange::LeaveAlone);

/// The folder's change lock, which every change of the engine holds from its first table to
/// its last (the journal's): while it is held here no change is under way in the folder, and
/// one that a crash cut short has been put back. Held while something outside the engine works
/// on the tables of a folder as a whole (a backup copies them). The wait follows the lock
/// policy of core/platform/lock_wait.h.
class ChangeLock {
public:
    ChangeLock();
    ~ChangeLock();
    ChangeLock(ChangeLock &&) noexcept;
    ChangeLock &operator=(ChangeLock &&) noexcept;

    /// False with *error (naming the folder, or the table that could not be put back) when the
    /// wait was given up or a change cut short could not be put back. In a folder whose journal
    /// this user cannot write nothing can change either: then only a change left there fails.
    bool acquire(const QString &folder, QString *error);
    void release();

private:
    std::unique_ptr<detail::Journal> journal_;
};

/// How changes reach the disk (for the whole process).
enum class SyncMode {
    /// The default: the journal is synced before a table byte changes and the tables before the
    /// journal is cleared, so neither a crash nor a power cut leaves half a change (two syncs
    /// per change).
    Full,
    /// No syncs: a crash of the process still leaves no half change (the system keeps what was
    /// written), a power cut may. For tests and work on scratch copies; also the start value
    /// when the environment has VATRIX_DBF_SYNC=off.
    None,
};
void setSyncMode(SyncMode mode);
SyncMode syncMode();

/// Clears the production-index flag (byte 28) and deletes the .mdx file beside the table.
/// Does nothing when the table cannot be opened.
void dropProductionIndex(const QString &path);

}  // namespace vatrix::dbf
