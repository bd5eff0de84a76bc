// The compound file container: what we write is read by xlrd's reader and by ours, across the
// mini stream cut-off and past the 109 FAT sectors the header can name.

#include "documents/sheet/compound_file.h"
#include "sheet_test_support.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>

using namespace vatrix::sheet;

TEST(CompoundFileTest, StreamsOfEverySizeRoundTrip)
{
    const QList<qsizetype> sizes = {0, 1, 63, 64, 65, 4095, 4096, 4097, 100000, 8 * 1024 * 1024};
    CompoundFile c;
    c.clear();
    QList<QByteArray> data;
    for (int i = 0; i < sizes.size(); ++i) {
        QByteArray d(sizes[i], '\0');
        for (qsizetype k = 0; k < d.size(); ++k)
            d[k] = char((k * 31 + i * 7) & 0xFF);
        data << d;
        c.addStream(QStringLiteral("S%1").arg(i), d);
    }
    QByteArray file;
    ASSERT_TRUE(c.write(&file));

    CompoundFile back;
    ASSERT_TRUE(back.read(file)) << back.errorString().toStdString();
    for (int i = 0; i < sizes.size(); ++i) {
        const int at = back.find(QStringLiteral("s%1").arg(i));
        ASSERT_GE(at, 0);
        EXPECT_EQ(back.entries()[at].data, data[i]) << sizes[i];
    }

    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("c.cfb")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(file);
    f.close();
    const QJsonObject seen = vatrix::sheet::test::inspect(QStringLiteral("read_cfb.py"), f.fileName());
    for (int i = 0; i < sizes.size(); ++i) {
        const QJsonArray s = seen.value(QStringLiteral("S%1").arg(i)).toArray();
        ASSERT_EQ(s.size(), 2) << i;
        EXPECT_EQ(s[0].toInteger(), sizes[i]);
        EXPECT_EQ(s[1].toString(), QString::fromLatin1(QCryptographicHash::hash(data[i], QCryptographicHash::Sha1).toHex()));
    }
}

TEST(CompoundFileTest, DamagedHeadersAndChainsAreRefused)
{
    CompoundFile c;
    c.clear();
    c.addStream(QStringLiteral("Workbook"), QByteArray(5000, 'a'));
    c.addStream(QStringLiteral("Small"), QByteArray(100, 'b'));
    QByteArray good;
    ASSERT_TRUE(c.write(&good));

    auto patched = [&](int at, quint32 value) {
        QByteArray b = good;
        for (int k = 0; k < 4; ++k)
            b[at + k] = char((value >> (8 * k)) & 0xFF);
        return b;
    };
    // the directory starts after the 10 Workbook sectors, the mini stream and the mini FAT
    const QList<QByteArray> bad = {
        good.left(511),
        patched(0x2C, 0),           // no FAT sector
        patched(0x2C, 1000),        // more FAT sectors than the file has
        patched(0x30, 0x7FFFFFFF),  // directory outside the file
        patched(0x4C, 0x7FFFFFFF),  // FAT sector outside the file
        patched(0x1E, 0x000C),      // sector size of version 4 in a version 3 header
    };
    for (const QByteArray &b : bad) {
        CompoundFile r;
        EXPECT_FALSE(r.read(b));
        EXPECT_FALSE(r.errorString().isEmpty());
    }
    // a FAT that loops back on itself
    QByteArray loop = good;
    const quint32 fatSector = quint32(quint8(good[0x4C]));
    const qsizetype fatAt = (fatSector + 1) * 512;
    loop[fatAt + 4 * 3] = 0;
    loop[fatAt + 4 * 3 + 1] = 0;
    loop[fatAt + 4 * 3 + 2] = 0;
    loop[fatAt + 4 * 3 + 3] = 0;
    CompoundFile r;
    EXPECT_FALSE(r.read(loop));
}
