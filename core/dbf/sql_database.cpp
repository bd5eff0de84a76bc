#include "core/dbf/sql_database.h"

#include "core/dbf/dbf_table.h"
#include "core/dbf/dbf_values.h"
#include "core/dbf/dbf_vtab.h"
#include "core/dbf/table_file.h"
#include "core/text/currency.h"
#include "core/text/formats.h"
#include "core/text/romanian_collation.h"

#include <sqlite3.h>

#include <QDate>
#include <map>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#include <charconv>
#include <unordered_map>

namespace vatrix::dbf {

// The text is kept twice: as UTF-8 for what() and as the QString itself for callers that show it.
DbError::DbError(const QString &message) : std::runtime_error(message.toStdString()), message_(message) {}

struct Database::Private {
    sqlite3 *db = nullptr;
    // Open files by id. The SQLite module is registered with a pointer to this member, so it must
    // keep its address while the connection is open.
    detail::TableRegistry registry;
    // Ids only grow, so a table attached again gets a new one and two names for one file have an
    // id each.
    int nextId = 1;
    // The name is kept as the caller spelled it, for the SQL text and for attaching again; the map
    // key is its upper-case form.
    struct Entry {
        QString name;
        QString path;
        int id = 0;
    };
    QMap<QString, Entry> attached;  // by upper-case name
    // One journal per folder of attached tables: a change to several tables of one folder is
    // one journal entry.
    std::map<QString, std::shared_ptr<detail::Journal>> journals;

    // The first table of a folder also puts back a change that a dead process left there,
    // before anything of the folder is read (a live writer's is waited for while it writes).
    // Throws DbError when that cannot be done; the next attach tries again.
    std::shared_ptr<detail::Journal> journalFor(const QString &tablePath)
    {
        const QFileInfo info(tablePath);
        QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
        if (folder.isEmpty())
            folder = info.absolutePath();
        auto &j = journals[folder];
        if (!j) {
            QString error;
            if (!recoverInterruptedChange(folder, &error, LiveChange::WaitForWrites)) {
                journals.erase(folder);
                throw DbError(error);
            }
            j = std::make_shared<detail::Journal>(folder);
        }
        return j;
    }

    // Statements kept prepared between runs, by their text: the program runs the same few
    // statements over and over (a month's recalculation: one UPDATE per application), and
    // preparing one costs more than running it. A statement in use by a Query is not here;
    // a second Query of the same text prepares its own.
    std::unordered_map<QString, sqlite3_stmt *> idleStatements;
    static constexpr size_t kMaxIdleStatements = 64;

    sqlite3_stmt *takeStatement(const QString &sql);
    void giveBackStatement(const QString &sql, sqlite3_stmt *stmt);
    // Before the tables change (attach, detach): a kept statement would still name the
    // former ones.
    void dropStatements()
    {
        for (auto &entry : idleStatements)
            sqlite3_finalize(entry.second);
        idleStatements.clear();
    }

    QString lastError() const { return QString::fromUtf8(sqlite3_errmsg(db)); }

    // Runs a statement outside the pool. Attach and detach create and drop virtual tables with it,
    // so those texts, which carry one-off ids, take no place among the kept statements.
    void execPlain(const QString &sql)
    {
        char *err = nullptr;
        if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            // Copied before err is freed; err can be null, and the connection's own message stands
            // in.
            const QString message = QString::fromUtf8(err ? err : sqlite3_errmsg(db));
            sqlite3_free(err);
            throw DbError(message);
        }
    }
};

