#include "core/dbf/record_cursor.h"

#include "core/dbf/codepages.h"
#include "core/dbf/dbf_values.h"
#include "core/dbf/dbf_vtab.h"
#include "core/dbf/record_access.h"
#include "core/dbf/sql_database.h"
#include "core/dbf/table_file.h"
#include "core/text/currency.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

namespace vatrix::dbf {

using detail::FieldValue;

// --- RecordLayout ------------------------------------------------------------------------------

namespace {

// Puts dashes into the eight stored bytes: "20240131" gives "2024-01-31". The bytes are not
// checked here, so the caller must already know that they are a date.
QString dateText(const unsigned char *p)
{
    const char buf[10] = {char(p[0]), char(p[1]), char(p[2]), char(p[3]), '-', char(p[4]), char(p[5]), '-', char(p[6]), char(p[7])};
    return QString::fromLatin1(buf, 10);
}

// Whether p[from..width) holds only what trimmedWidth cuts (blanks and NULs).
bool onlyPadding(const unsigned char *p, int from, int width)
{
    for (; from < width; ++from) {
        if (p[from] != ' ' && p[from] != 0)
            return false;
    }
    return true;
}

// The common numbers of a table, read without the general parser: blanks, an optional minus,
// at most 18 digits, then nothing but padding. false for anything else, which the general way
// reads.
bool plainInteger(const unsigned char *p, int width, qint64 *out)
{
    // On a false return *out is left untouched, so callers can go on to the next way of reading.
    // For example "  -42 " gives -42, while "12.0" stops at the point, fails the padding test and
    // is refused.
    int i = 0;
    while (i < width && p[i] == ' ')
        ++i;
    const bool negative = i < width && p[i] == '-';
    if (negative)
        ++i;
    const int first = i;
    qint64 v = 0;
    // The subtraction is unsigned, so a byte below '0' wraps to a huge value and one comparison
    // tests both bounds. Eighteen digits stay below 10^18 and cannot overflow qint64; a nineteenth
    // ends the loop and is then refused as not being padding.
    for (; i < width && unsigned(p[i]) - '0' <= 9 && i - first < 18; ++i)
        v = v * 10 + (p[i] - '0');
    if (i == first || !onlyPadding(p, i, width))
        return false;
    *out = negative ? -v : v;
    return true;
}

// Money of the same kind with at most four decimals (and at most 14 whole digits, so that the
// count of 1/10 000 fits): exactly what Currency::parse gives for it.
bool plainMoney(const unsigned char *p, int width, qint64 *raw)
{
    // The factor that brings a fraction to 1/10 000, indexed by its number of decimals. "12.5" has
    // whole 12, fraction 5 and one decimal: 12 * 10000 + 5 * 1000 = 125000.
    static constexpr qint64 kScaleOf[5] = {10000, 1000, 100, 10, 1};
    int i = 0;
    while (i < width && p[i] == ' ')
        ++i;
    const bool negative = i < width && p[i] == '-';
    if (negative)
        ++i;
    qint64 whole = 0;
    int digits = 0;
    // The bound lets a fifteenth digit through on purpose: the count then reaches 15 and the test
    // below refuses the field. The decimals work the same way with a fifth one.
    for (; i < width && unsigned(p[i]) - '0' <= 9 && digits <= 14; ++i, ++digits)
        whole = whole * 10 + (p[i] - '0');
    qint64 fraction = 0;
    int decimals = 0;
    if (i < width && p[i] == '.') {
        for (++i; i < width && unsigned(p[i]) - '0' <= 9 && decimals <= 4; ++i, ++decimals)
            fraction = fraction * 10 + (p[i] - '0');
    }
    // Digits on one side of the point are enough, so "5." and ".5" are read, but a lone "." or a
    // blank field is not. The limits must hold before the multiplication below: the largest value
    // let through is 10^18 - 1, which fits qint64.
    if (digits > 14 || decimals > 4 || (digits == 0 && decimals == 0) || !onlyPadding(p, i, width))
        return false;
    const qint64 v = whole * 10000 + fraction * kScaleOf[decimals];
    *raw = negative ? -v : v;
    return true;
}

// A field that ends within the record's first sixteen bytes, so that the sixteen bytes up to
// its end cannot be read in place: the record's start copied behind sixteen blanks.
struct NearStart {
    unsigned char bytes[32];
    NearStart(const unsigned char *record, int recordLength)
    {
        // The blanks also stand in for what lies past the end of a record shorter than sixteen
        // bytes.
        memset(bytes, ' ', sizeof bytes);
        if (recordLength >= 16)
            memcpy(bytes + 16, record, 16);  // a fixed size: no call
        else
            memcpy(bytes + 16, record, size_t(qMax(0, recordLength)));
    }
    NearStart(const NearStart &) = delete;
    // For a field that ends at 6, the sixteen bytes before the returned pointer are ten blanks and
    // then record bytes 0 to 5. The pointer leads into this object, which must outlive its use.
    const unsigned char *end(int fieldEnd) const { return bytes + 16 + fieldEnd; }
};

// Money from a REAL value, as Query::currency reads it: through its shortest decimal text.
Currency currencyOfDouble(double d)
{
    // Fixed notation writes out the whole exponent as zeros: a double can need over 300
    // characters, which is why the buffer is so large.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
    return Currency::parse(buf, size_t(res.ptr - buf)).value_or(Currency());
}

}  // namespace

// The gate of the general readers: a null record or a column out of range gives false and leaves
// *out alone. The record must hold the header's full record length, since only the pointer is
// checked here.
bool RecordLayout::decode(const unsigned char *record, int column, detail::FieldValue *out) const
{
    if (!record || column < 0 || column >= columnCount())
        return false;
    *out = detail::decodeField(*header_, *fields_[size_t(column)], record);
    return true;
}

// Must run before any read. fields_ points into *header_, so the two are replaced together, and a
// copied layout stays valid because it shares the same header.
void RecordLayout::setHeader(std::shared_ptr<const detail::Header> header, const std::vector<int> &columns,
                             const QStringList &names)
{
    header_ = std::move(header);
    columns_ = columns;
    names_ = names;
    fields_.clear();
    plain_.clear();
    const char16_t *unicode = header_->codePage ? header_->codePage->unicodeTable() : nullptr;
    for (int index : columns_) {
        const detail::Field &f = header_->fields[index];
        fields_.push_back(&f);
        Column c;
        c.offset = f.offset;
        c.width = f.width;
        c.decimals = f.decimals;
        // Reading sixteen bytes back from the field's end stays inside the record only when that
        // end is at 16 or later; NearStart serves the fields that end earlier.
        c.endLoad = f.offset + f.width >= 16;
        c.readable = header_->recordLength - f.offset;
        // Rounds the width up to a multiple of sixteen: 10 gives 16, 17 gives 32. A field of width
        // 20 at offset 11 in a record of 40 bytes has room 32 but only 29 readable bytes, so
        // wholeBlocks is false and the text reader must take the bounded path.
        c.room = (f.width + 15) / 16 * 16;
        c.end = f.offset + f.width;
        c.shortLoad = c.endLoad && f.width <= 16;
        c.wholeBlocks = c.readable >= c.room;
        // The quick kinds skip the NULL test and bounds checks, so a field that can be NULL or
        // that runs past the record stays General and goes through decodeField. So does a text
        // field when the code page has no table of characters.
        if (f.nullBit < 0 && f.offset + f.width <= header_->recordLength) {
            if (f.type == 'C' && unicode) {
                c.kind = Column::Text;
                c.unicode = unicode;
            } else if (f.type == 'N' || f.type == 'F') {
                c.kind = Column::Number;
                c.number = detail::numberShape(f.width, f.decimals);
            } else if (f.type == 'D') {
                c.kind = Column::Date;
            }
        }
        // Computed once here so that the inline integer() and currency() test a single flag per
        // value.
        c.numberInPlace = c.kind == Column::Number && c.number.usable && c.endLoad;
        plain_.push_back(c);
    }
    plainCount_ = int(plain_.size());
}

// When names differ only in case, the first one wins.
int RecordLayout::columnIndex(const QString &name) const
{
    for (int i = 0; i < names_.size(); ++i) {
        if (names_[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int RecordLayout::recordLength() const { return header_ ? header_->recordLength : 0; }

bool RecordLayout::isNull(const unsigned char *record, int column) const
{
    // A number in the usual shape reads at once (the check of a table asks of every field).
    qint64 raw = 0;
    if (const Column *c = numberColumn(record, column); c && detail::rightAlignedMoney(record + c->end, c->number, &raw))
        return false;
    FieldValue v;
    return !decode(record, column, &v) || v.kind == FieldValue::Null;
}

// Where integer() ends up when the field cannot be read in place or is not plain right-aligned
// digits. The ways are tried from the cheapest to the most general, and each leaves the value
// alone when it declines. Texts, dates and NULL give 0.
qint64 RecordLayout::generalInteger(const unsigned char *record, int column) const
{
    if (record && column >= 0 && column < columnCount()) {
        const Column &c = plain_[size_t(column)];
        // Only fields near the record's start come in here: with endLoad set, integer() has
        // already tried the same read in place.
        if (c.kind == Column::Number && c.decimals == 0 && !c.endLoad && c.number.usable) {
            const NearStart copy(record, header_->recordLength);
            quint64 digits = 0;
            bool negative = false;
            if (detail::rightAlignedDigits(copy.end(c.end), c.number, &digits, &negative))
                return negative ? -qint64(digits) : qint64(digits);
        }
        qint64 value = 0;
        if (c.kind == Column::Number && c.decimals == 0 && plainInteger(record + c.offset, c.width, &value))
            return value;
    }
    FieldValue v;
    if (!decode(record, column, &v))
        return 0;
    if (v.kind == FieldValue::Integer)
        return v.i;
    // Casting a double outside the range of qint64 is undefined, so large values are held at the
    // limits; 9.2e18 lies just under 2^63. Inside them the cast cuts towards zero: -2.7 gives -2.
    if (v.kind == FieldValue::Real)
        return v.d >= 9.2e18 ? std::numeric_limits<qint64>::max() : v.d <= -9.2e18 ? std::numeric_limits<qint64>::min() : qint64(v.d);
    return 0;
}

// The counterpart of generalInteger for currency(). The digits are tried before decodeField
// because a REAL would bring in binary rounding. What has no reading as money, such as a date or
// NULL, gives a default Currency.
Currency RecordLayout::generalCurrency(const unsigned char *record, int column) const
{
    if (!record || column < 0 || column >= columnCount())
        return {};
    const detail::Field &f = *fields_[size_t(column)];
    const Column &c = plain_[size_t(column)];
    qint64 raw = 0;
    if (c.kind == Column::Number && !c.endLoad && c.number.usable) {
        const NearStart copy(record, header_->recordLength);
        if (detail::rightAlignedMoney(copy.end(c.end), c.number, &raw))
            return Currency::fromRaw(raw);
    }
    if (c.kind == Column::Number) {
        // The digits themselves: exact, no double on the way, and no second parse. What is
        // not plain digits ("99,5", "1e3") takes the way SQL reads it below.
        const unsigned char *p = record + f.offset;
        if (plainMoney(p, f.width, &raw))
            return Currency::fromRaw(raw);
        // Reached for fields that plainMoney refuses, for instance because of more than four
        // decimals; Currency::parse then decides on the trimmed bytes.
        const int n = detail::trimmedWidth(p, f.width);
        if (auto c = Currency::parse(reinterpret_cast<const char *>(p), size_t(n)))
            return *c;
    }
    const FieldValue v = detail::decodeField(*header_, f, record);
    switch (v.kind) {
    case FieldValue::Integer:
        return Currency::fromLeiChecked(v.i).value_or(Currency());  // as Query::currency
    case FieldValue::Real:
        return currencyOfDouble(v.d);
    case FieldValue::Text:
        return Currency::parse(text(record, column)).value_or(Currency());
    default:
        return {};
    }
}

qint64 RecordLayout::generalDayNumber(const unsigned char *record, int column) const
{
    FieldValue v;
    if (!decode(record, column, &v))
        return 0;
    // A date with a time already carries its day number in v.i; the time of day in v.ms is
    // dropped.
    if (v.kind == FieldValue::DateTime)
        return v.i;
    if (v.kind != FieldValue::Date)
        return 0;
    return detail::julianDayOfDigits(v.bytes);
}

QDate RecordLayout::date(const unsigned char *record, int column) const
{
    const qint64 day = dayNumber(record, column);
    // dayNumber() uses 0 for "no date", so that becomes a null QDate instead of being converted as
    // a real Julian day.
    return day > 0 ? QDate::fromJulianDay(day) : QDate();
}

QString RecordLayout::text(const unsigned char *record, int column) const
{
    FieldValue v;
    if (!decode(record, column, &v))
        return {};
    switch (v.kind) {
    case FieldValue::Null:
        return {};
    case FieldValue::Integer:
        return QString::number(v.i);
    case FieldValue::Real: {
        char buf[64];
        // The "!" keeps a digit after the point, so 5.0 becomes "5.0" and not "5".
        sqlite3_snprintf(sizeof buf, buf, "%!.15g", v.d);  // as SQLite turns a REAL into text
        return QString::fromLatin1(buf);
    }
    case FieldValue::Text:
        // An empty field gives an empty string that is not null, which lets callers tell it from
        // the null string returned for NULL.
        return v.size == 0 ? QString(QLatin1String("")) : header_->codePage->decode(QByteArrayView(v.bytes, v.size));
    case FieldValue::Date:
        return dateText(v.bytes);
    case FieldValue::DateTime: {
        char buf[32];
        // dateTimeText fills buf and returns the length while the arguments are evaluated, so the
        // characters are there before fromLatin1 reads them.
        return QString::fromLatin1(buf, detail::dateTimeText(v.i, v.ms, buf));
    }
    }
    return {};
}

// Unlike the inline reader, which may leave spare room in the buffer, this one returns a view of
// the whole buffer, so the buffer must hold exactly the text.
QStringView RecordLayout::generalText(const unsigned char *record, int column, QString &buffer) const
{
    FieldValue v;
    if (decode(record, column, &v) && v.kind == FieldValue::Text)
        header_->codePage->decodeInto(v.bytes, size_t(v.size), buffer);
    else
        buffer = text(record, column);
    return buffer;
}

QVariant RecordLayout::value(const unsigned char *record, int column) const
{
    FieldValue v;
    if (!decode(record, column, &v))
        return {};
    switch (v.kind) {
    case FieldValue::Null:
        return {};
    case FieldValue::Integer:
        return QVariant(v.i);
    case FieldValue::Real:
        return QVariant(v.d);
    // Texts and both kinds of dates leave as strings, in the form text() gives them.
    default:
        return QVariant(text(record, column));
    }
}

// --- RecordCursor ------------------------------------------------------------------------------

namespace {
size_t orderedReadMemory = 32u << 20;
}

void detail::setOrderedReadMemory(size_t bytes)
{
    orderedReadMemory = bytes;
}

struct RecordCursor::Private {
    std::shared_ptr<detail::TableFile> table;
    std::vector<detail::Filter> filters;
    bool matchesNothing = false;
    std::vector<detail::OrderTerm> order;
    const detail::Field *inField = nullptr;  // whereIn: the field and its values, sorted, distinct
    std::vector<qint64> inValues;

    bool started = false;
    bool primed = false;  // started before the first next()
    qint64 fileCount = 0;
    qint64 count = 0;  // fileCount + the records appended by the transaction under way
    std::unique_ptr<detail::BlockReader> reader;

    // The rows to visit: all in file order (candidates unused), or these.
    bool useCandidates = false;
    std::vector<qint64> candidates;
    // Runs parallel to candidates after an ordered start() and is empty otherwise; next() relies
    // on that to tell the two apart.
    std::vector<qint64> arenaOffsets;  // ordered rows: where each record is kept, -1 when not
    std::vector<unsigned char> arena;
    // The index into candidates; row below is the zero-based record number used when the file is
    // scanned instead.
    size_t position = 0;
    qint64 row = 0;

    bool inValuesHold(const unsigned char *rec) const
    {
        const FieldValue v = detail::decodeField(table->header(), *inField, rec);
        qint64 n = 0;
        if (v.kind == FieldValue::Integer)
            n = v.i;
        else if (v.kind == FieldValue::Real && v.d == double(qint64(v.d)))
            n = qint64(v.d);
        else
            return false;
        return std::binary_search(inValues.begin(), inValues.end(), n);
    }

    bool rowMatches(const unsigned char *rec) const
    {
        if (rec[0] == detail::kDeletedFlag)
            return false;
        if (inField && !inValuesHold(rec))
            return false;
        for (const detail::Filter &f : filters) {
            if (f.field->nullBit >= 0 && detail::decodeField(table->header(), *f.field, rec).kind == FieldValue::Null)
                return false;
            if (!detail::matches(f, rec))
                return false;
        }
        return true;
    }

    // Needs the reader, so it may be called only once start() has created it.
    [[noreturn]] void fail() const { throw DbError(reader->error()); }
};

RecordCursor::RecordCursor(Database &db, const QString &table) : d(std::make_unique<Private>())
{
    d->table = db.attachedTable(table);
    if (!d->table)
        throw DbError(QStringLiteral("tabela %1 nu este atasata").arg(table));
    // The layout is a copy: a list that keeps it must not keep the file (and its use lock).
    layout_.setHeader(std::make_shared<const detail::Header>(d->table->header()), d->table->columns(), d->table->columnNames());
}

RecordCursor::~RecordCursor()
{
    // The capacity is zero unless an ordered read took the arena or takeRecords() swapped in the
    // caller's old buffer. Whatever memory is held goes back to the table for reuse.
    if (d->arena.capacity())
        d->table->giveBackArena(std::move(d->arena));
}

// The common entry check of the conditions and of orderBy(). The rows are chosen once in start(),
// so a term added later would be ignored; it throws instead. The result counts the layout's
// columns, and callers map it through columns_ to reach the header's field.
int RecordCursor::columnOf(const QString &name) const
{
    const int column = layout_.columnIndex(name);
    if (column < 0)
        throw DbError(detail::fileError(d->table->path(), QStringLiteral("campul %1 nu exista").arg(name)));
    if (d->started)
        throw DbError(detail::fileError(d->table->path(), QStringLiteral("conditie adaugata dupa citire")));
    return column;
}

void RecordCursor::whereEquals(const QString &column, const QVariant &value)
{
    const detail::Header &h = d->table->header();
    const detail::Field &field = h.fields[layout_.columns_[size_t(columnOf(column))]];
    detail::Filter f;
    f.op = detail::kOpEq;
    f.field = &field;
    f.kind = detail::filterKindOf(field);
    // The column has been checked by now, so an unknown name throws even when the value is NULL.
    if (value.isNull() || !value.isValid()) {
        d->matchesNothing = true;  // nothing equals NULL
        return;
    }
    // A QString also reports that it converts to qint64, so texts must be excluded by type or they
    // would miss the parsing below.
    const bool numeric = value.typeId() != QMetaType::QString && value.typeId() != QMetaType::QDate && value.canConvert<qint64>();
    switch (f.kind) {
    case detail::Filter::Text: {
        // An integer is compared as its decimal text, 7 as "7"; a double or a date is refused.
        const QString text = value.typeId() == QMetaType::Double ? QString() : value.toString();
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::QDate)
            throw DbError(detail::fileError(d->table->path(), QStringLiteral("campul %1 nu se compara cu un numar").arg(column)));
        f.key = h.codePage->encode(text);
        // No field holds a text that ends in a blank or does not fit, nor one that the code
        // page cannot spell.
        if (text.endsWith(u' ') || f.key.size() > field.width || h.codePage->decode(f.key) != text)
            d->matchesNothing = true;
        break;
    }
    case detail::Filter::Date: {
        const QByteArray digits = value.typeId() == QMetaType::QDate ? detail::dateBytesOf(value.toDate().toString(Qt::ISODate))
                                                                     : value.toString().toLatin1();
        QByteArray key = digits;
        if (value.typeId() != QMetaType::QDate) {
            // The text SQL compares: "YYYY-MM-DD".
            if (digits.size() != 10 || digits[4] != '-' || digits[7] != '-')
                throw DbError(detail::fileError(d->table->path(), QStringLiteral("data %1 nu este de forma AAAA-LL-ZZ").arg(value.toString())));
            // Drops the dashes to get the form stored in the file: "2024-01-31" becomes
            // "20240131".
            key = digits.left(4) + digits.mid(5, 2) + digits.mid(8, 2);
        }
        // A key that is not eight date digits cannot equal a stored date, so it empties the result
        // instead of raising an error.
        if (key.size() != 8 || !detail::isDateDigits(reinterpret_cast<const unsigned char *>(key.constData())))
            d->matchesNothing = true;
        f.key = key;
        break;
    }
    default:
        if (!(field.type == 'N' || field.type == 'F'))
            throw DbError(detail::fileError(d->table->path(), QStringLiteral("campul %1 nu poate fi filtrat").arg(column)));
        if (value.typeId() == QMetaType::Double) {
            f.number.kind = detail::Number::Real;
            f.number.d = value.toDouble();
        } else if (numeric) {
            // Integers stay integers: past 2^53 a double could no longer tell neighbouring values
            // apart.
            f.number.kind = detail::Number::Integer;
            f.number.i = value.toLongLong();
        } else {
            // A text that reads as a number compares as that number (the column's affinity).
            const QByteArray t = value.toString().trimmed().toLatin1();
            f.number = detail::parseNumber(reinterpret_cast<const unsigned char *>(t.constData()), int(t.size()), 1);
            if (f.number.kind == detail::Number::Null)
                d->matchesNothing = true;
        }
        break;
    }
    d->filters.push_back(f);
}

void RecordCursor::whereIn(const QString &column, std::vector<qint64> values)
{
    const detail::Field &field = d->table->header().fields[layout_.columns_[size_t(columnOf(column))]];
    if (!(field.type == 'N' || field.type == 'F') || d->inField)
        throw DbError(detail::fileError(d->table->path(), QStringLiteral("campul %1 nu poate fi filtrat").arg(column)));
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    d->inField = &field;
    d->inValues = std::move(values);
    if (d->inValues.empty())
        d->matchesNothing = true;
}

// Works on C fields only. A prefix is never looked up in the key index, so on its own it means a
// scan of the file.
void RecordCursor::whereStartsWith(const QString &column, const QString &prefix)
{
    const detail::Header &h = d->table->header();
    const detail::Field &field = h.fields[layout_.columns_[size_t(columnOf(column))]];
    if (field.type != 'C')
        throw DbError(detail::fileError(d->table->path(), QStringLiteral("campul %1 nu este text").arg(column)));
    detail::Filter f;
    f.kind = detail::Filter::TextPrefix;
    f.field = &field;
    f.key = h.codePage->encode(prefix);
    // A prefix that does not survive the trip through the code page contains a character no field
    // can hold.
    if (h.codePage->decode(f.key) != prefix)
        d->matchesNothing = true;
    d->filters.push_back(f);
}

// The first call gives the main order and later calls break its ties. Fields that can be NULL are
// refused, as are D fields that are not eight bytes wide.
void RecordCursor::orderBy(const QString &column, bool descending)
{
    const detail::Field &field = d->table->header().fields[layout_.columns_[size_t(columnOf(column))]];
    if (!(field.type == 'C' || field.type == 'N' || field.type == 'F' || (field.type == 'D' && field.width == 8)) || field.nullBit >= 0)
        throw DbError(detail::fileError(d->table->path(), QStringLiteral("campul %1 nu poate fi ordonat").arg(column)));
    d->order.push_back({&field, descending, field.type == 'C'});
}

bool RecordCursor::start()
{
    d->started = true;
    detail::TableFile &t = *d->table;
    if (t.inTransaction()) {
        d->fileCount = t.baseCount();
        d->count = d->fileCount + t.pendingAppends();
    } else {
        QString error;
        d->fileCount = t.currentRecordCount(&error);
        if (d->fileCount < 0)
            throw DbError(error);
        d->count = d->fileCount;
    }
    d->reader = std::make_unique<detail::BlockReader>(t, d->fileCount);
    if (d->matchesNothing) {
        d->useCandidates = true;
        return true;
    }
    // An equality goes first: its rows come from the field's key index.
    auto eq = std::find_if(d->filters.begin(), d->filters.end(), [](const detail::Filter &f) {
        return f.op == detail::kOpEq && f.kind != detail::Filter::TextPrefix && f.field->nullBit < 0;
    });
    if (eq != d->filters.end()) {
        std::rotate(d->filters.begin(), eq, eq + 1);
        if (detail::TableFile::FieldCache *cache = detail::currentFieldCache(t, *d->reader, *d->filters.front().field)) {
            const std::span<const quint32> rows = detail::rowsWithKey(*cache, d->filters.front());
            d->candidates.assign(rows.begin(), rows.end());
            detail::addPendingRows(t, d->candidates);
            d->useCandidates = true;
        } else if (!d->reader->error().isEmpty()) {
            d->fail();
        }
    } else if (d->inField && d->inField->nullBit < 0) {
        // The rows of each value from the key index, then read in file order: one pass over
        // the few blocks that hold them.
        if (detail::TableFile::FieldCache *cache = detail::currentFieldCache(t, *d->reader, *d->inField)) {
            detail::Filter f;
            f.op = detail::kOpEq;
            f.field = d->inField;
            f.kind = detail::filterKindOf(*d->inField);
            f.number.kind = detail::Number::Integer;
            for (const qint64 value : d->inValues) {
                f.number.i = value;
                const std::span<const quint32> rows = detail::rowsWithKey(*cache, f);
                d->candidates.insert(d->candidates.end(), rows.begin(), rows.end());
            }
            std::sort(d->candidates.begin(), d->candidates.end());
            detail::addPendingRows(t, d->candidates);
            d->useCandidates = true;
        } else if (!d->reader->error().isEmpty()) {
            d->fail();
        }
    }
    if (d->order.empty())
        return true;

    // Ordered: the matching rows with their sort keys, their records kept while they fit.
    const detail::Header &h = t.header();
    const qint64 recLen = h.recordLength;
    const size_t kArenaLimit = keepAll_ ? std::numeric_limits<size_t>::max() : qMin(orderedReadMemory, keepAtMost_);
    d->arena = t.takeArena();
    d->arena.clear();
    std::vector<qint64> rows, offsets;
    std::vector<detail::SortKey> keys;
    const qint64 total = d->useCandidates ? qint64(d->candidates.size()) : d->count;
    // Grown by doubling, the arena would be copied and its fresh pages touched twice (and the
    // sort keys moved).
    // (beyond the usual bound, a read that keeps every record grows as it finds them: a search
    // within a large month keeps few)
    d->arena.reserve(size_t(qMin<qint64>(total, qint64(qMin(kArenaLimit, orderedReadMemory)) / recLen) * recLen));
    detail::prepareForWriting(d->arena.data(), d->arena.capacity());
    rows.reserve(size_t(total));
    offsets.reserve(size_t(total));
    keys.reserve(size_t(total) * d->order.size());
    for (qint64 k = 0; k < total; ++k) {
        const qint64 i = d->useCandidates ? d->candidates[size_t(k)] : k;
        const unsigned char *rec = d->useCandidates
            ? d->reader->fetch(i, false, d->reader->holds(i) ? i : detail::spanEnd(d->candidates, size_t(k), int(recLen)))
            : d->reader->fetch(i, true);
        if (!rec) {
            if (!d->reader->error().isEmpty())
                d->fail();
            break;
        }
        if (!d->rowMatches(rec))
            continue;
        rows.push_back(i);
        if (d->arena.size() + size_t(recLen) <= kArenaLimit) {
            offsets.push_back(qint64(d->arena.size()));
            d->arena.insert(d->arena.end(), rec, rec + recLen);
        } else {
            offsets.push_back(-1);
        }
        for (const auto &term : d->order)
            keys.push_back(detail::sortKeyOf(h, *term.field, rec));
    }
    const std::vector<size_t> perm = detail::sortPermutation(keys, d->order);
    d->candidates.resize(perm.size());
    d->arenaOffsets.resize(perm.size());
    for (size_t k = 0; k < perm.size(); ++k) {
        d->candidates[k] = rows[perm[k]];
        d->arenaOffsets[k] = offsets[perm[k]];
    }
    d->useCandidates = true;
    return true;
}

// An upper bound, since deleted and filtered rows may be counted: a plain scan of 1000 records
// with ten matches gives 1000. Once reading has started, a call changes nothing in the cursor's
// position.
qint64 RecordCursor::rowsAtMost()
{
    if (!d->started) {
        start();
        d->position = 0;
        d->row = 0;
        // Tells the first next() not to step, or the first row would be lost.
        d->primed = true;
    }
    return d->matchesNothing ? 0 : d->useCandidates ? qint64(d->candidates.size()) : d->count;
}

bool RecordCursor::takeRecords(std::vector<unsigned char> *out)
{
    if (!d->started)
        rowsAtMost();
    if (d->primed && d->matchesNothing) {
        out->clear();
        d->primed = false;
        return true;
    }
    // Refuses once next() has been called, and for reads without an order, which keep no records.
    if (!d->primed || d->order.empty() || d->arenaOffsets.size() != d->candidates.size())
        return false;
    const size_t n = d->candidates.size();
    const size_t recLen = size_t(d->table->header().recordLength);
    // If even one record did not fit the arena, nothing is moved and the caller has to step
    // through the rows.
    if (d->arena.size() != n * recLen
        || std::any_of(d->arenaOffsets.begin(), d->arenaOffsets.end(), [](qint64 o) { return o < 0; }))
        return false;
    // The kept records into the cursor's order in place, cycle by cycle: row k takes the record
    // kept at arenaOffsets[k]; each offset is a distinct record slot of the arena.
    std::vector<unsigned char> held(recLen);
    std::vector<bool> placed(n, false);
    unsigned char *base = d->arena.data();
    for (size_t k = 0; k < n; ++k) {
        if (placed[k])
            continue;
        // The first slot of a cycle is overwritten straight away, so its record waits in held
        // until the cycle closes. With source slots {2, 0, 1}: slot 0 takes record 2, slot 2 takes
        // record 1, and slot 1 takes the held record 0. Each slot is written once, and one spare
        // record is the only copy needed.
        memcpy(held.data(), base + k * recLen, recLen);
        size_t j = k;
        for (;;) {
            placed[j] = true;
            const size_t from = size_t(d->arenaOffsets[j]) / recLen;
            if (from == k) {
                memcpy(base + j * recLen, held.data(), recLen);
                break;
            }
            memcpy(base + j * recLen, base + from * recLen, recLen);
            j = from;
        }
    }
    out->clear();
    out->swap(d->arena);
    // Past the last candidate, so a following next() returns false and never reaches for the arena
    // that was given away.
    d->position = n;
    d->primed = false;
    d->arenaOffsets.clear();
    return true;
}

bool RecordCursor::next()
{
    if (!d->started) {
        start();
        d->position = 0;
        d->row = 0;
    } else if (d->primed) {
        d->primed = false;  // started by rowsAtMost(): stay on the first row
    } else if (d->useCandidates) {
        ++d->position;
    } else {
        ++d->row;
    }
    record_ = nullptr;
    const int recLen = d->table->header().recordLength;
    if (d->useCandidates) {
        if (d->matchesNothing)
            return false;
        for (; d->position < d->candidates.size(); ++d->position) {
            const qint64 i = d->candidates[d->position];
            const bool kept = d->position < d->arenaOffsets.size() && d->arenaOffsets[d->position] >= 0;
            const unsigned char *rec = kept ? d->arena.data() + d->arenaOffsets[d->position]
                                            : d->reader->fetch(i, false, d->reader->holds(i) ? i : detail::spanEnd(d->candidates, d->position, recLen));
            if (!rec) {
                if (!d->reader->error().isEmpty())
                    d->fail();
                return false;
            }
            if (kept || d->rowMatches(rec)) {
                record_ = rec;
                rowid_ = i + 1;
                return true;
            }
        }
        return false;
    }
    for (; d->row < d->count; ++d->row) {
        const unsigned char *rec = d->reader->fetch(d->row, true);
        if (!rec) {
            if (!d->reader->error().isEmpty())
                d->fail();
            return false;
        }
        if (d->rowMatches(rec)) {
            record_ = rec;
            rowid_ = d->row + 1;
            return true;
        }
    }
    return false;
}

}  // namespace vatrix::dbf
