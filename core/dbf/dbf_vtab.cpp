#include "core/dbf/dbf_vtab.h"

#include "core/dbf/codepages.h"
#include "core/dbf/dbf_values.h"
#include "core/dbf/record_access.h"
#include "core/dbf/table_file.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vatrix::dbf::detail {
namespace {

struct VTab {
    sqlite3_vtab base{};
    std::shared_ptr<TableFile> table;
    QByteArray record;  // xUpdate's copy of the record it changes, kept for the next one
};

int setError(sqlite3_vtab *vtab, const QString &message)
{
    sqlite3_free(vtab->zErrMsg);
    vtab->zErrMsg = sqlite3_mprintf("%s", message.toUtf8().constData());
    return SQLITE_ERROR;
}

struct Cursor {
    sqlite3_vtab_cursor base{};
    std::shared_ptr<TableFile> table;
    qint64 fileCount = 0;   // records of the file when the cursor opened
    qint64 count = 0;       // fileCount + records appended by this connection's statement
    qint64 row = 0;
    qint64 end = 0;
    const unsigned char *record = nullptr;
    bool eof = true;

    std::unique_ptr<BlockReader> reader;

    std::vector<Filter> filters;

    // Equality lookups repeated on one cursor (inner side of a join) go through a hash of
    // the field's values, built once per cursor (one statement: the table does not change).
    std::string lastIdxStr;
    int sameFilterCalls = 0;
    bool indexBuilt = false;
    std::unordered_map<std::string, std::vector<qint64>> index;
    const std::vector<qint64> *candidates = nullptr;
    size_t candidatePos = 0;
    std::vector<qint64> cachedMatches;  // rows whose cached field bytes pass the first filter

    // ORDER BY done here: the matching rows sorted, their records kept in `arena` while it
    // stays small (beyond that they are read again by record number).
    std::vector<OrderTerm> order;
    bool distinctOnly = false;  // DISTINCT over the order terms: one row per value is enough
    std::vector<qint64> sortedRows;
    std::vector<qint64> sortedOffsets;
    std::vector<unsigned char> arena;

