// Damaged workbooks: fixed-seed byte flips and truncations of the fixtures and of our own files
// must make open() fail cleanly or succeed; what opens must also save and read again.

#include "documents/sheet/workbook.h"
#include "documents/sheet/zip_archive.h"
#include "sheet_test_support.h"

#include <QFile>

#include <random>

using namespace vatrix::sheet;

namespace {

QByteArray ownWorkbook(std::unique_ptr<Workbook> book)
{
    book->addSheet(QStringLiteral("Date"));
    book->addSheet(QStringLiteral("Total"));
    for (int r = 1; r <= 40; ++r) {
        book->setCell(r, 1, CellValue::text(QStringLiteral("Rând %1").arg(r)));
        book->setCell(r, 2, CellValue::number(r * 1.25));
        book->setFormula(r, 3, QStringLiteral("B%1*2+SUM(B1:B%1)").arg(r));
    }
    book->mergeCells({41, 1, 41, 3});
    QByteArray out;
    QString error;
    EXPECT_TRUE(book->serialize(&out, &error));
    return out;
}

// Returns whether the damaged file opened.
bool exercise(const QByteArray &data)
{
    QString error;
    auto book = Workbook::openData(data, QStringLiteral("fuzz.xls"), &error);
    if (!book) {
        EXPECT_TRUE(error.contains(QStringLiteral("fuzz.xls")));
        return false;
    }
    for (int s = 0; s < book->sheetCount(); ++s) {
        book->setActiveSheet(s);
        for (int r = 1; r <= qMin(book->lastRow(), 50); ++r)
            for (int c = 1; c <= qMin(book->lastColumn(), 20); ++c)
                book->cellText(r, c);
        book->insertRowCopies(2, 2, &error);
    }
    QByteArray out;
    if (book->serialize(&out, &error))
        Workbook::openData(out, QStringLiteral("fuzz.xls"), &error);
    return true;
}

}  // namespace

TEST(RobustnessTest, DamagedWorkbooksNeverCrash)
{
    QList<QByteArray> seeds = {ownWorkbook(Workbook::createXls()), ownWorkbook(Workbook::createXlsx())};
    if (vatrix::sheet::test::fixturesPresent()) {
        for (const char *name : {"Formate.xls", "profiles.xls", "ragged.xls", "sample.xlsx"}) {
            QFile f(vatrix::sheet::test::fixturePath(QString::fromLatin1(name)));
            if (f.open(QIODevice::ReadOnly))
                seeds << f.readAll();
        }
    }
    std::mt19937 random(20261215);
    for (const QByteArray &seed : seeds) {
        int opened = 0;
        for (int round = 0; round < 150; ++round) {
            QByteArray data = seed;
            const int flips = 1 + int(random() % 8);
            ZipArchive zip;
            if (round % 2 == 0 && zip.read(seed)) {
                // damage the XML inside the package, past the checksums that guard the zip
                const QStringList names = zip.names();
                const QString name = names[random() % names.size()];
                QByteArray xml = zip.data(name);
                for (int k = 0; k < flips && !xml.isEmpty(); ++k)
                    xml[random() % xml.size()] = "<>/=\"' a1:9&\x01"[random() % 13];
                zip.setData(name, xml);
                zip.write(&data);
            } else {
                for (int k = 0; k < flips; ++k)
                    data[random() % data.size()] = char(random() & 0xFF);
            }
            if (round % 5 == 0)
                data.truncate(random() % data.size());
            opened += exercise(data);
        }
        // flips that miss the structures leave a file that opens: the deep paths ran too
        EXPECT_GT(opened, 5);
        // every truncation point of the header and of the first sectors
        for (int cut = 0; cut < qMin<qsizetype>(seed.size(), 3000); cut += 97)
            exercise(seed.left(cut));
    }
}
