#include "months/register_import.h"

#include "core/action_log.h"
#include "core/dbf/dbf_table.h"
#include "core/dbf/sql_database.h"
#include "core/file_utils.h"
#include "core/store.h"
#include "core/text/formats.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <cmath>
#include <stdexcept>

namespace vatrix {

namespace {

const QString kUnpacking = QStringLiteral("Desfac baza de date...");
const QString kTakingData = QStringLiteral("Preluare date...");

// What the columns of the other register's tables may be. Some of its programs write numbers
// as 'F' or as FoxPro integers and doubles, and the address parts as numbers.
enum class Kind { Text, Number, Date, TextOrNumber };

bool typeFits(Kind kind, char type)
{
    static const QByteArray numbers("NFIBOY");
    switch (kind) {
    case Kind::Text: return type == 'C' || type == 'V';
    case Kind::Number: return numbers.contains(type);
    case Kind::Date: return type == 'D' || type == 'T' || type == '@';
    case Kind::TextOrNumber: return type == 'C' || type == 'V' || numbers.contains(type);
    }
    return false;
}

QString kindText(Kind kind)
{
    switch (kind) {
    case Kind::Text: return QStringLiteral("text");
    case Kind::Number: return QStringLiteral("numeric");
    case Kind::Date: return QStringLiteral("data");
    case Kind::TextOrNumber: return QStringLiteral("text sau numeric");
    }
    return {};
}

struct Column {
    const char *name;
    Kind kind;
    bool required = true;
};

struct ExpectedTable {
    const char *file;   // name in the archive
    const char *alias;  // attached as
    QList<Column> columns;
};

QList<ExpectedTable> tablesOf(RegisterKind kind)
{
    using K = Kind;
    if (kind == RegisterKind::Vmg)
        return {
            {"Cereri.dbf", "C",
             {{"IDCERERE", K::Number}, {"CERENR", K::Number}, {"CEREDATA", K::Date}, {"NUME", K::Text},
              {"CNP", K::TextOrNumber}, {"STR", K::TextOrNumber}, {"STRNR", K::TextOrNumber},
              {"BLOC", K::TextOrNumber}, {"SCARA", K::TextOrNumber}, {"ETAJ", K::TextOrNumber},
              {"APART", K::TextOrNumber}, {"LOCALIT", K::Text}, {"nrmembri", K::Number}, {"venitp", K::Number},
              {"venitv", K::Number}, {"venita", K::Number}, {"STCIV", K::TextOrNumber},
              {"SITSCOL", K::TextOrNumber}, {"ASF", K::Text}, {"STARE", K::Text}}},
            // An inquiry's date and number, when the archive has them, tell the latest one.
            {"Anchete.dbf", "A",
             {{"IDCERERE", K::Number}, {"NRCAMERE", K::Number}, {"POL", K::Number}, {"LADATA", K::Date, false},
              {"IDANCHET", K::Number, false}}},
            {"Oameni.dbf", "O",
             {{"IDCERERE", K::Number}, {"IDOM", K::Number}, {"NUME", K::Text}, {"CNPDATA", K::TextOrNumber},
              {"CUANTUMV", K::Number}, {"CUANTUMP", K::Number}, {"CUANTUMA", K::Number},
              {"RUDACOD", K::TextOrNumber}, {"PRESTEAZA", K::Text}}},
        };
    return {
        {"Cereri.dbf", "C",
         {{"IDCERERE", K::Number}, {"CERENR", K::Number}, {"CEREDATA", K::Date}, {"NUME", K::Text},
          {"CNP", K::TextOrNumber}, {"STRADA", K::TextOrNumber}, {"STRNR", K::TextOrNumber},
          {"BLOC", K::TextOrNumber}, {"SCARA", K::TextOrNumber}, {"ETAJ", K::TextOrNumber},
          {"APT", K::TextOrNumber}, {"LOCALIT", K::Text}, {"STCIV", K::TextOrNumber}, {"SITSCOL", K::TextOrNumber},
          {"L416", K::Text}, {"NRCAMERE", K::Number}, {"ASIG", K::Text}, {"STARE", K::Text}}},
        {"Anchete.dbf", "A",
         {{"IDANCHET", K::Number}, {"IDCERERE", K::Number}, {"LADATA", K::Date}, {"TMEMBRI", K::Number}}},
        {"Oameni.dbf", "O",
         {{"IDCERERE", K::Number}, {"IDANCHET", K::Number}, {"NUME", K::Text}, {"CNPDATA", K::TextOrNumber},
          {"CUANTUMV", K::Number}, {"CUANTUMA", K::Number}, {"RUDACOD", K::TextOrNumber}}},
    };
}

// Raised while reading the unpacked tables: the archive is at fault.
struct Damaged {
    QString reason;
};

[[noreturn]] void damaged(const QString &reason)
{
    throw Damaged{reason};
}

// The file of `name` in the unpacked folder, whatever the case the other program gave it.
QString findEntry(const QString &folder, const QString &name)
{
    const QStringList found = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString &f : found)
        if (f.compare(name, Qt::CaseInsensitive) == 0)
            return QDir(folder).filePath(f);
    return {};
}

// Checks one table's layout and columns before the engine reads a row of it; returns the
// optional columns it has.
QSet<QString> checkTable(const QString &path, const ExpectedTable &expected, const RegisterImportLimits &limits)
{
    const QString table = QString::fromLatin1(expected.file);
    QString error;
    const std::optional<QList<dbf::FieldSpec>> fields = dbf::readFields(path, &error);
    if (!fields)
        damaged(QStringLiteral("%1: %2").arg(table, error));
    const std::optional<dbf::TableShape> shape = dbf::readTableShape(path, &error);
    if (!shape)
        damaged(QStringLiteral("%1: %2").arg(table, error));
    if (shape->recordCount < 0 || shape->recordCount > limits.maxRecords)
        damaged(QStringLiteral("%1: numar de inregistrari nepermis (%2)").arg(table).arg(shape->recordCount));
    if (shape->recordLength <= 0 || shape->expectedSize() > shape->fileSize)
        damaged(QStringLiteral("%1: tabela este mai scurta decat spune antetul (%2 inregistrari)")
                    .arg(table)
                    .arg(shape->recordCount));
    QSet<QString> present;
    for (const Column &c : expected.columns) {
        const QString name = QString::fromLatin1(c.name);
        const auto found = std::find_if(fields->cbegin(), fields->cend(), [&](const dbf::FieldSpec &f) {
            return f.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (found == fields->cend()) {
            if (c.required)
                damaged(QStringLiteral("%1: lipseste coloana %2").arg(table, name.toUpper()));
            continue;
        }
        if (!typeFits(c.kind, found->type))
            damaged(QStringLiteral("%1: coloana %2 este de tipul %3, nu %4")
                        .arg(table, name.toUpper(), QString(QChar::fromLatin1(found->type)), kindText(c.kind)));
        present.insert(name.toUpper());
    }
    return present;
}

// A number of the archive that has to fit a field of N(width, decimals) of ours.
qint64 wholeNumber(const dbf::Query &q, int column, const char *table, const char *name, int width)
{
    if (q.isNull(column))
        return 0;
    const double value = q.real(column);
    if (!std::isfinite(value) || std::fabs(value) >= std::pow(10.0, width - 1))
        damaged(QStringLiteral("%1: valoare nepermisa in coloana %2: %3")
                    .arg(QString::fromLatin1(table), QString::fromLatin1(name), q.text(column)));
    return qint64(value);
}

// An amount of the archive; each is far below what ten digits with two decimals hold, so that
// the sums of a household fit too.
Currency amount(const dbf::Query &q, int column, const char *table, const char *name)
{
    if (q.isNull(column))
        return {};
    const double value = q.real(column);
    if (!std::isfinite(value) || std::fabs(value) >= 1e6)
        damaged(QStringLiteral("%1: suma nepermisa in coloana %2: %3")
                    .arg(QString::fromLatin1(table), QString::fromLatin1(name), q.text(column)));
    return q.currency(column);
}

QString textOf(const dbf::Query &q, int column)
{
    return q.isNull(column) ? QString() : text::cleanText(q.text(column));
}

std::optional<qint64> codeOf(const dbf::Query &q, int column)
{
    if (q.isNull(column))
        return std::nullopt;
    bool ok = false;
    const qint64 v = q.text(column).trimmed().toLongLong(&ok);
    if (ok)
        return v;
    const double d = q.real(column);
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e9)
        return qint64(d);
    return std::nullopt;
}

void checkTotal(Currency total, const char *table)
{
    if (total >= Currency::fromLei(10'000'000) || total <= Currency::fromLei(-1'000'000))
        damaged(QStringLiteral("%1: venitul familiei depaseste campul TVENIT").arg(QString::fromLatin1(table)));
}

// An inquiry of the archive and what tells the latest of an application.
struct Inquiry {
    qint64 id = 0;
    QDate date;
    qint64 order = 0;  // its place in the table
    qint64 rooms = 0;
    bool insured = false;
    qint64 members = 0;

    bool laterThan(const Inquiry &o) const
    {
        if (date != o.date)
            return !o.date.isValid() || (date.isValid() && date > o.date);
        if (id != o.id)
            return id > o.id;
        return order > o.order;
    }
};

// Keeps the later of an application's inquiries.
void keepLatest(QHash<qint64, Inquiry> &latest, qint64 application, const Inquiry &inquiry)
{
    auto it = latest.find(application);
    if (it == latest.end())
        latest.insert(application, inquiry);
    else if (inquiry.laterThan(*it))
        *it = inquiry;
}

// The applications' columns both registers have, first in both statements: IDCERERE, CERENR,
// CEREDATA, NUME, CNP, the five parts of the address and the flat, LOCALIT, STCIV, SITSCOL.
const QString kCommonColumns = QStringLiteral("IDCERERE, CERENR, CEREDATA, NUME, CNP, %1, STRNR, BLOC, SCARA, ETAJ, %2, "
                                              "LOCALIT, STCIV, SITSCOL");
constexpr int kFirstOwnColumn = 14;

// The common part of an application; its IDCERERE must not have come before.
ImportedApplication commonPart(const dbf::Query &q, const QHash<qint64, qsizetype> &indexOf)
{
    const qint64 id = q.integer(0);
    if (indexOf.contains(id))
        damaged(QStringLiteral("Cereri.dbf: IDCERERE %1 apare de doua ori").arg(id));
    ImportedApplication a;
    a.number = wholeNumber(q, 1, "Cereri.dbf", "CERENR", 10);
    a.date = q.date(2);
    a.applicant = textOf(q, 3);
    a.cnp = textOf(q, 4);
    a.address = domicileText(textOf(q, 5), textOf(q, 6), textOf(q, 7), textOf(q, 8), textOf(q, 9), textOf(q, 10));
    a.locality = textOf(q, 11);
    a.civilState = textOf(q, 12);
    a.schooling = textOf(q, 13);
    return a;
}

QList<ImportedApplication> readVmg(dbf::Database &db, const QSet<QString> &inquiryColumns)
{
    QHash<qint64, Inquiry> latest;
    {
        const bool dated = inquiryColumns.contains(QStringLiteral("LADATA"));
        const bool numbered = inquiryColumns.contains(QStringLiteral("IDANCHET"));
        dbf::Query q(db, QStringLiteral("SELECT rowid, IDCERERE, NRCAMERE, POL, %1, %2 FROM A")
                             .arg(dated ? QStringLiteral("LADATA") : QStringLiteral("NULL"),
                                  numbered ? QStringLiteral("IDANCHET") : QStringLiteral("0")));
        while (q.next()) {
            Inquiry inquiry;
            inquiry.order = q.integer(0);
            inquiry.rooms = wholeNumber(q, 2, "Anchete.dbf", "NRCAMERE", 6);
            inquiry.insured = codeOf(q, 3) == 1;
            inquiry.date = q.date(4);
            inquiry.id = q.integer(5);
            keepLatest(latest, q.integer(1), inquiry);
        }
    }
    QList<ImportedApplication> out;
    QHash<qint64, qsizetype> indexOf;
    {
        dbf::Query q(db, QStringLiteral("SELECT %1, nrmembri, venitp, venitv, venita, ASF FROM C WHERE TRIM(STARE)=? "
                                        "ORDER BY IDCERERE, rowid")
                             .arg(kCommonColumns.arg(QStringLiteral("STR"), QStringLiteral("APART"))),
                     {QStringLiteral("APROBATA")});
        while (q.next()) {
            const qint64 id = q.integer(0);
            ImportedApplication a = commonPart(q, indexOf);
            const int c = kFirstOwnColumn;
            a.members = wholeNumber(q, c, "Cereri.dbf", "NRMEMBRI", 5);
            a.income = amount(q, c + 1, "Cereri.dbf", "VENITP") + amount(q, c + 2, "Cereri.dbf", "VENITV")
                       + amount(q, c + 3, "Cereri.dbf", "VENITA");
            checkTotal(a.income, "Cereri.dbf");
            a.asf = textOf(q, c + 4);
            a.l416 = QStringLiteral("X");
            if (const auto it = latest.constFind(id); it != latest.cend()) {
                a.rooms = it->rooms;
                a.asig = it->insured ? QStringLiteral("X") : QString();
            }
            indexOf.insert(id, out.size());
            out.append(a);
        }
    }
    dbf::Query q(db, QStringLiteral("SELECT IDCERERE, NUME, CNPDATA, CUANTUMV, CUANTUMP, CUANTUMA, RUDACOD FROM O "
                                    "ORDER BY IDCERERE, IDOM, rowid"));
    while (q.next()) {
        const auto it = indexOf.constFind(q.integer(0));
        if (it == indexOf.cend())
            continue;
        ImportedPerson p;
        p.name = textOf(q, 1);
        p.cnp = textOf(q, 2);
        p.income = amount(q, 3, "Oameni.dbf", "CUANTUMV") + amount(q, 4, "Oameni.dbf", "CUANTUMP")
                   + amount(q, 5, "Oameni.dbf", "CUANTUMA");
        p.role = roleFromRelationCode(codeOf(q, 6));
        out[*it].persons.append(p);
    }
    return out;
}

QList<ImportedApplication> readAsf(dbf::Database &db)
{
    QHash<qint64, Inquiry> latest;
    {
        dbf::Query q(db, QStringLiteral("SELECT rowid, IDANCHET, IDCERERE, LADATA, TMEMBRI FROM A"));
        while (q.next()) {
            Inquiry inquiry;
            inquiry.order = q.integer(0);
            inquiry.id = q.integer(1);
            inquiry.date = q.date(3);
            inquiry.members = wholeNumber(q, 4, "Anchete.dbf", "TMEMBRI", 5);
            keepLatest(latest, q.integer(2), inquiry);
        }
    }
    QList<ImportedApplication> all;
    QHash<qint64, qsizetype> indexOf;
    {
        dbf::Query q(db, QStringLiteral("SELECT %1, L416, NRCAMERE, ASIG FROM C WHERE TRIM(STARE)=? ORDER BY IDCERERE, rowid")
                             .arg(kCommonColumns.arg(QStringLiteral("STRADA"), QStringLiteral("APT"))),
                     {QStringLiteral("ACTIVA")});
        while (q.next()) {
            const qint64 id = q.integer(0);
            const auto inquiry = latest.constFind(id);
            ImportedApplication a = commonPart(q, indexOf);
            const int c = kFirstOwnColumn;
            a.l416 = textOf(q, c);
            a.rooms = wholeNumber(q, c + 1, "Cereri.dbf", "NRCAMERE", 6);
            a.asig = textOf(q, c + 2);
            a.asf = QStringLiteral("X");
            if (inquiry == latest.cend())
                continue;  // no inquiry: nothing says who the family is
            a.members = inquiry->members;
            indexOf.insert(id, all.size());
            all.append(a);
        }
    }
    dbf::Query q(db, QStringLiteral("SELECT IDCERERE, IDANCHET, NUME, CNPDATA, CUANTUMV, CUANTUMA, RUDACOD FROM O "
                                    "ORDER BY IDCERERE, RUDACOD, rowid"));
    while (q.next()) {
        const qint64 application = q.integer(0);
        const auto it = indexOf.constFind(application);
        if (it == indexOf.cend() || latest.value(application).id != q.integer(1))
            continue;  // a person of an earlier inquiry, or of an application not taken
        ImportedPerson p;
        p.name = textOf(q, 2);
        p.cnp = textOf(q, 3);
        p.income = amount(q, 4, "Oameni.dbf", "CUANTUMV") + amount(q, 5, "Oameni.dbf", "CUANTUMA");
        p.role = roleFromRelationCode(codeOf(q, 6));
        ImportedApplication &a = all[*it];
        a.persons.append(p);
        a.income += p.income;
        checkTotal(a.income, "Oameni.dbf");
    }
    // An application whose latest inquiry names nobody is not imported.
    QList<ImportedApplication> out;
    out.reserve(all.size());
    for (ImportedApplication &a : all)
        if (!a.persons.isEmpty())
            out.append(std::move(a));
    return out;
}

// The scratch folder goes whatever way the reading ends.
struct ScratchFolder {
    QString path;
    ~ScratchFolder()
    {
        if (!path.isEmpty())
            DeleteFolder(path);
    }
};

}  // namespace

int registerMonthKey(RegisterKind kind) { return kind == RegisterKind::Vmg ? 1 : 2; }

QString registerKindName(RegisterKind kind) { return kind == RegisterKind::Vmg ? QStringLiteral("VMG") : QStringLiteral("ASF"); }

QString registerDamagedTitle(RegisterKind kind)
{
    return kind == RegisterKind::Vmg ? QStringLiteral("Preluare L416") : QStringLiteral("Preluare ASF");
}

QString registerDoneTitle(RegisterKind kind)
{
    return kind == RegisterKind::Vmg ? QStringLiteral("Import din Legea 416") : QStringLiteral("Import din ASF");
}

QString registerLogText(RegisterKind kind)
{
    return kind == RegisterKind::Vmg ? QStringLiteral("Import date din L416.") : QStringLiteral("Import date din ASF.");
}

QString roleFromRelationCode(const std::optional<qint64> &code)
{
    if (code == 1)
        return QStringLiteral("beneficiar");
    if (code == 2 || code == 3)
        return QStringLiteral("partener");
    if (code == 4)
        return QStringLiteral("copil");
    return QStringLiteral("adult");
}

QString domicileText(const QString &street, const QString &number, const QString &block, const QString &staircase,
                     const QString &floor, const QString &flat)
{
    QString text;
    auto part = [&](const char *label, const QString &value) {
        if (!value.trimmed().isEmpty())
            text += QLatin1String(label) + value;
    };
    part("str.", street);
    part(" nr.", number);
    part(" bl.", block);
    part(" sc.", staircase);
    part(" et.", floor);
    part(" ap.", flat);
    // a quote at an end of a part becomes a blank there
    return text::cleanText(text).trimmed().toUpper();
}

qint64 RegisterArchiveContent::personCount() const
{
    qint64 n = 0;
    for (const ImportedApplication &a : applications)
        n += a.persons.size();
    return n;
}

RegisterArchiveContent readRegisterTables(RegisterKind kind, const QString &folder, const RegisterImportLimits &limits)
{
    RegisterArchiveContent content;
    try {
        const QList<ExpectedTable> expected = tablesOf(kind);
        QHash<QString, QSet<QString>> present;
        QHash<QString, QString> paths;
        for (const ExpectedTable &table : expected) {
            const QString path = findEntry(folder, QString::fromLatin1(table.file));
            if (path.isEmpty())
                damaged(QStringLiteral("lipseste tabela %1").arg(QString::fromLatin1(table.file)));
            present.insert(QString::fromLatin1(table.alias), checkTable(path, table, limits));
            paths.insert(QString::fromLatin1(table.alias), path);
        }
        dbf::Database db;
        for (const ExpectedTable &table : expected) {
            try {
                // The other registers' programs leave the code page out of many tables; theirs is 1250.
                db.attach(QString::fromLatin1(table.alias), paths.value(QString::fromLatin1(table.alias)), 1250);
            } catch (const dbf::DbError &e) {
                damaged(e.message());
            }
        }
        try {
            content.applications = kind == RegisterKind::Vmg ? readVmg(db, present.value(QStringLiteral("A"))) : readAsf(db);
        } catch (const dbf::DbError &e) {
            damaged(e.message());
        }
        content.ok = true;
    } catch (const Damaged &d) {
        content.damaged = true;
        content.error = d.reason;
        content.applications.clear();
    }
    return content;
}

RegisterArchiveContent readRegisterArchive(RegisterKind kind, const QString &archive, const QString &temporaryFolder,
                                           const RegisterImportProgress &progress, const RegisterImportLimits &limits)
{
    RegisterArchiveContent content;
    ScratchFolder scratch{FreshTempFolder(temporaryFolder, registerKindName(kind))};
    if (scratch.path.isEmpty()) {
        content.error = QStringLiteral("Nu pot crea un folder de lucru in %1").arg(QDir::toNativeSeparators(temporaryFolder));
        return content;
    }
    QString error;
    backup::ArchiveFault fault = backup::ArchiveFault::None;
    const bool unpacked = backup::unpackArchive(
        archive, scratch.path, &error,
        [&](qint64 position, qint64 maximum) {
            if (progress)
                progress(kUnpacking, position, maximum);
        },
        limits.archive, &fault);
    if (!unpacked) {
        content.damaged = fault == backup::ArchiveFault::Damaged;
        content.error = error;
        return content;
    }
    return readRegisterTables(kind, scratch.path, limits);
}

RegisterImportOutcome replaceRegisterImport(Store &store, ActionLog &log, RegisterKind kind,
                                            const QList<ImportedApplication> &applications,
                                            const RegisterImportProgress &progress)
{
    RegisterImportOutcome outcome;
    const int month = registerMonthKey(kind);
    qint64 personCount = 0;
    for (const ImportedApplication &a : applications)
        personCount += a.persons.size();
    dbf::Database &db = store.db();
    db.transaction([&] {
        // Nobody adds members to the old import between their removal and its applications'.
        db.holdForChange(QStringLiteral("Cereri"));
        db.holdForChange(QStringLiteral("Oameni"));
        if (progress)
            progress(kTakingData, 0, applications.size());
        db.exec(QStringLiteral("DELETE FROM Oameni WHERE NRCRT IN (SELECT NRCRT FROM Cereri WHERE LUNACRT=?)"), {month});
        outcome.replacedApplications = db.exec(QStringLiteral("DELETE FROM Cereri WHERE LUNACRT=?"), {month});
        if (!applications.isEmpty()) {
            // One reservation per key: a lock and a rewrite of the key store per row would cost
            // more than the rows.
            qint64 nextApplication = store.NextKeys(QStringLiteral("NRCRT"), applications.size());
            qint64 nextPerson = personCount > 0 ? store.NextKeys(QStringLiteral("NROM"), personCount) : 0;
            dbf::Query addApplication(
                db, QStringLiteral("INSERT INTO Cereri (NRCRT,LUNADEC,LUNACRT,SUBSEMN,CNP,LOCALIT,ADRESA,NR_MEMBRI,TVENIT,"
                                   "L416,ASF,STCIV,SITSCOL,NRCAM,ASIG,CUANTUM,TOTAL,NR_LUNI,NR_DISP,NR_CERE,DATACERE,"
                                   "STATUT,CUAJUT,SUMAL,SUMAG,SUMAE,SUMAT,CUMODIF,SITPROF,MOTIVR,COPII14,COPII18) VALUES "
                                   "(?,0,?,?,?,?,?,?,?,?,?,?,?,?,?,0,0,5,'0',?,?,'APROBAT','X',0,0,0,0,'','','',0,0)"));
            dbf::Query addPerson(db, QStringLiteral("INSERT INTO Oameni (NROM,NRCRT,TITULAR,CNP,VENIT,CALITATE) "
                                                    "VALUES (?,?,?,?,?,?)"));
            qint64 done = 0;
            for (const ImportedApplication &a : applications) {
                const qint64 key = nextApplication++;
                const QVariantList values{key, month, a.applicant, a.cnp, a.locality, a.address, a.members,
                                          a.income.toFixed(2), a.l416, a.asf, a.civilState, a.schooling, a.rooms,
                                          a.asig, a.number, a.date.isValid() ? QVariant(a.date) : QVariant()};
                for (int i = 0; i < values.size(); ++i)
                    addApplication.bind(i + 1, values[i]);
                addApplication.next();
                ++outcome.applications;
                for (const ImportedPerson &p : a.persons) {
                    const QVariantList person{nextPerson++, key, p.name, p.cnp, p.income.toFixed(2), p.role};
                    for (int i = 0; i < person.size(); ++i)
                        addPerson.bind(i + 1, person[i]);
                    addPerson.next();
                    ++outcome.members;
                }
                if (progress && (++done % 50 == 0 || done == applications.size()))
                    progress(kTakingData, done, applications.size());
            }
        }
        log.LogAction(registerLogText(kind));
    });
    return outcome;
}

RegisterImportResult importRegisterArchive(Store &store, ActionLog &log, RegisterKind kind, const QString &archive,
                                           const QString &temporaryFolder, const RegisterImportProgress &progress,
                                           const RegisterImportLimits &limits)
{
    RegisterImportResult result;
    const RegisterArchiveContent content = readRegisterArchive(kind, archive, temporaryFolder, progress, limits);
    if (!content.ok) {
        result.damaged = content.damaged;
        result.error = content.error;
        return result;
    }
    try {
        result.outcome = replaceRegisterImport(store, log, kind, content.applications, progress);
        result.ok = true;
    } catch (const dbf::DbError &e) {
        result.error = e.message();
    } catch (const std::exception &e) {
        result.error = QString::fromUtf8(e.what());
    }
    return result;
}

}  // namespace vatrix