    std::string scratch;
    QString error;
};

constexpr size_t kArenaLimit = 32u << 20;

// The record `i` (see BlockReader::fetch); a read error is kept in c->error.
const unsigned char *fetch(Cursor *c, qint64 i, bool sequential, qint64 lastNeeded = -1)
{
    const unsigned char *rec = c->reader->fetch(i, sequential, lastNeeded);
    if (!rec && !c->reader->error().isEmpty())
        c->error = c->reader->error();
    return rec;
}

// A lookup by row number (the WHERE rowid=? of an UPDATE or DELETE) reads that one record, not
// a block. Under a change it is read once for the change: the same bytes are the base of the
// new image and the journal's before-image.
const unsigned char *lookUp(Cursor *c, qint64 i)
{
    if (!c->table->inTransaction())
        return fetch(c, i, false);
    const unsigned char *rec = c->table->recordForChange(i, &c->error);
    return rec;
}

bool rowMatches(Cursor *c, const unsigned char *rec)
{
    if (rec[0] == kDeletedFlag)
        return false;
    for (const Filter &f : c->filters) {
        if (!matches(f, rec))
            return false;
    }
    return true;
}

// Worked out only when the record is not in the block at hand: for a month's rows one after
// another, a look ahead at every row would cost more than the reading.
qint64 spanEnd(const Cursor *c, size_t from)
{
    const qint64 i = qint64((*c->candidates)[from]);
    return c->reader->holds(i) ? i : detail::spanEnd(*c->candidates, from, c->table->header().recordLength);
}

// Moves to the first visible row at or after the current position.
int settle(Cursor *c)
{
    if (c->candidates) {
        while (c->candidatePos < c->candidates->size()) {
            const qint64 i = (*c->candidates)[c->candidatePos];
            const bool inArena = c->candidates == &c->sortedRows && c->sortedOffsets[c->candidatePos] >= 0;
            const unsigned char *rec = inArena ? c->arena.data() + c->sortedOffsets[c->candidatePos]
                                               : fetch(c, i, false, spanEnd(c, c->candidatePos));
            if (!rec)
                break;
            if (rowMatches(c, rec)) {
                c->row = i;
                c->record = rec;
                c->eof = false;
                return SQLITE_OK;
            }
            ++c->candidatePos;
        }
        c->eof = true;
        return c->error.isEmpty() ? SQLITE_OK : SQLITE_IOERR;
    }
    while (c->row < c->end) {
        const unsigned char *rec = c->end - c->row == 1 ? lookUp(c, c->row) : fetch(c, c->row, true);
        if (!rec)
            break;
        if (rowMatches(c, rec)) {
            c->record = rec;
            c->eof = false;
            return SQLITE_OK;
        }
        ++c->row;
    }
    c->eof = true;
    return c->error.isEmpty() ? SQLITE_OK : SQLITE_IOERR;
}

int xConnect(sqlite3 *db, void *aux, int argc, const char *const *argv, sqlite3_vtab **out, char **err)
{
    auto *registry = static_cast<TableRegistry *>(aux);
    const int id = argc > 3 ? atoi(argv[3]) : -1;
    auto it = registry->tables.find(id);
    if (it == registry->tables.end()) {
        *err = sqlite3_mprintf("tabela %s nu este atasata", argc > 2 ? argv[2] : "?");
        return SQLITE_ERROR;
    }
    const TableFile &t = *it->second;
    QString schema = QStringLiteral("CREATE TABLE x(");
    for (size_t i = 0; i < t.columns().size(); ++i) {
        const Field &f = t.header().fields[t.columns()[i]];
        QString type;
        switch (f.type) {
        case 'C': case 'V': case 'D': case 'T': case '@': type = QStringLiteral("TEXT"); break;
        case 'N': case 'F': type = f.decimals > 0 ? QStringLiteral("REAL") : QStringLiteral("INTEGER"); break;
        case 'L': case 'I': case '+': type = QStringLiteral("INTEGER"); break;
        case 'O': case 'Y': type = QStringLiteral("REAL"); break;
        case 'B': type = t.header().flavor == Flavor::FoxPro ? QStringLiteral("REAL") : QString(); break;
        default: break;
        }
        QString name = t.columnNames()[qsizetype(i)];
        name.replace(u'"', QStringLiteral("\"\""));
        schema += QStringLiteral("%1\"%2\" %3").arg(i ? QStringLiteral(", ") : QString(), name, type);
    }
    schema += u')';
    const int rc = sqlite3_declare_vtab(db, schema.toUtf8().constData());
    if (rc != SQLITE_OK) {
        *err = sqlite3_mprintf("%s", sqlite3_errmsg(db));
        return rc;
    }
    auto *v = new VTab;
    v->table = it->second;
    *out = &v->base;
    return SQLITE_OK;
}

int xDisconnect(sqlite3_vtab *vtab)
{
    delete reinterpret_cast<VTab *>(vtab);
    return SQLITE_OK;
}

bool filterable(const Header &h, const Field &f, int op)
{
    switch (f.type) {
    case 'C':
        return op == SQLITE_INDEX_CONSTRAINT_EQ && h.codePage != &utf8() && f.nullBit < 0;
    case 'N': case 'F': case 'D':
        return f.nullBit < 0 && (op == SQLITE_INDEX_CONSTRAINT_EQ || op == SQLITE_INDEX_CONSTRAINT_GT || op == SQLITE_INDEX_CONSTRAINT_GE
                                 || op == SQLITE_INDEX_CONSTRAINT_LT || op == SQLITE_INDEX_CONSTRAINT_LE);
    default:
        return false;
    }
}

int xBestIndex(sqlite3_vtab *vtab, sqlite3_index_info *info)
{
    TableFile &t = *reinterpret_cast<VTab *>(vtab)->table;
    // The records the file holds now (a table attached empty and filled since would look like
    // one of a single record, and every plan would cost the same).
    const qint64 size = t.file().size();
    const double rows = qMax<double>(1, size > t.header().headerLength
                                            ? double((size - t.header().headerLength) / qMax(1, t.header().recordLength))
                                            : double(t.header().recordCount));
    std::string idx;
    int argv = 0;
    bool rowidEq = false, fieldEq = false, range = false;
    int equalities = 0;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto &c = info->aConstraint[i];
        if (!c.usable)
            continue;
        if (c.iColumn < 0) {
            if (c.op != SQLITE_INDEX_CONSTRAINT_EQ)
                continue;
            rowidEq = true;
        } else {
            const Field &f = t.header().fields[t.columns()[size_t(c.iColumn)]];
            if (!filterable(t.header(), f, c.op))
                continue;
            (c.op == SQLITE_INDEX_CONSTRAINT_EQ ? fieldEq : range) = true;
            equalities += c.op == SQLITE_INDEX_CONSTRAINT_EQ;
        }
        info->aConstraintUsage[i].argvIndex = ++argv;
        info->aConstraintUsage[i].omit = 0;
        idx += std::to_string(c.iColumn) + ":" + std::to_string(c.op) + ";";
    }
    // ORDER BY on fields the module can sort: done in xFilter, without SQLite's sorter.
    // Only the rows of a filter are sorted here (the month's list). A whole table is left to
    // SQLite: its sorter spills to disk, and MIN()/MAX() arrive here as an ORDER BY of which
    // SQLite reads one row. DISTINCT and GROUP BY are left to SQLite too, whose hash of the few
    // distinct values beats sorting every row.
    // A DISTINCT over whole columns (the editor's suggestion lists) is the exception: rows are
    // dropped here on the raw bytes of the distinct columns as the file is read, so that SQLite
    // sorts and compares only the few distinct values. That is only right when nothing else of
    // the row decides: every column the statement uses is a distinct column or one of the
    // filters done here.
    const int distinctMode = sqlite3_vtab_distinct(info);
    auto sortable = [&](int column) {
        if (column < 0)
            return false;
        const Field &f = t.header().fields[t.columns()[size_t(column)]];
        return f.nullBit < 0 && (f.type == 'C' || f.type == 'N' || f.type == 'F' || (f.type == 'D' && f.width == 8));
    };
    bool dedupe = info->nOrderBy > 0 && !rowidEq && distinctMode >= 2;
    if (dedupe) {
        sqlite3_uint64 decided = 0;
        for (int i = 0; i < info->nOrderBy && dedupe; ++i) {
            const int column = info->aOrderBy[i].iColumn;
            dedupe = sortable(column) && column < 63;
            if (dedupe)
                decided |= sqlite3_uint64(1) << column;
        }
        sqlite3_uint64 filtered = 0;
        for (int i = 0; i < info->nConstraint && dedupe; ++i) {
            const auto &c = info->aConstraint[i];
            if (c.iColumn < 0 || c.iColumn >= 63)
                continue;
            if (info->aConstraintUsage[i].argvIndex > 0)
                filtered |= sqlite3_uint64(1) << c.iColumn;
        }
        dedupe = dedupe && (info->colUsed & ~(decided | filtered)) == 0;
    }
    bool orderable = dedupe || (info->nOrderBy > 0 && !rowidEq && (fieldEq || range) && distinctMode == 0);
    for (int i = 0; i < info->nOrderBy && orderable; ++i)
        orderable = sortable(info->aOrderBy[i].iColumn);
    if (orderable) {
        idx += dedupe ? "|D" : "|";
        for (int i = 0; i < info->nOrderBy; ++i)
            idx += std::to_string(info->aOrderBy[i].iColumn) + ":" + (info->aOrderBy[i].desc ? "1" : "0") + ";";
        info->orderByConsumed = 1;
    }
    if (rowidEq) {
        info->estimatedCost = 1;
        info->estimatedRows = 1;
        info->idxFlags = SQLITE_INDEX_SCAN_UNIQUE;
    } else if (fieldEq) {
        // Each equality narrows the rows further (the month, then the application of a join):
        // a plan that uses more of them costs less. With one cost for any number of them SQLite
        // took the plan with the fewest (the one that needs no other table first) and ran a
        // join of members and applications as one pass over the month's applications per
        // member.
        info->estimatedCost = rows / 10 / (equalities * equalities);
        info->estimatedRows = qMax<sqlite3_int64>(1, sqlite3_int64(rows / std::pow(50.0, equalities)));
    } else if (range) {
        info->estimatedCost = rows / 2;
        info->estimatedRows = qMax<sqlite3_int64>(1, sqlite3_int64(rows / 3));
    } else {
        info->estimatedCost = rows;
        info->estimatedRows = sqlite3_int64(rows);
    }
    info->idxNum = argv;
    info->idxStr = sqlite3_mprintf("%s", idx.c_str());
    info->needToFreeIdxStr = 1;
    return SQLITE_OK;
}

