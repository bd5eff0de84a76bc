#include "dbf_test_support.h"

#include "core/dbf/record_cursor.h"
#include "core/dbf/sql_database.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QtEndian>
#include <QJsonDocument>
#include <QProcess>

#include <random>

#include <sys/wait.h>
#include <unistd.h>

namespace vatrix::dbf::test {

QList<FieldSpec> oameniFields()
{
    return {Decimal("NROM", 10, 0), Decimal("NRCRT", 12, 0), Char("TITULAR", 32), Char("CNP", 13),
            Decimal("VENIT", 10, 2), Char("CALITATE", 12)};
}

QJsonObject readWithDbfread(const QString &path, const QString &encoding)
{
    // conv turns values JSON cannot carry into ones it can. The datetime test must come before the
    // date test, since a Python datetime is also a date and would lose its time. Column '0'
    // (_NullFlags) is left out along with the memo types.
    static const char *script = R"PY(
import datetime, decimal, json, sys
import dbfread
enc = sys.argv[2] or None
class NoMemo(dbfread.FieldParser):
    def parseM(self, field, data): return None
t = dbfread.DBF(sys.argv[1], encoding=enc, ignore_missing_memofile=True, char_decode_errors='strict',
                parserclass=NoMemo, recfactory=lambda items: [v for n, v in items])
keep = [i for i, f in enumerate(t.fields) if f.type not in ('M', 'G', 'P', '0')]
def conv(v):
    if isinstance(v, datetime.datetime): return v.strftime('%Y-%m-%d %H:%M:%S')
    if isinstance(v, datetime.date): return v.isoformat()
    if isinstance(v, bool): return int(v)
    if isinstance(v, decimal.Decimal): return float(v)
    return v
rows = [[conv(r[i]) for i in keep] for r in t]
print(json.dumps({'fields': [[t.fields[i].name, t.fields[i].type, t.fields[i].length, t.fields[i].decimal_count] for i in keep], 'rows': rows}))
)PY";
    QProcess p;
    p.start(QStringLiteral(VATRIX_SYSTEM_PYTHON), {QStringLiteral("-c"), QString::fromUtf8(script), path, encoding});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "dbfread failed on " << path.toStdString() << ": " << p.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

QList<qint64> monthThroughCursor(Database &db, int month)
{
    RecordCursor cursor(db, "Cereri");
    cursor.whereEquals("LUNACRT", month);
    const int nrcrt = cursor.columnIndex("NRCRT");
    QList<qint64> rows;
    while (cursor.next())
        rows << cursor.integer(nrcrt);
    return rows;
}

bool rewriteMonthBehindTheEngine(const QString &path, qint64 record, int from, int to)
{
    // The bytes are changed without the engine, so nothing in the header is touched.
    QByteArray bytes = readFile(path);
    if (bytes.size() < 32)
        return false;
    const int headerLength = qFromLittleEndian<quint16>(bytes.constData() + 8);
    const int recordLength = qFromLittleEndian<quint16>(bytes.constData() + 10);
    // Byte 0 of a record is its deletion mark, so the first field starts at 1.
    int offset = 1;
    for (const FieldSpec &f : cereriFields()) {
        if (f.name == "LUNACRT")
            break;
        offset += f.width;
    }
    // Records count from 1. With a 500-byte header, 200-byte records and the field at offset 21,
    // record 3 has its month at 500 + 2 * 200 + 21 = 921.
    const qint64 at = headerLength + (record - 1) * recordLength + offset;
    // Numbers are stored right-aligned, so 24290 is compared as five blanks and five digits. A
    // record past the end gives a short slice and fails here too, before anything is written.
    if (bytes.mid(at, 10) != QByteArray::number(from).rightJustified(10, ' '))
        return false;
    bytes.replace(at, 10, QByteArray::number(to).rightJustified(10, ' '));
    writeFile(path, bytes);
    return true;
}

// A file that cannot be opened and an empty file both give an empty array.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT leaves only this function: the calling test goes on, marked as failed.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

pid_t spawn(const std::function<int()> &body)
{
    const pid_t pid = fork();
    if (pid == 0) {
        int code = 1;
        try {
            code = body();
        } catch (...) {
        }
        // _exit skips the exit handlers and stdio buffers copied from the parent, so the child
        // neither repeats the parent's output nor runs the rest of the tests.
        _exit(code);
    }
    return pid;
}

ChildSignal::ChildSignal()
{
    if (pipe(fds_) != 0)
        fds_[0] = fds_[1] = -1;
}

ChildSignal::~ChildSignal()
{
    for (int fd : fds_) {
        if (fd >= 0)
            close(fd);
    }
}

bool ChildSignal::send()
{
    const char c = 1;
    return write(fds_[1], &c, 1) == 1;
}

bool ChildSignal::wait()
{
    char c;
    return read(fds_[0], &c, 1) == 1;
}

int waitFor(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    // Only the low 8 bits of an exit code survive, so a body must keep its results within 0..255.
    return WEXITSTATUS(status);
}

bool waitForKill(pid_t pid, int signal)
{
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFSIGNALED(status) && WTERMSIG(status) == signal;
}

// An application table with what real files hold besides clean values: blank and
// overflowed numbers, decimal commas, blank and impossible dates, letters of code page 1250,
// deleted records, a name that is all blanks.
void seedApplicationsWithMembers(const QString &folder)
{
    ASSERT_TRUE(createTable(folder + "/Cereri.dbf", cereriFields(), nullptr));
    ASSERT_TRUE(createTable(folder + "/Oameni.dbf", oameniFields(), nullptr));
    Database db;
    db.attach("Cereri", folder + "/Cereri.dbf");
    db.attach("Oameni", folder + "/Oameni.dbf");
    db.transaction([&] {
        for (int k = 1; k <= 150; ++k) {
            db.exec(QStringLiteral("INSERT INTO Cereri (NRCRT, SUBSEMN, NR_CERE, TOTAL) VALUES (?, ?, 0, ?)"),
                    {k, QStringLiteral("Solicitant %1").arg(k), QStringLiteral("%1.10").arg(k)});
            for (int m = 0; m < 2; ++m)
                db.exec(QStringLiteral("INSERT INTO Oameni (NROM, NRCRT, TITULAR) VALUES (?, ?, ?)"),
                        {k * 10 + m, k, QStringLiteral("Membru %1").arg(m)});
        }
    });
}

// An application table with what real files hold besides clean values: blank and
// overflowed numbers, decimal commas, blank and impossible dates, letters of code page 1250,
// deleted records, a name that is all blanks.
QString generatedCereri(const QString &dir, int rows)
{
    const QString path = dir + "/Cereri.dbf";
    const QList<FieldSpec> fields = cereriFields();
    EXPECT_TRUE(createTable(path, fields, nullptr));
    QByteArray bytes = readFile(path);
    bytes.chop(1);  // the end mark
    // A fixed seed gives the same table on each run.
    std::mt19937 random(11);
    static const char *names[] = {"Popescu Ion", "Ionescu \xAA" "tefan", "\xC2" "rbore Ana", "", "Stan  Maria", "Z",
                                  "\xDE" "ig\xE3nescu", "Dinu", "POPESCU ION", "Popescu Ionut"};
    static const char *numbers[] = {"", "0", "-12", "123.45", "99,5", "*****", "1e3", "-0.005", "7", "abc", "  3.10"};
    static const char *dates[] = {"20240115", "        ", "00000000", "20241345", "19991231", "2024011A"};
    for (int r = 0; r < rows; ++r) {
        // r = 5, 18, 31... are marked deleted, that is records 6, 19, 32.
        QByteArray rec(1, r % 13 == 5 ? '*' : ' ');
        for (const FieldSpec &s : fields) {
            QByteArray v;
            if (s.name == "NRCRT")
                v = QByteArray::number(r + 1);
            else if (s.name == "LUNACRT")
                v = QByteArray::number(24290 + int(random() % 4));
            else if (s.type == 'N')
                v = numbers[random() % 11];
            else if (s.type == 'D')
                v = dates[random() % 6];
            else
                v = names[random() % 10];
            v = v.left(s.width);
            rec += s.type == 'N' ? QByteArray(s.width - v.size(), ' ') + v : v + QByteArray(s.width - v.size(), ' ');
        }
        bytes += rec;
    }
    bytes += '\x1A';
    // The record count in the header is still 0 from createTable; it is set here, low byte first:
    // 300 rows become 2C 01 00 00.
    for (int k = 0; k < 4; ++k)
        bytes[4 + k] = char((rows >> (8 * k)) & 0xFF);
    writeFile(path, bytes);
    return path;
}

}  // namespace vatrix::dbf::test
