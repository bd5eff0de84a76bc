#pragma once
// The generated Cereri.dbf the benchmarks run on: 500 000 rows, 50 months of 10 000.

#include "core/dbf/dbf_table.h"
#include "tests/dbf/cereri_schema.h"

#include <QDir>
#include <QFile>

#include <random>

namespace vatrix::bench {

using namespace vatrix::dbf;
using vatrix::dbf::test::cereriFields;

constexpr int kMonths = 50;
constexpr int kPerMonth = 10000;
constexpr int kFirstMonth = 24240;
constexpr int kWorkMonth = kFirstMonth + 37;

// Writes the records straight into the file: 500 000 INSERT statements would measure the
// writer, not the reader.
inline QString benchTable()
{
    const QString dir = QDir::temp().filePath("vatrix_dbf_bench");
    const QString path = dir + "/Cereri.dbf";
    if (recordCount(path, nullptr) == qint64(kMonths) * kPerMonth)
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
    for (int m = 0; m < kMonths; ++m) {
        for (int i = 0; i < kPerMonth; ++i) {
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


}  // namespace vatrix::bench