int xOpen(sqlite3_vtab *vtab, sqlite3_vtab_cursor **out)
{
    auto *v = reinterpret_cast<VTab *>(vtab);
    auto c = std::make_unique<Cursor>();
    c->table = v->table;
    TableFile &t = *c->table;
    if (t.inTransaction()) {
        c->fileCount = t.baseCount();
        c->count = c->fileCount + t.pendingAppends();
    } else {
        QString error;
        c->fileCount = t.currentRecordCount(&error);
        if (c->fileCount < 0)
            return setError(vtab, error);
        c->count = c->fileCount;
    }
    c->reader = std::make_unique<BlockReader>(t, c->fileCount);
    *out = &c.release()->base;
    return SQLITE_OK;
}

int xClose(sqlite3_vtab_cursor *cur)
{
    auto *c = reinterpret_cast<Cursor *>(cur);
    c->table->giveBackArena(std::move(c->arena));
    delete c;
    return SQLITE_OK;
}

// A filtered scan of the whole table goes through the cached bytes of the filter's field when
// the file has not changed in place since they were read; only the rows that pass are read.
// An equality (the month key, the application of the members) looks its rows up in the key
// index kept with those bytes. false only on a read error.
bool useFieldCache(Cursor *c)
{
    if (c->filters.empty() || c->row != 0 || c->end != c->count)
        return true;
    const Filter &f = c->filters.front();
    TableFile::FieldCache *cache = currentFieldCache(*c->table, *c->reader, *f.field);
    if (!cache) {
        if (!c->reader->error().isEmpty()) {
            c->error = c->reader->error();
            return false;
        }
        return true;
    }
    c->cachedMatches.clear();
    if (f.op == kOpEq) {
        const std::span<const quint32> rows = rowsWithKey(*cache, f);
        c->cachedMatches.assign(rows.begin(), rows.end());
    } else {
        // Records under one key compare alike: one sample of each key decides for all.
        c->cachedMatches = cache->index.rowsWhere([&](const unsigned char *sample) { return matchesField(f, sample); });
    }
    addPendingRows(*c->table, c->cachedMatches);
    c->candidates = &c->cachedMatches;
    c->candidatePos = 0;
    return true;
}

