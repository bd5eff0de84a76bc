#pragma once
// One attached table: its open file, header, locks and the changes of the statement under way.
// Internal to the table engine.

#include "core/dbf/dbf_format.h"
#include "core/dbf/key_index.h"
#include "core/dbf/os_file.h"
#include "core/dbf/rollback_journal.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace vatrix::dbf::detail {

class TableFile {
public:
    /// Opens the table for reading and (when the file allows it) writing and takes the shared
    /// use lock that keeps pack and alter away while it is attached.
    /// `codePageIfUnknown`: see readHeader.
    static std::unique_ptr<TableFile> open(const QString &path, QString *error, int codePageIfUnknown = 0);
    ~TableFile();

    const QString &path() const { return path_; }
    /// The journal of the table's folder, shared by the connection's tables of that folder.
    void setJournal(std::shared_ptr<Journal> journal) { journal_ = std::move(journal); }
    const Header &header() const { return header_; }
    OsFile &file() { return *file_; }
    /// The columns SQLite sees: indexes into header().fields (system fields left out), with
    /// names made unique.
    const std::vector<int> &columns() const { return columns_; }
    const QStringList &columnNames() const { return columnNames_; }

    /// Records in the file now (read under a short shared lock unless this table is writing).
    /// Outside a change it is where a read begins: a change that a dead writer left in the
    /// folder is put back first (Journal::settleForRead). -1 with *error on failure.
    qint64 currentRecordCount(QString *error);

    /// What tells whether the file changed: the header's record count and change counter
    /// (bumped by every statement of this engine that changes records in place), the file's
    /// size and modification time.
    struct Stamp {
        qint64 count = -1;
        quint32 changes = 0;
        qint64 size = -1;
        qint64 modifiedNs = 0;
    };
    bool readStamp(Stamp *out);

    // --- Changes of one statement (or transaction) ----------------------------------------
    bool inTransaction() const { return inTransaction_; }
    /// Takes the folder's journal lock, then the table's write lock (bounded waits).
    bool begin(QString *error);
    /// The former bytes of every region writePending will write, and the file's size.
    bool beforeImages(JournalTable *out, QString *error);
    /// Whether writePending has bytes to write: pending images that differ from the file or
    /// appended records.
    bool hasWrites();
    /// Writes the pending changes to the file and syncs it, after the journal holds their
    /// before-images.
    bool writePending(QString *error);
    /// Ends the transaction (after writePending) and releases the locks.
    void finish();
    /// Ends the transaction without its changes; what writePending wrote is put back from the
    /// journal.
    void rollback();
    /// Savepoints of an explicit transaction: the state of the pending changes.
    void savepoint(int level);
    void rollbackTo(int level);
    void release(int level);

    /// Records visible to this connection: the file's count when the statement began plus
    /// the records appended by it.
    qint64 baseCount() const { return baseCount_; }
    qint64 pendingAppends() const { return qint64(appended_.size()); }
    bool hasPending() const { return !updated_.empty() || !appended_.empty(); }
    /// Whether writePending has written this transaction's changes to the file.
    bool written() const { return written_; }
    /// The file's state when the transaction began (under its write lock: the file stays so
    /// until writePending).
    const Stamp &stampAtBegin() const { return stampAtBegin_; }
    /// After writePending: whether records were changed in place (the change counter moved).
    bool changedInPlace() const { return !writes_.empty(); }
    /// The records with a pending image in place, ascending, and their bytes in the file before
    /// this transaction (read under its lock).
    std::vector<qint64> updatedRows() const;
    const unsigned char *originalRecord(qint64 index) const;
    /// The pending image of a record, or nullptr when it is unchanged.
    const unsigned char *pendingRecord(qint64 index) const;

