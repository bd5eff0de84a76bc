// A workbook saved over an existing one on a disk that fills up: the old workbook stays whole.
#include "documents/sheet/workbook.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "fault_injection.h"
#include "qt_printers.h"

using namespace vatrix;

TEST(WorkbookSaveFaults, AFailedSaveLeavesTheOldWorkbookAndReportsIt)
{
    QTemporaryDir temp;
    for (const auto format : {sheet::Workbook::Format::Xls, sheet::Workbook::Format::Xlsx}) {
        auto book = format == sheet::Workbook::Format::Xls ? sheet::Workbook::createXls() : sheet::Workbook::createXlsx();
        ASSERT_GE(book->addSheet("Stat"), 0);
        // Two hundred names make the saved file larger than the 1024 bytes allowed below, so the
        // first save has to fail.
        for (int row = 1; row <= 200; ++row)
            ASSERT_TRUE(book->setCell(row, 1, sheet::CellValue::text(QStringLiteral("Popescu Ion %1").arg(row))));
        const QString target = temp.filePath(format == sheet::Workbook::Format::Xls ? "Stat.xls" : "Stat.xlsx");
        // The old content need not be a valid workbook, since it is only compared byte for byte.
        const QByteArray old = "the office's own workbook";
        ASSERT_TRUE(test::writeAll(target, old));
        QString error;
        bool saved;
        {
            // The inner braces limit the size restriction to this one save; the later save needs
            // to write the full file.
            test::FileSizeLimit full(1024);
            saved = book->save(target, &error);
        }
        EXPECT_FALSE(saved);
        EXPECT_TRUE(error.contains(QFileInfo(target).fileName())) << error.toStdString();
        EXPECT_EQ(test::readAll(target), old);
        // The same book is saved again, which shows that the failed attempt did not spoil its
        // state in memory.
        ASSERT_TRUE(book->save(target, &error)) << error.toStdString();
        QString reopenError;
        auto again = sheet::Workbook::open(target, &reopenError);
        ASSERT_TRUE(again) << reopenError.toStdString();
        EXPECT_EQ(again->cellText(200, 1), QStringLiteral("Popescu Ion 200"));
    }
    // Only the two targets may remain, so a temporary file left by a failed save would show up
    // here.
    QStringList names = test::filesIn(temp.path());
    EXPECT_EQ(names, (QStringList{"Stat.xls", "Stat.xlsx"}));
}