// Collects the matching rows with their sort keys, sorts them and points the cursor at them.
bool sortRows(Cursor *c)
{
    const Header &h = c->table->header();
    const qint64 recLen = h.recordLength;
    std::vector<qint64> rows, offsets;
    std::vector<SortKey> keys;
    if (c->arena.capacity() == 0)
        c->arena = c->table->takeArena();
    c->arena.clear();
    std::unordered_set<std::string> seen;  // raw bytes of the distinct values met so far
    std::string distinctKey;
    const std::vector<qint64> *only = c->candidates;  // rows the field cache picked
    const qint64 total = only ? qint64(only->size()) : c->end - c->row;
    if (only) {
        c->arena.reserve(size_t(qMin<qint64>(total, qint64(kArenaLimit) / recLen) * recLen));
        prepareForWriting(c->arena.data(), c->arena.capacity());
    }
    for (qint64 k = 0; k < total; ++k) {
        const qint64 i = only ? (*only)[size_t(k)] : c->row + k;
        const unsigned char *rec = only ? fetch(c, i, false, c->reader->holds(i) ? i : detail::spanEnd(*only, size_t(k), int(recLen))) : fetch(c, i, true);
        if (!rec)
            return c->error.isEmpty();
        if (!rowMatches(c, rec))
            continue;
        if (c->distinctOnly) {
            distinctKey.clear();
            for (const auto &term : c->order)
                distinctKey.append(reinterpret_cast<const char *>(rec + term.field->offset), size_t(term.field->width));
            if (!seen.insert(distinctKey).second)
                continue;
        }
        rows.push_back(i);
        if (c->arena.size() + size_t(recLen) <= kArenaLimit) {
            offsets.push_back(qint64(c->arena.size()));
            c->arena.insert(c->arena.end(), rec, rec + recLen);
        } else {
            offsets.push_back(-1);
        }
        for (const auto &term : c->order)
            keys.push_back(sortKeyOf(h, *term.field, rec));
    }
    const std::vector<size_t> perm = sortPermutation(keys, c->order);
    c->sortedRows.resize(perm.size());
    c->sortedOffsets.resize(perm.size());
    for (size_t k = 0; k < perm.size(); ++k) {
        c->sortedRows[k] = rows[perm[k]];
        c->sortedOffsets[k] = offsets[perm[k]];
    }
    c->candidates = &c->sortedRows;
    c->candidatePos = 0;
    return settle(c) == SQLITE_OK;
}

