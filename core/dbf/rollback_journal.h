#pragma once
// The rollback journal of a folder of tables ("Vatrix.jnl"): what makes a change to one or more
// tables all-or-nothing across a crash. Internal to the table engine.
//
// How a change goes (one changing process per folder at a time):
//  1. Its first table takes the journal lock (an OS lock on Vatrix.jnl, the file created when
//     missing) before any table lock, and the change keeps it until its last table is done.
//     Pack and alter take it too. Whoever holds the lock and finds a valid journal knows that its
//     writer died (a live writer would still hold the lock) and puts the tables back from it
//     before anything else.
//  2. Before the first table byte changes, the journal receives the before-images of every
//     region the change will write (headers, records, the bytes an append covers) and each
//     table's size, and is synced.
//  3. The tables are written and synced; then the journal is cleared (its header zeroed) and the
//     lock released. A change that fails after writing is put back from the journal at once.
//     The file itself stays while a connection uses the folder (rewriting it in place costs one
//     sync; creating and removing it per change would cost the folder's too) and goes with the
//     last one, or with the recovery at start.
//  4. Readers rely on it as well: a connection's first table of a folder (and the check and the
//     backup of a data folder) first puts back a journal whose writer is dead, so that nothing
//     is read of half a change that no process will finish. A live writer's journal is its
//     own: it is waited for while it holds a change being written (bounded), and left alone
//     while the writer has not written anything yet. A connection that stays open does the
//     same before each read outside its own changes (settleForRead): a writer may die long
//     after the connection's first table.
//
// Invariants (asserted where they can be checked):
//  J1 A table byte changes only while this process holds the journal lock and the journal
//     holding that table's before-images has been synced.
//  J2 A valid journal on disk belongs to the process holding its lock, or to a dead one.
//  J3 Every region of a journal lies inside its table's former size, and putting a journal back
//     twice gives the records putting it back once gives (a crash during recovery is recovered
//     again). Only the header's change counter moves on each time, so that no reader keeps
//     values it cached of the half change.
//  J4 The journal is cleared while its holder has not protected a change yet, so a crash before
//     step 2 leaves nothing to undo.

#include "core/dbf/os_file.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace vatrix::dbf::detail {

class TableFile;

/// One table's part of a journal: its file name in the folder, its size before the change and
/// the former bytes of each region the change writes.
struct JournalTable {
    struct Region {
        qint64 offset = 0;
        QByteArray bytes;
    };
    QString fileName;
    qint64 size = 0;
    std::vector<Region> regions;
};

/// The journal file's bytes: a header (magic, body length, checksum) and the body.
QByteArray encodeJournal(const std::vector<JournalTable> &tables);
/// nullopt when the bytes are not a complete, intact journal (a journal whose writer died
/// before syncing it: no table byte had changed yet).
std::optional<std::vector<JournalTable>> decodeJournal(QByteArrayView bytes);

/// Puts the tables of `folder` back as `tables` describe them (regions written, sizes cut back,
/// files synced), under each table's write lock (a bounded wait). false with *error on failure.
bool restoreTables(const QString &folder, const std::vector<JournalTable> &tables, QString *error);

/// Puts back the tables from a journal file whose lock the caller holds (J2: its writer is
/// dead or is the caller), then clears it. *rolledBack tells whether there was a complete
/// journal. false with *error when a table could not be put back (the journal stays).
bool putBack(OsFile &journal, const QString &folder, const QString &path, bool *rolledBack, QString *error);

/// Whether the journal file holds a change (its magic is there): one being written by the
/// holder of its lock, or one a dead writer left. A cleared journal does not.
bool holdsJournal(OsFile &file);

/// The file synced, unless the process chose SyncMode::None.
bool syncChange(OsFile &file);

/// The fault injection of the tests: with VATRIX_DBF_CRASH_AFTER=N in the environment, the
/// process is killed at the N-th step of a change (a journal or table write, a sync, the
/// journal's removal, a block of a pack). Inert when the variable is not set.
void crashPoint();
/// Arms the fault injection from a test (0 disarms it) and restarts the count of steps.
void crashAfterSteps(long long steps);
/// Steps counted since the last crashAfterSteps: how many points a change has.
long long stepsTaken();

/// Whether connections look at their folders' journals before each read (settleForRead): on
/// unless a benchmark weighs what the look costs.
void setLookBeforeReads(bool on);

class Journal {
public:
    explicit Journal(const QString &folder);
    ~Journal();
    Journal(const Journal &) = delete;
    Journal &operator=(const Journal &) = delete;

    static QString pathIn(const QString &folder);

    /// Joins the change under way, or starts one: the first table takes the journal lock (a
    /// bounded wait; the error names `resource`) and puts back a journal left by a dead
    /// process. `table` may be null for a pack or alter. false with *error when the lock could
    /// not be had or the left journal could not be put back.
    bool enter(TableFile *table, const QString &resource, QString *error);
    /// Before the first table byte of the change is written: writes and syncs the
    /// before-images of every table of the change that has something to write. Once per change.
    bool protect(QString *error);
    bool isProtected() const { return protected_; }
    bool holdsLock() const { return depth_ > 0; }
    /// Whether the journal file could be opened for writing (by the last enter).
    bool isOpen() const { return bool(file_); }
    /// Before a read of the folder's tables outside this connection's change: a change that a
    /// dead writer left in the journal is put back first, one a live writer is writing is
    /// waited for (see recoverInterruptedChange). The look costs one read of the journal's
    /// first bytes while the file is there (it stays, cleared, between changes) and no lock
    /// unless it holds a change. false with *error when the change could not be put back or
    /// the wait was given up.
    bool settleForRead(QString *error);
    /// Moves on each time this connection put back a change that a dead writer left: what its
    /// tables kept of their records (the key indexes) may hold part of that change.
    quint64 putBacks() const { return putBacks_; }
    /// A table of the change is done. `intact` is false when its file may hold part of the
    /// change (it failed or was rolled back after writing): the last one out then puts every
    /// table back from the journal.
    void leave(TableFile *table, bool intact);

private:
    void release();

    QString folder_;
    QString path_;
    std::unique_ptr<OsFile> file_;
    // Opened for reading by settleForRead while this connection has no file_ of its own.
    std::unique_ptr<OsFile> peek_;
    quint64 putBacks_ = 0;
    int depth_ = 0;
    std::vector<TableFile *> tables_;
    bool protected_ = false;
    bool damaged_ = false;
};

}  // namespace vatrix::dbf::detail
