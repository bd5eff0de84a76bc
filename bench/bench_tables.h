#pragma once
// The generated tables the benchmarks run on: Cereri.dbf of 500 000 rows, 50 months of 10 000,
// and Oameni.dbf of 1 500 000 members, three per application.

#include "core/dbf/dbf_table.h"
#include "core/store.h"
#include "tests/dbf/cereri_schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <random>

namespace vatrix::bench {

using namespace vatrix::dbf;
using vatrix::dbf::test::cereriFields;

constexpr int kMonths = 50;
constexpr int kPerMonth = 10000;
constexpr int kFirstMonth = 24240;
// Month 24277, the 38th of the 50: 370,000 rows lie before it in the file and 120,000 after it.
constexpr int kWorkMonth = kFirstMonth + 37;

/// The size of a generated folder: the default one above, or another kept in a folder of its own.
struct BenchShape {
    int months = kMonths;
    int perMonth = kPerMonth;
    qint64 applications() const { return qint64(months) * perMonth; }
    QString folder() const
    {
        const QString base = QDir::temp().filePath("vatrix_dbf_bench");
        return months == kMonths && perMonth == kPerMonth ? base : base + QStringLiteral("_%1x%2").arg(months).arg(perMonth);
    }
};

// Writes the records straight into the file: 500 000 INSERT statements would measure the
// writer, not the reader.
inline QString benchTable(const BenchShape &shape = {})
{
    const QString dir = shape.folder();
    const QString path = dir + "/Cereri.dbf";
    if (recordCount(path, nullptr) == shape.applications())
        return path;
    QDir().mkpath(dir);
    QFile::remove(path);
    const QList<FieldSpec> fields = cereriFields();
    QString error;
    if (!createTable(path, fields, &error))
        qFatal("%s", qPrintable(error));
    QFile f(path);
    f.open(QIODevice::ReadWrite);
    QByteArray header = f.read(32 + 32 * fields.size() + 1);
    int recordLength = 1;
    for (const FieldSpec &s : fields)
        recordLength += s.width;

    static const char *names[] = {"Popescu", "Ionescu", "Dumitru", "Stan", "Stoica", "Gheorghe", "Rusu", "Munteanu",
                                  "Matei", "Constantin", "Serban", "Marin", "Tudor", "Florea", "Dinu", "Ene"};
    static const char *given[] = {"Ion", "Maria", "Vasile", "Elena", "Gheorghe", "Ana", "Nicolae", "Ioana",
                                  "Stefan", "Mihaela", "Costel", "Daniela"};
    std::mt19937 random(7);
    QByteArray block;
    qint64 nr = 0;
    f.seek(header.size());
    for (int m = 0; m < shape.months; ++m) {
        for (int i = 0; i < shape.perMonth; ++i) {
            ++nr;
            QByteArray rec(1, ' ');
            auto put = [&](const FieldSpec &s, QByteArray v) {
                if (s.type == 'N')
                    rec += QByteArray(s.width - v.size(), ' ') + v;
                else
                    rec += v.left(s.width) + QByteArray(qMax<qsizetype>(0, s.width - v.size()), ' ');
            };
            for (const FieldSpec &s : fields) {
                const QString n = s.name;
                if (n == "NRCRT") put(s, QByteArray::number(nr));
                else if (n == "LUNACRT" || n == "LUNADEC") put(s, QByteArray::number(kFirstMonth + m));
                else if (n == "SUBSEMN" || n == "TITT" || n == "TITG")
                    put(s, QByteArray(names[random() % 16]) + ' ' + given[random() % 12] + "\xBA\xFE");
                else if (n.startsWith("CNP")) put(s, QByteArray::number(1800000000000LL + random() % 99999999));
                else if (n == "LOCALIT") put(s, "Localitatea " + QByteArray::number(int(random() % 40)));
                else if (n == "ADRESA") put(s, "Str. Mihai Viteazu nr. " + QByteArray::number(int(random() % 300)));
                else if (s.type == 'N' && s.decimals > 0)
                    put(s, QByteArray::number(double(random() % 500000) / 100, 'f', s.decimals));
                else if (s.type == 'N') put(s, QByteArray::number(int(random() % 9)));
                else if (s.type == 'D') put(s, i % 7 ? QByteArray("20240115") : QByteArray());
                else if (n == "STATUT") put(s, i % 5 ? "APROBAT" : "RESPINS");
                else if (s.width == 1) put(s, i % 2 ? "X" : "");
                else put(s, n.toLatin1() + ' ' + QByteArray::number(i));
            }
            block += rec;
        }
        f.write(block);
        block.clear();
    }
    f.write("\x1A");
    const quint32 count = quint32(nr);
    for (int k = 0; k < 4; ++k)
        header[4 + k] = char((count >> (8 * k)) & 0xFF);
    f.seek(0);
    f.write(header.left(8));
    f.close();
    Q_UNUSED(recordLength);
    return path;
}

// Three members per application of benchTable(), written straight into the file as well.
inline QString benchMembersTable(const BenchShape &shape = {})
{
    const QString path = shape.folder() + "/Oameni.dbf";
    const qint64 rows = shape.applications() * 3;
    if (recordCount(path, nullptr) == rows)
        return path;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    CreateMembersTable(path);
    QFile f(path);
    f.open(QIODevice::ReadWrite);
    const qint64 headerSize = f.size() - 1;  // without the end mark
    f.seek(headerSize);
    std::mt19937 random(11);
    const char *roles[] = {"beneficiar", "partener", "copil"};
    QByteArray block;
    for (qint64 r = 0; r < rows; ++r) {
        auto number = [](qint64 v, int width) {
            const QByteArray t = QByteArray::number(v);
            return QByteArray(width - t.size(), ' ') + t;
        };
        auto text = [](QByteArray v, int width) { return v.left(width) + QByteArray(qMax<qsizetype>(0, width - v.size()), ' '); };
        block += ' ' + number(r + 1, 10) + number(r / 3 + 1, 12) + text("MEMBRU " + QByteArray::number(r), 32)
                 + text(QByteArray::number(1800000000000LL + random() % 99999999), 13)
                 + text(QByteArray::number(double(random() % 300000) / 100, 'f', 2).rightJustified(10, ' '), 10)
                 + text(roles[r % 3], 12);
        if (block.size() > (1 << 22)) {
            f.write(block);
            block.clear();
        }
    }
    f.write(block);
    f.write("\x1A");
    f.seek(4);
    const quint32 count = quint32(rows);
    char bytes[4];
    for (int k = 0; k < 4; ++k)
        bytes[k] = char((count >> (8 * k)) & 0xFF);
    f.write(bytes, 4);
    return path;
}

}  // namespace vatrix::bench