int xFilter(sqlite3_vtab_cursor *cur, int, const char *idxStr, int argc, sqlite3_value **argv)
{
    auto *c = reinterpret_cast<Cursor *>(cur);
    TableFile &t = *c->table;
    const Header &h = t.header();
    c->filters.clear();
    c->candidates = nullptr;
    c->candidatePos = 0;
    c->row = 0;
    c->end = c->count;
    c->eof = true;
    if (t.inTransaction())  // appended rows of this statement can show up between filters
        c->end = c->count = c->fileCount + t.pendingAppends();

    const std::string fullSpec = idxStr ? idxStr : "";
    const size_t bar = fullSpec.find('|');
    const std::string plan = fullSpec.substr(0, bar);
    c->order.clear();
    c->distinctOnly = bar != std::string::npos && bar + 1 < fullSpec.size() && fullSpec[bar + 1] == 'D';
    if (bar != std::string::npos) {
        size_t p = bar + (c->distinctOnly ? 2 : 1);
        while (p < fullSpec.size()) {
            const size_t colon = fullSpec.find(':', p), semi = fullSpec.find(';', p);
            if (colon == std::string::npos || semi == std::string::npos)
                break;
            const int column = std::stoi(fullSpec.substr(p, colon - p));
            c->order.push_back({&h.fields[t.columns()[size_t(column)]], fullSpec[colon + 1] == '1'});
            p = semi + 1;
        }
    }
    if (fullSpec == c->lastIdxStr && !plan.empty())
        ++c->sameFilterCalls;
    else {
        c->lastIdxStr = fullSpec;
        c->sameFilterCalls = 1;
        c->indexBuilt = false;
        c->index.clear();
    }

    size_t pos = 0;
    for (int a = 0; a < argc; ++a) {
        const size_t colon = plan.find(':', pos), semi = plan.find(';', pos);
        if (colon == std::string::npos || semi == std::string::npos)
            break;
        const int column = std::stoi(plan.substr(pos, colon - pos));
        const int op = std::stoi(plan.substr(colon + 1, semi - colon - 1));
        pos = semi + 1;
        sqlite3_value *value = argv[a];
        if (sqlite3_value_type(value) == SQLITE_NULL)
            return SQLITE_OK;  // nothing compares equal, greater or less than NULL
        if (column < 0) {
            const detail::Number n = numberOfValue(value);
            if (n.kind == detail::Number::Null)
                continue;
            const long double r = n.kind == detail::Number::Integer ? (long double)n.i : (long double)n.d;
            const qint64 rowid = qint64(r);
            if ((long double)rowid != r || rowid < 1 || rowid > c->count)
                return SQLITE_OK;
            c->row = qMax(c->row, rowid - 1);
            c->end = qMin(c->end, rowid);
            continue;
        }
        Filter f;
        f.op = op;
        f.field = &h.fields[t.columns()[size_t(column)]];
        if (f.field->type == 'C') {
            if (sqlite3_value_type(value) != SQLITE_TEXT)
                continue;  // affinity rules decide; SQLite checks on its own
            const QString text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(value)), sqlite3_value_bytes(value));
            f.kind = Filter::Text;
            f.key = h.codePage->encode(text);
            // No field holds a text that ends in a blank or does not fit, nor one that the
            // code page cannot spell.
            if (text.endsWith(u' ') || f.key.size() > f.field->width || h.codePage->decode(f.key) != text)
                return SQLITE_OK;
        } else if (f.field->type == 'D') {
            if (sqlite3_value_type(value) != SQLITE_TEXT)
                continue;
            const QByteArray text(reinterpret_cast<const char *>(sqlite3_value_text(value)), sqlite3_value_bytes(value));
            if (text.size() != 10 || text[4] != '-' || text[7] != '-')
                continue;
            f.kind = Filter::Date;
            f.key = text.left(4) + text.mid(5, 2) + text.mid(8, 2);
            bool digits = true;
            for (char ch : f.key)
                digits &= ch >= '0' && ch <= '9';
            if (!digits)
                continue;
        } else {
            f.kind = Filter::Number;
            f.number = numberOfValue(value);
            if (f.number.kind == detail::Number::Null)
                continue;
        }
        c->filters.push_back(f);
    }

    // The second lookup with the same equality on this cursor (the inner table of a join)
    // builds a hash of the field's values; a single filtered scan uses the field cache.
    if (c->sameFilterCalls >= 2 && !c->filters.empty() && c->filters[0].op == SQLITE_INDEX_CONSTRAINT_EQ
        && c->end == c->count && c->row == 0) {
        const Filter &f = c->filters[0];
        if (!c->indexBuilt) {
            for (qint64 i = 0; i < c->count; ++i) {
                const unsigned char *rec = fetch(c, i, true);
                if (!rec)
                    return c->error.isEmpty() ? SQLITE_OK : setError(cur->pVtab, c->error);
                if (rec[0] != kDeletedFlag)
                    c->index[keyOfField(*f.field, f.kind, rec + f.field->offset)].push_back(i);
            }
            c->indexBuilt = true;
        }
        static const std::vector<qint64> none;
        auto it = c->index.find(keyOfFilter(f));
        c->candidates = it == c->index.end() ? &none : &it->second;
    } else if (!useFieldCache(c)) {
        return setError(cur->pVtab, c->error);
    }
    if (!c->order.empty())
        return sortRows(c) ? SQLITE_OK : setError(cur->pVtab, c->error);
    const int rc = settle(c);
    return rc == SQLITE_OK ? rc : setError(cur->pVtab, c->error);
}

