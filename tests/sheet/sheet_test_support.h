/*
 * Runs a Python reader over a saved workbook and turns its JSON into Qt objects, so tests can
 * compare our engine with an independent one. A test saves a file, passes its path to inspect(),
 * picks a sheet object from the result and looks up cells and formulas by 1-based "row,column"
 * keys. A failed reader run is recorded as a test failure and yields an empty object, so lookups
 * then find nothing. The rest locates optional fixtures, skips tests without them, and builds a
 * small template workbook for either format.
 */
#pragma once
// Shared by the workbook tests: running the independent Python readers and finding fixtures.

#include "documents/sheet/workbook.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace vatrix::sheet::test {

/// Runs tests/sheet/data/<script> on `path` with Debian's python3 and parses its JSON output.
inline QJsonObject inspect(const QString &script, const QString &path)
{
    QProcess p;
    p.start(QStringLiteral(VATRIX_SYSTEM_PYTHON),
            {QStringLiteral(VATRIX_TEST_DATA_DIR) + u'/' + script, path});
    // The wait comes first because the exit code means nothing until the process has ended. The
    // limit is one minute.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        // ADD_FAILURE does not leave the function; ASSERT macros cannot be used here, since they
        // return without a value.
        ADD_FAILURE() << script.toStdString() << " failed on " << path.toStdString() << ": "
                      << p.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

inline QString fixturePath(const QString &name)
{
    return QStringLiteral(VATRIX_FIXTURES_DIR "/sheets/") + name;
}

inline bool fixturesPresent()
{
    return QDir(QStringLiteral(VATRIX_FIXTURES_DIR "/sheets")).exists();
}

/// The JSON cell of "row,col" in a sheet object: [type, value, xf].
inline QJsonArray cellOf(const QJsonObject &sheet, int row, int column)
{
    // Each lookup that misses gives an empty value, so an absent cell ends as an empty array.
    return sheet.value(QStringLiteral("cells")).toObject().value(QStringLiteral("%1,%2").arg(row).arg(column)).toArray();
}

inline QString formulaOf(const QJsonObject &sheet, int row, int column)
{
    return sheet.value(QStringLiteral("formulas")).toObject().value(QStringLiteral("%1,%2").arg(row).arg(column)).toString();
}

// A template sheet shaped like the payment statement: header rows, template row 11 with a row
// total, a merge inside the row and one spanning it, totals below; built into `book`.
inline std::unique_ptr<Workbook> buildTemplate(std::unique_ptr<Workbook> book)
{
    EXPECT_EQ(book->addSheet(QStringLiteral("Cumulat")), 0);
    EXPECT_EQ(book->addSheet(QStringLiteral("Suplimente")), 1);
    book->setActiveSheet(0);
    CellFormat boxed;
    boxed.thinBorder = true;
    const int box = book->addFormat(boxed);
    CellFormat boldFormat;
    boldFormat.bold = true;
    const int bold = book->addFormat(boldFormat);
    book->setCell(1, 1, CellValue::text(QStringLiteral("R O M A N I A")));
    book->setCellFormat(1, 1, bold);
    // This cell sits just above the template row, so that SUM(G10:G11) below spans the insertion
    // point.
    book->setCell(10, 7, CellValue::number(0));
    book->setCell(11, 1, CellValue::text(QStringLiteral("%NRCRT")));
    book->setCell(11, 2, CellValue::text(QStringLiteral("#Titular")));
    book->setCellFormat(11, 2, box);
    book->setCell(11, 7, CellValue::text(QStringLiteral("#CUANTUM")));
    for (int c = 9; c <= 12; ++c)
        book->setCell(11, c, CellValue::number(c));
    // The row total adds the cells just set: 9 + 10 + 11 + 12 = 42.
    EXPECT_TRUE(book->setFormula(11, 13, QStringLiteral("SUM(I11:L11)")));
    EXPECT_TRUE(book->setFormula(11, 14, QStringLiteral("G10+1")));
    // An absolute reference to the totals row, which moves down when rows are inserted above it.
    EXPECT_TRUE(book->setFormula(11, 16, QStringLiteral("$G$12*2")));
    book->setCell(11, 15, CellValue::text(QStringLiteral("#DBF")));
    book->setCell(12, 6, CellValue::text(QStringLiteral("TOTAL GENERAL")));
    EXPECT_TRUE(book->setFormula(12, 7, QStringLiteral("SUM(G10:G11)")));
    // The leading equals sign is deliberate input: setFormula has to take formulas with or without
    // it.
    EXPECT_TRUE(book->setFormula(12, 9, QStringLiteral("=SUM(I10:I11)+M11")));
    EXPECT_TRUE(book->mergeCells({11, 2, 11, 3}));
    EXPECT_TRUE(book->mergeCells({8, 1, 11, 1}));
    EXPECT_TRUE(book->mergeCells({15, 1, 15, 4}));
    book->setColumnWidth(2, 30);
    return book;
}

}  // namespace vatrix::sheet::test

// This has to be a macro: GTEST_SKIP returns from the function it stands in, which must therefore
// return void.
#define SKIP_WITHOUT_FIXTURES()                                                                          \
    do {                                                                                                 \
        if (!vatrix::sheet::test::fixturesPresent())                                                     \
            GTEST_SKIP() << "the shared fixtures folder " VATRIX_FIXTURES_DIR "/sheets is absent";       \
    } while (0)
