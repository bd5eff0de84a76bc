// libFuzzer entry for the workbook readers (.xls compound files with BIFF8, .xlsx packages):
// whatever the bytes, opening must fail cleanly or give a workbook that can be read and saved.

#include "documents/sheet/workbook.h"

#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString error;
    auto book = vatrix::sheet::Workbook::openData(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)),
                                                  QStringLiteral("fuzz.xls"), &error);
    if (!book)
        return 0;
    for (int s = 0; s < book->sheetCount(); ++s) {
        book->setActiveSheet(s);
        for (int r = 1; r <= std::min(book->lastRow(), 200); ++r)
            for (int c = 1; c <= std::min(book->lastColumn(), 50); ++c)
                book->cellText(r, c);
    }
    QByteArray out;
    book->serialize(&out, &error);
    return 0;
}