int xNext(sqlite3_vtab_cursor *cur)
{
    auto *c = reinterpret_cast<Cursor *>(cur);
    if (c->candidates)
        ++c->candidatePos;
    else
        ++c->row;
    const int rc = settle(c);
    return rc == SQLITE_OK ? rc : setError(cur->pVtab, c->error);
}

int xEof(sqlite3_vtab_cursor *cur) { return reinterpret_cast<Cursor *>(cur)->eof ? 1 : 0; }

int xColumn(sqlite3_vtab_cursor *cur, sqlite3_context *ctx, int column)
{
    auto *c = reinterpret_cast<Cursor *>(cur);
    if (sqlite3_vtab_nochange(ctx))
        return SQLITE_OK;  // an UPDATE that leaves this column alone keeps its bytes
    const TableFile &t = *c->table;
    resultField(ctx, t.header(), t.header().fields[t.columns()[size_t(column)]], c->record, c->scratch);
    return SQLITE_OK;
}

int xRowid(sqlite3_vtab_cursor *cur, sqlite3_int64 *rowid)
{
    *rowid = reinterpret_cast<Cursor *>(cur)->row + 1;
    return SQLITE_OK;
}

bool isMemo(const Header &h, const Field &f)
{
    return f.type == 'M' || f.type == 'G' || f.type == 'P' || (f.type == 'B' && h.flavor != Flavor::FoxPro);
}

int xUpdate(sqlite3_vtab *vtab, int argc, sqlite3_value **argv, sqlite3_int64 *rowid)
{
    TableFile &t = *reinterpret_cast<VTab *>(vtab)->table;
    const Header &h = t.header();
    QString error;
    if (!t.inTransaction() && !t.begin(&error))
        return setError(vtab, error);
    const qint64 visible = t.baseCount() + t.pendingAppends();
    QByteArray &record = reinterpret_cast<VTab *>(vtab)->record;

    if (argc == 1 || sqlite3_value_type(argv[0]) != SQLITE_NULL) {
        const qint64 index = sqlite3_value_int64(argv[0]) - 1;
        if (index < 0 || index >= visible)
            return setError(vtab, fileError(t.path(), QStringLiteral("inregistrarea %1 nu exista").arg(index + 1)));
        if (!t.readRecord(index, &record, &error))
            return setError(vtab, error);
        auto *rec = reinterpret_cast<unsigned char *>(record.data());
        if (argc == 1) {
            rec[0] = kDeletedFlag;
        } else {
            if (sqlite3_value_int64(argv[1]) != index + 1)
                return setError(vtab, fileError(t.path(), QStringLiteral("numarul inregistrarii nu poate fi schimbat")));
            for (size_t i = 0; i < t.columns().size(); ++i) {
                sqlite3_value *value = argv[2 + i];
                if (sqlite3_value_nochange(value))
                    continue;
                const Field &f = h.fields[t.columns()[i]];
                if (isMemo(h, f) && sqlite3_value_type(value) == SQLITE_NULL)
                    continue;
                if (!encodeField(h, f, value, rec, &error))
                    return setError(vtab, fileError(t.path(), error));
            }
        }
        if (!t.putRecord(index, record, &error))
            return setError(vtab, error);
        return SQLITE_OK;
    }

    if (sqlite3_value_type(argv[1]) != SQLITE_NULL)
        return setError(vtab, fileError(t.path(), QStringLiteral("numarul inregistrarii nu poate fi ales")));
    QByteArray added(h.recordLength, ' ');
    auto *rec = reinterpret_cast<unsigned char *>(added.data());
    for (const Field &f : h.fields) {
        if (f.system || strchr("IO+@YT", f.type) || (f.type == 'B' && h.flavor == Flavor::FoxPro))
            memset(rec + f.offset, 0, size_t(f.width));
    }
    for (size_t i = 0; i < t.columns().size(); ++i) {
        sqlite3_value *value = argv[2 + i];
        const Field &f = h.fields[t.columns()[i]];
        if (sqlite3_value_type(value) == SQLITE_NULL) {
            if (f.nullBit >= 0 && h.nullFlagsField >= 0)
                rec[h.fields[h.nullFlagsField].offset + f.nullBit / 8] |= static_cast<unsigned char>(1 << (f.nullBit % 8));
            if (!strchr("CNFDL", f.type))
                continue;
        }
        if (!encodeField(h, f, value, rec, &error))
            return setError(vtab, fileError(t.path(), error));
    }
    *rowid = t.appendRecord(std::move(added)) + 1;
    return SQLITE_OK;
}