namespace {

// Makes an SQL identifier: an inner quote is doubled, so a"b becomes "a""b".
QString quoted(const QString &name)
{
    QString q = name;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

// Binds by the variant's type; index counts from 1, as in SQLite. The texts are locals of their
// case, so SQLITE_TRANSIENT makes SQLite copy them before they go.
void bindValue(sqlite3 *db, sqlite3_stmt *stmt, int index, const QVariant &value)
{
    int rc;
    if (value.isNull() || !value.isValid()) {
        rc = sqlite3_bind_null(stmt, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
            rc = sqlite3_bind_int64(stmt, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt, index, value.toDouble());
            break;
        case QMetaType::QDate: {
            const QDate d = value.toDate();
            // A variant holding an invalid date is not itself null, so the check at the top lets
            // it through.
            if (!d.isValid()) {
                rc = sqlite3_bind_null(stmt, index);
                break;
            }
            const QByteArray t = d.toString(u"yyyy-MM-dd").toUtf8();
            rc = sqlite3_bind_text(stmt, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            break;
        }
        // Strings and the remaining types go in as text. An empty string is bound as empty text,
        // not as NULL.
        default: {
            const QByteArray t = value.toString().toUtf8();
            rc = sqlite3_bind_text(stmt, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        throw DbError(QStringLiteral("parametrul %1: %2").arg(index).arg(QString::fromUtf8(sqlite3_errmsg(db))));
}

sqlite3_stmt *prepare(sqlite3 *db, const QString &sql)
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &stmt, &tail) != SQLITE_OK)
        throw DbError(QStringLiteral("%1 (%2)").arg(QString::fromUtf8(sqlite3_errmsg(db)), sql));
    // SQLite reports success with no statement for a text that is blank or holds just a comment.
    if (!stmt)
        throw DbError(QStringLiteral("comanda SQL goala"));
    // tail points past the first statement. "SELECT 1; " leaves blanks and passes; "SELECT 1;
    // SELECT 2" leaves a second command, which would otherwise be dropped silently.
    if (tail && QByteArray(tail).trimmed().size() > 0) {
        sqlite3_finalize(stmt);
        throw DbError(QStringLiteral("o singura comanda SQL este permisa (%1)").arg(sql));
    }
    return stmt;
}

// Names are ordered and split into letter ranges the Romanian way (Ş after S, not after Z).
int registerRomanianOrder(sqlite3 *db)
{
    // SQLite passes lengths in bytes and the texts need not end in a zero, so the sizes go along
    // to the comparison.
    const int rc = sqlite3_create_collation_v2(
        db, text::RomanianCollationName, SQLITE_UTF8, nullptr,
        [](void *, int aSize, const void *a, int bSize, const void *b) {
            return text::romanianCompareUtf8(static_cast<const char *>(a), aSize, static_cast<const char *>(b), bSize);
        },
        nullptr);
    if (rc != SQLITE_OK)
        return rc;
    return sqlite3_create_function_v2(
        db, text::RomanianInitialFunction, 1, SQLITE_UTF16 | SQLITE_DETERMINISTIC, nullptr,
        [](sqlite3_context *context, int, sqlite3_value **argv) {
            const auto *text = static_cast<const char16_t *>(sqlite3_value_text16(argv[0]));
            // NULL and empty text both give the empty string, so they fall into one group.
            if (!text || !*text) {
                sqlite3_result_text(context, "", 0, SQLITE_STATIC);
                return;
            }
            const char16_t initial = text::baseLetter(QChar(*text)).unicode();
            // The length is in bytes: 2 is one UTF-16 unit. The value is a local, hence the copy.
            sqlite3_result_text16(context, &initial, 2, SQLITE_TRANSIENT);
        },
        nullptr, nullptr, nullptr);
}

}  // namespace

// The statement leaves the map while in use, so two live queries of one text cannot step or rebind
// the same one.
sqlite3_stmt *Database::Private::takeStatement(const QString &sql)
{
    const auto it = idleStatements.find(sql);
    if (it == idleStatements.end())
        return prepare(db, sql);
    sqlite3_stmt *stmt = it->second;
    idleStatements.erase(it);
    return stmt;
}

void Database::Private::giveBackStatement(const QString &sql, sqlite3_stmt *stmt)
{
    // Reset closes the tables' cursors and drops the locks a half-read result holds; cleared
    // bindings make a later run with fewer values bind NULL, as a fresh statement would.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    // Makes room only when the text would add an entry. The one evicted is whichever the hash map
    // lists first, not the oldest: with 64 kept, a new 65th text pushes out an arbitrary one.
    if (idleStatements.size() >= kMaxIdleStatements && !idleStatements.contains(sql)) {
        sqlite3_finalize(idleStatements.begin()->second);
        idleStatements.erase(idleStatements.begin());
    }
    // When two queries of one text ran together, the first to end fills the place and the second's
    // statement is finalized here.
    const auto [it, added] = idleStatements.emplace(sql, stmt);
    if (!added)
        sqlite3_finalize(stmt);
}

Database::Database() : d(std::make_unique<Private>())
{
    // SQLITE_OPEN_NOMUTEX turns off SQLite's own locking of the connection, so threads must not
    // use one Database at the same time.
    if (sqlite3_open_v2(":memory:", &d->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        throw DbError(QStringLiteral("SQLite nu poate fi pornit"));
    if (detail::registerModule(d->db, &d->registry) != SQLITE_OK || registerRomanianOrder(d->db) != SQLITE_OK)
        throw DbError(d->lastError());
}

Database::~Database()
{
    // Kept statements are finalized first: sqlite3_close_v2 puts off the real closing while a
    // statement remains.
    d->dropStatements();
    sqlite3_close_v2(d->db);
}

void Database::attach(const QString &name, const QString &path)
{
    attach(name, path, 0);
}

void Database::attach(const QString &name, const QString &path, int codePageIfUnknown)
{
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!valid.match(name).hasMatch())
        throw DbError(QStringLiteral("nume de tabela invalid: \"%1\"").arg(name));
    if (isAttached(name))
        detach(name);
    d->dropStatements();
    // One open file per table file: two descriptors of one file in one connection would
    // wait for each other's locks.
    std::shared_ptr<detail::TableFile> table;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    for (const Private::Entry &e : std::as_const(d->attached)) {
        if (!canonical.isEmpty() && QFileInfo(e.path).canonicalFilePath() == canonical)
            table = d->registry.tables[e.id];
    }
    if (!table) {
        std::shared_ptr<detail::Journal> journal = d->journalFor(path);
        QString error;
        table = detail::TableFile::open(path, &error, codePageIfUnknown);
        if (!table)
            throw DbError(error);
        table->setJournal(std::move(journal));
    }
    const int id = d->nextId++;
    d->registry.tables[id] = table;
    try {
        d->execPlain(QStringLiteral("CREATE VIRTUAL TABLE temp.%1 USING %2(%3)").arg(quoted(name)).arg(detail::kModuleName).arg(id));
    } catch (const DbError &e) {
        d->registry.tables.erase(id);
        throw DbError(detail::fileError(path, e.message()));
    }
    d->attached.insert(name.toUpper(), {name, path, id});
}

// Does nothing for an unknown name. If DROP TABLE throws, the registry and the attached entry are
// still as they were.
void Database::detach(const QString &name)
{
    auto it = d->attached.find(name.toUpper());
    if (it == d->attached.end())
        return;
    d->dropStatements();
    d->execPlain(QStringLiteral("DROP TABLE temp.%1").arg(quoted(it->name)));
    d->registry.tables.erase(it->id);
    d->attached.erase(it);
}

// The caller shares ownership: while it keeps the pointer, the file object outlives a detach.
std::shared_ptr<detail::TableFile> Database::attachedTable(const QString &name) const
{
    const auto it = d->attached.constFind(name.toUpper());
    return it == d->attached.cend() ? nullptr : d->registry.tables.at(it->id);
}

bool Database::isAttached(const QString &name) const { return d->attached.contains(name.toUpper()); }

QString Database::pathOf(const QString &name) const { return d->attached.value(name.toUpper()).path; }

// Runs work between BEGIN and COMMIT; an exception from either work or COMMIT leads to ROLLBACK
// and is then passed on. SQLite does not nest BEGIN, so a call inside another transaction fails
// before the try and does not roll back the outer one itself.
void Database::transaction(const std::function<void()> &work)
{
    exec(QStringLiteral("BEGIN"));
    try {
        work();
        exec(QStringLiteral("COMMIT"));
    } catch (...) {
        try {
            exec(QStringLiteral("ROLLBACK"));
        } catch (...) {
            // the first failure is the one to report
        }
        throw;
    }
}

// Takes the table's change lock early, before the first real write, so that what the caller reads
// next cannot change before it writes. Needs an open transaction.
void Database::holdForChange(const QString &name)
{
    const std::shared_ptr<detail::TableFile> table = attachedTable(name);
    if (!table)
        throw DbError(QStringLiteral("tabela %1 nu este atasata").arg(name));
    if (table->inTransaction())
        return;
    // Autocommit means no BEGIN is open: the lock would end with the statement that took it.
    if (sqlite3_get_autocommit(d->db))
        throw DbError(QStringLiteral("tabela %1: blocarea pentru modificare cere o tranzactie").arg(name));
    // A change statement that changes nothing: SQLite begins the table's transaction for it (the
    // lock), and keeps it until COMMIT or ROLLBACK.
    if (table->columnNames().isEmpty())
        throw DbError(QStringLiteral("tabela %1 nu are campuri").arg(name));
    // Which column is named does not matter, as WHERE 0 matches no row.
    const QString column = quoted(table->columnNames().first());
    exec(QStringLiteral("UPDATE %1 SET %2=%2 WHERE 0").arg(quoted(d->attached.value(name.toUpper()).name), column));
    if (!table->inTransaction())
        throw DbError(QStringLiteral("tabela %1 nu a putut fi blocata pentru modificare").arg(name));
}

// Steps to the end, since a statement does its whole work only then; rows are discarded. The
// result counts the rows of the latest INSERT, UPDATE or DELETE on the connection, so after
// another kind of statement it is a former count.
int Database::exec(const QString &sql, const QVariantList &params)
{
    Query q(*this, sql, params);
    while (q.next()) {
    }
    return sqlite3_changes(d->db);
}

void Database::alter(const QString &name, const QList<FieldSpec> &add, const QStringList &drop)
{
    const QString path = pathOf(name);
    if (path.isEmpty())
        throw DbError(QStringLiteral("tabela %1 nu este atasata").arg(name));
    // Copied now, because detach removes the entry that holds it.
    const QString attachedName = d->attached.value(name.toUpper()).name;
    detach(name);  // our own use lock would make the table look busy
    QString error;
    const bool ok = alterTable(path, add, drop, &error);
    // Attached again before the failure is reported, so a refused change still leaves the table
    // usable under its name.
    attach(attachedName, path);
    if (!ok)
        throw DbError(error);
}

// Same order as alter: copy the name, detach, change the file, attach, then report.
void Database::pack(const QString &name)
{
    const QString path = pathOf(name);
    if (path.isEmpty())
        throw DbError(QStringLiteral("tabela %1 nu este atasata").arg(name));
    const QString attachedName = d->attached.value(name.toUpper()).name;
    detach(name);
    QString error;
    const bool ok = packTable(path, &error);
    attach(attachedName, path);
    if (!ok)
        throw DbError(error);
}

// The connection stays owned by this Database; callers must not close it.
sqlite3 *Database::handle() const { return d->db; }

// --- Query -----------------------------------------------------------------------------------

Query::Query(Database &db, const QString &sql, const QVariantList &params) : db_(db), sql_(sql)
{
    stmt_ = db_.d->takeStatement(sql);
    columns_ = sqlite3_column_count(stmt_);
    const int expected = sqlite3_bind_parameter_count(stmt_);
    // Too many values is an error; with fewer, the remaining "?" stay NULL, because pooled
    // statements come back with their bindings cleared.
    if (params.size() > expected) {
        db_.d->giveBackStatement(sql_, stmt_);
        stmt_ = nullptr;
        throw DbError(QStringLiteral("%1 parametri pentru %2 semne \"?\" (%3)").arg(params.size()).arg(expected).arg(sql));
    }
    try {
        for (int i = 0; i < params.size(); ++i)
            bindValue(db_.d->db, stmt_, i + 1, params[i]);
    } catch (...) {
        // The destructor does not run when the constructor throws, so the statement has to be
        // given back here.
        db_.d->giveBackStatement(sql_, stmt_);
        stmt_ = nullptr;
        throw;
    }
}

Query::~Query()
{
    if (stmt_)
        db_.d->giveBackStatement(sql_, stmt_);
}

// SQLite refuses to bind on a statement that is under way, hence the reset. Other parameters keep
// their values, and the next call to next() starts from the first row.
void Query::bind(int index, const QVariant &value)
{
    sqlite3_reset(stmt_);
    done_ = false;
    bindValue(db_.d->db, stmt_, index, value);
}

bool Query::next()
{
    // Without this flag, another step after the end would start the statement over, and an UPDATE
    // would run twice.
    if (done_)
        return false;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    done_ = true;
    if (rc == SQLITE_DONE)
        return false;
    // Read before the reset, which may change the connection's message.
    const QString message = QString::fromUtf8(sqlite3_errmsg(db_.d->db));
    sqlite3_reset(stmt_);
    throw DbError(message);
}

// Rewinds for another run with the same bindings; bind replaces single values.
void Query::reset()
{
    sqlite3_reset(stmt_);
    done_ = false;
}

int Query::columnCount() const { return columns_; }

QString Query::columnName(int column) const { return QString::fromUtf8(sqlite3_column_name(stmt_, column)); }

// Ignores case and returns the first match. The -1 for an unknown name can go straight into the
// getters below, which answer it with null, zero or an empty value.
int Query::columnIndex(const QString &name) const
{
    for (int i = 0; i < columnCount(); ++i) {
        if (columnName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool Query::isNull(int column) const { return column < 0 || sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

// Keeps the type SQLite stored; NULL and a column out of range give an invalid variant.
QVariant Query::value(int column) const
{
    if (column < 0 || column >= columns_)
        return {};
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER: return QVariant(qint64(sqlite3_column_int64(stmt_, column)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(stmt_, column));
    case SQLITE_TEXT: {
        // The text is fetched before its length, so that the length is that of the UTF-8 form.
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
        const int n = sqlite3_column_bytes(stmt_, column);
        // Empty text becomes an empty but non-null string, which keeps it apart from NULL.
        return QVariant(n == 0 ? QString(QLatin1String("")) : QString::fromUtf8(t, n));
    }
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt_, column)), sqlite3_column_bytes(stmt_, column)));
    default: return {};
    }
}

// SQLite converts numbers to text here; NULL gives a null string.
QString Query::text(int column) const
{
    if (column < 0 || column >= columns_)
        return {};
    const auto *t = sqlite3_column_text(stmt_, column);
    return t ? QString::fromUtf8(reinterpret_cast<const char *>(t), sqlite3_column_bytes(stmt_, column)) : QString();
}

qint64 Query::integer(int column) const
{
    return column < 0 || column >= columnCount() ? 0 : sqlite3_column_int64(stmt_, column);
}

double Query::real(int column) const
{
    return column < 0 || column >= columnCount() ? 0.0 : sqlite3_column_double(stmt_, column);
}

// Converts by stored type: integers are whole lei, while floats and texts are parsed as decimal
// text. A value that does not convert gives a default Currency, not an error.
Currency Query::currency(int column) const
{
    if (column < 0 || column >= columnCount())
        return {};
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER: return Currency::fromLeiChecked(sqlite3_column_int64(stmt_, column)).value_or(Currency());
    case SQLITE_FLOAT: {
        // The shortest text that reads back as the same double: 123.45 stays 123.45.
        char buf[400];
        // Fixed notation keeps exponents out of the text: 1e20 is written as 1 and twenty zeros.
        // The largest double has 309 digits before the point and the smallest need under 330
        // characters, so 400 are enough.
        const auto res = std::to_chars(buf, buf + sizeof buf, sqlite3_column_double(stmt_, column), std::chars_format::fixed);
        return Currency::parse(buf, size_t(res.ptr - buf)).value_or(Currency());
    }
    case SQLITE_TEXT: return Currency::parse(text(column)).value_or(Currency());
    default: return {};
    }
}

Currency Query::currency(const QString &name) const { return currency(columnIndex(name)); }

QDate Query::date(int column) const
{
    if (isNull(column))
        return {};
    const QString t = text(column).trimmed();
    // The size check comes first because t[4] needs it. "2024-03-15 10:20" has a dash at index 4
    // and its first ten characters are read; "15.03.2024" has a 3 there and goes to parseDate.
    if (t.size() >= 10 && t[4] == u'-')
        return QDate::fromString(t.left(10), u"yyyy-MM-dd");
    return text::parseDate(t);
}

}  // namespace vatrix::dbf
