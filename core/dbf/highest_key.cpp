#include "core/dbf/highest_key.h"

#include "core/dbf/dbf_values.h"
#include "core/dbf/key_index.h"
#include "core/dbf/record_access.h"
#include "core/dbf/record_cursor.h"
#include "core/dbf/sql_database.h"
#include "core/dbf/table_file.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>

#include <zlib.h>

#include <optional>


namespace vatrix::dbf {

namespace detail {

QString highestKeyPath(const QString &tablePath, const QString &field)
{
    // The index's naming rule (a plain field name) and ending, so that no archive takes it.
    const QString index = StoredIndex::pathFor(tablePath, field);
    return index.isEmpty() ? QString() : index.chopped(4) + QStringLiteral(".vxk");
}

}  // namespace detail

namespace {

using detail::IndexedState;

constexpr quint32 kMagic = 0x56584B31;  // "VXK1"

QByteArray encode(const IndexedState &s, qint64 highest, bool any, quint32 last)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << kMagic << s.count << s.changes << s.size << s.modifiedNs << s.headerLength << s.recordLength << s.fieldOffset
        << s.fieldWidth << s.fieldDecimals << qint8(s.fieldType) << s.fieldName << highest << qint8(any) << last;
    const quint32 sum = quint32(crc32(0, reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size())));
    out << sum;
    return bytes;
}

// false unless the bytes are a whole, intact record of a highest key.
bool decode(const QByteArray &bytes, IndexedState *s, qint64 *highest, bool *any, quint32 *last)
{
    if (bytes.size() < 8 || bytes.size() > 4096)
        return false;
    const quint32 sum = quint32(crc32(0, reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size() - 4)));
    QDataStream in(bytes);
    quint32 magic = 0, stored = 0;
    qint8 type = 0, some = 0;
    in >> magic >> s->count >> s->changes >> s->size >> s->modifiedNs >> s->headerLength >> s->recordLength >> s->fieldOffset
        >> s->fieldWidth >> s->fieldDecimals >> type >> s->fieldName >> *highest >> some >> *last >> stored;
    *any = some != 0;
    s->fieldType = char(type);
    return in.status() == QDataStream::Ok && in.atEnd() && magic == kMagic && stored == sum;
}

}  // namespace

qint64 highestKeyOfEveryRecord(Database &db, const QString &table, const QString &field)
{
    RecordCursor cursor(db, table);
    const int column = cursor.columnIndex(field);
    if (column < 0)
        throw DbError(QStringLiteral("%1: nu exista campul %2").arg(db.pathOf(table), field));
    qint64 highest = 0;
    bool any = false;
    while (cursor.next()) {
        if (cursor.isNull(column))
            continue;
        const qint64 key = cursor.integer(column);
        highest = any ? std::max(highest, key) : key;
        any = true;
    }
    return highest;
}


// The checksum of the last record of the first `count` (0 for none): a table put in the place of
// the one the kept key was found in shows by it, even with the same count, counter and size.
std::optional<quint32> lastRecordSum(detail::BlockReader &reader, qint64 count, int recordLength)
{
    if (count <= 0)
        return 0;
    const unsigned char *rec = reader.fetch(count - 1, false, count - 1);
    if (!rec)
        return std::nullopt;
    return quint32(crc32(0, rec, uInt(recordLength)));
}

qint64 highestKey(Database &db, const QString &table, const QString &field)
{
    const std::shared_ptr<detail::TableFile> t = db.attachedTable(table);
    if (!t)
        throw DbError(QStringLiteral("tabela %1 nu este atasata").arg(table));
    const detail::Header &h = t->header();
    const detail::Field *key = nullptr;
    for (const detail::Field &f : h.fields)
        if (f.name.compare(field, Qt::CaseInsensitive) == 0 && f.nullBit < 0)
            key = &f;
    const QString path = detail::highestKeyPath(t->path(), field);
    detail::TableFile::Stamp stamp;
    if (!key || path.isEmpty() || t->inTransaction() || !t->readStamp(&stamp))
        return highestKeyOfEveryRecord(db, table, field);
    const IndexedState now = detail::indexedState(*t, *key, stamp);

    IndexedState kept;
    qint64 highest = 0;
    bool any = false;
    quint32 last = 0;
    QFile file(path);
    bool known = file.open(QIODevice::ReadOnly) && decode(file.read(4096), &kept, &highest, &any, &last) && kept.sameLayout(now);
    file.close();
    detail::BlockReader reader(*t, stamp.count);
    if (known && kept.count <= stamp.count)
        known = lastRecordSum(reader, kept.count, h.recordLength) == last;
    if (known && kept.sameTable(now))
        return any ? highest : 0;
    // Read from where the kept count ends when only records were appended, else from the start.
    qint64 from = 0;
    if (known && now.onlyAppendedSince(kept)) {
        from = kept.count;
    } else {
        highest = 0;
        any = false;
    }
    for (qint64 i = from; i < stamp.count; ++i) {
        const unsigned char *rec = reader.fetch(i, true);
        if (!rec)
            throw DbError(reader.error());
        if (rec[0] == detail::kDeletedFlag)
            continue;
        const detail::FieldValue v = detail::decodeField(h, *key, rec);
        qint64 value = 0;
        if (v.kind == detail::FieldValue::Integer)
            value = v.i;
        else if (v.kind == detail::FieldValue::Real)
            value = qint64(v.d);
        else
            continue;
        highest = any ? std::max(highest, value) : value;
        any = true;
    }
    // The table as read: its state is the stamp's only if nothing changed it meanwhile.
    detail::TableFile::Stamp after;
    if (t->readStamp(&after) && after.count == stamp.count && after.changes == stamp.changes && after.size == stamp.size
        && after.modifiedNs == stamp.modifiedNs)
        if (const std::optional<quint32> sum = lastRecordSum(reader, stamp.count, h.recordLength))
            detail::saveBeside(path, encode(now, highest, any, *sum), QStringLiteral(".vxk"));  // a folder that cannot take it keeps none
    return any ? highest : 0;
}

}  // namespace vatrix::dbf