int xBegin(sqlite3_vtab *vtab)
{
    QString error;
    return reinterpret_cast<VTab *>(vtab)->table->begin(&error) ? SQLITE_OK : setError(vtab, error);
}

// The changes reach the file in xSync, whose failure SQLite reports and turns into a
// rollback; the result of xCommit is not looked at.
int xSync(sqlite3_vtab *vtab)
{
    QString error;
    return reinterpret_cast<VTab *>(vtab)->table->writePending(&error) ? SQLITE_OK : setError(vtab, error);
}

int xCommit(sqlite3_vtab *vtab)
{
    reinterpret_cast<VTab *>(vtab)->table->finish();
    return SQLITE_OK;
}

int xRollback(sqlite3_vtab *vtab)
{
    reinterpret_cast<VTab *>(vtab)->table->rollback();
    return SQLITE_OK;
}

int xSavepoint(sqlite3_vtab *vtab, int level)
{
    reinterpret_cast<VTab *>(vtab)->table->savepoint(level);
    return SQLITE_OK;
}

int xRelease(sqlite3_vtab *vtab, int level)
{
    reinterpret_cast<VTab *>(vtab)->table->release(level);
    return SQLITE_OK;
}

int xRollbackTo(sqlite3_vtab *vtab, int level)
{
    reinterpret_cast<VTab *>(vtab)->table->rollbackTo(level);
    return SQLITE_OK;
}

sqlite3_module makeModule()
{
    sqlite3_module m{};
    m.iVersion = 2;
    m.xCreate = xConnect;
    m.xConnect = xConnect;
    m.xBestIndex = xBestIndex;
    m.xDisconnect = xDisconnect;
    m.xDestroy = xDisconnect;
    m.xOpen = xOpen;
    m.xClose = xClose;
    m.xFilter = xFilter;
    m.xNext = xNext;
    m.xEof = xEof;
    m.xColumn = xColumn;
    m.xRowid = xRowid;
    m.xUpdate = xUpdate;
    m.xBegin = xBegin;
    m.xSync = xSync;
    m.xCommit = xCommit;
    m.xRollback = xRollback;
    m.xSavepoint = xSavepoint;
    m.xRelease = xRelease;
    m.xRollbackTo = xRollbackTo;
    return m;
}

static_assert(kOpEq == SQLITE_INDEX_CONSTRAINT_EQ && kOpGt == SQLITE_INDEX_CONSTRAINT_GT && kOpLe == SQLITE_INDEX_CONSTRAINT_LE
              && kOpLt == SQLITE_INDEX_CONSTRAINT_LT && kOpGe == SQLITE_INDEX_CONSTRAINT_GE);

}  // namespace

int registerModule(sqlite3 *db, TableRegistry *registry)
{
    static const sqlite3_module module = makeModule();
    return sqlite3_create_module(db, kModuleName, &module, registry);
}

}  // namespace vatrix::dbf::detail