    /// The record's current bytes (pending image or file).
    bool readRecord(qint64 index, QByteArray *out, QString *error);
    /// Makes `bytes` the pending image of a record read by readRecord in this transaction.
    /// false with *error when the record's former bytes cannot be read.
    bool putRecord(qint64 index, QByteArrayView bytes, QString *error);
    /// During a transaction: the record as this connection sees it (pending image, else the
    /// file's bytes, read once per transaction and kept as the change's before-image).
    /// nullptr past the visible records, or on a read error (*error set). The pointer stays
    /// valid until the transaction ends or the record's pending image changes.
    const unsigned char *recordForChange(qint64 index, QString *error);
    /// Appends a record; returns its index.
    qint64 appendRecord(QByteArray bytes);

    /// Memory for the records of a sorted result, kept between statements: fresh pages cost
    /// a page fault each, which is much of the time of a sorted query.
    std::vector<unsigned char> takeArena()
    {
        std::vector<unsigned char> a = std::move(arena_);
        arena_ = {};
        return a;
    }
    void giveBackArena(std::vector<unsigned char> &&a)
    {
        if (a.capacity() <= (32u << 20) && a.capacity() > arena_.capacity())
            arena_ = std::move(a);
    }


    /// The key index of one field, kept between statements so that a filter on that field
    /// does not read the whole file again, and stored beside the table for the next process
    /// (see key_index.h). Valid for the table state `stamp`; records appended since are
    /// added to it.
    struct FieldCache {
        int field = -1;
        Stamp stamp;  // count -1: nothing indexed yet
        KeyIndex index;
    };
    FieldCache &fieldCache(int field);
    /// The kept index of `field`, nullptr when none.
    FieldCache *findFieldCache(int field);
    std::vector<FieldCache> &fieldCaches() { return caches_; }

private:
    TableFile() = default;
    std::vector<FieldCache> caches_;
    std::vector<unsigned char> arena_;
    struct Undo {
        qint64 index;
        bool had;
        QByteArray previous;
    };
    struct Savepoint {
        int level;
        size_t undoSize;
        size_t appendedSize;
    };

    QString path_;
    std::unique_ptr<OsFile> file_;
    Header header_;
    std::vector<int> columns_;
    QStringList columnNames_;

    bool inTransaction_ = false;
    qint64 baseCount_ = 0;
    Stamp stampAtBegin_;
    // The pending images of records changed in place, in blocks of records kept until the
    // transaction ends (a recalculation changes thousands).
    std::unordered_map<qint64, unsigned char *> updated_;
    std::vector<std::unique_ptr<unsigned char[]>> pendingBlocks_;
    qint64 pendingFree_ = 0;  // records left in the last block
    unsigned char *newPendingImage();
    // The file's bytes of the records read under the write lock of this transaction: what a
    // pending image is compared with and what the journal keeps of the bytes it changes. Read
    // in blocks when the records are asked for in file order (a month's applications lie
    // together); the pointers stay valid until the transaction ends.
    std::unordered_map<qint64, const unsigned char *> originals_;
    std::vector<std::unique_ptr<unsigned char[]>> originalBlocks_;
    qint64 readAheadFrom_ = -1;  // the record after the last block read
    qint64 readAhead_ = 1;       // records the next block in file order takes
    std::vector<QByteArray> appended_;
    // What the updated records change, planned once per commit (see planWrites): the ranges
    // of the file written, and within them the bytes that differ (the journal's regions).
    struct Range {
        qint64 offset;
        qint64 length;
    };
    std::vector<Range> writes_;
    std::vector<Range> changes_;
    bool planned_ = false;
    void planWrites();
    /// The bytes of `r` from the pending images (`after`) or from the originals; a range
    /// inside one record without a copy (valid until the transaction ends).
    QByteArray rangeBytes(const Range &r, bool after) const;
    std::vector<Undo> undo_;
    std::vector<Savepoint> savepoints_;
    std::shared_ptr<Journal> journal_;
    quint64 putBacksSeen_ = 0;  // the journal's putBacks() when the caches were last good
    // Set once writePending touched the file.
    bool written_ = false;
};

}  // namespace vatrix::dbf::detail
