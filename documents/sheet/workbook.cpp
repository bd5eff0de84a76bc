/*
 * Holds what both workbook formats share: choosing the engine by content, creating new books, the
 * common print setup and saving. Opening goes from path to bytes to openData(), which hands out a
 * book only after its engine has loaded it. Saving goes the other way, from serializeTo() through
 * a sink into an AtomicFile that replaces the target on commit.
 */
#include "documents/sheet/workbook.h"

#include "documents/sheet/compound_file.h"
#include "documents/sheet/xls_workbook.h"
#include "documents/sheet/xlsx_workbook.h"

#include "core/file_utils.h"

#include <QFile>
#include <QFileInfo>

namespace vatrix::sheet {

Workbook::~Workbook() = default;

bool Workbook::setActiveSheet(int index)
{
    if (index < 0 || index >= sheetCount())
        return false;
    m_activeSheet = index;
    return true;
}

std::unique_ptr<Workbook> Workbook::openData(const QByteArray &data, const QString &name, QString *error)
{
    QString reason;
    std::unique_ptr<Workbook> book;
    if (CompoundFile::hasSignature(data)) {
        auto xls = std::make_unique<XlsWorkbook>();
        if (xls->load(data, &reason))
            book = std::move(xls);
    } else if (data.startsWith("PK")) {
        auto xlsx = std::make_unique<XlsxWorkbook>();
        // The book is moved out only after a successful load, so a null `book` below means failure
        // and `reason` says why.
        if (xlsx->load(data, &reason))
            book = std::move(xlsx);
    } else if (data.size() >= 4 && (data.startsWith(QByteArray::fromHex("0908")) || data.startsWith(QByteArray::fromHex("0902"))
                                    || data.startsWith(QByteArray::fromHex("0904")) || data.startsWith(QByteArray::fromHex("0900")))) {
        reason = QStringLiteral("it is a workbook older than Excel 97 (BIFF2-5); save it as Excel 97-2003 first");
    } else {
        reason = QStringLiteral("it is neither an Excel 97-2003 workbook (.xls) nor an Office Open XML workbook (.xlsx)");
    }
    if (!book && error)
        *error = QStringLiteral("Cannot open the workbook \"%1\": %2.").arg(name, reason);
    return book;
}

std::unique_ptr<Workbook> Workbook::open(const QString &path, QString *error)
{
    QFile file(path);
    const QString name = QFileInfo(path).fileName();
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot open the workbook \"%1\": %2.").arg(name, file.errorString());
        return nullptr;
    }
    // The size is tested before readAll(), so an oversized file is never pulled into memory;
    // exactly 128 MiB still passes.
    if (file.size() > MaxFileSize) {
        if (error)
            *error = QStringLiteral("Cannot open the workbook \"%1\": the file is too large.").arg(name);
        return nullptr;
    }
    return openData(file.readAll(), name, error);
}

std::unique_ptr<Workbook> Workbook::createXls()
{
    auto book = std::make_unique<XlsWorkbook>();
    book->initNew();
    return book;
}

std::unique_ptr<Workbook> Workbook::createXlsx()
{
    auto book = std::make_unique<XlsxWorkbook>();
    book->initNew();
    return book;
}

PageSetup officePageSetup(int firstTitleRow, int lastTitleRow)
{
    PageSetup p;
    p.landscape = true;
    p.paperSize = 9;
    p.fitWidth = 1;
    p.fitHeight = 0;
    p.marginLeft = p.marginRight = 0.4;
    // The header and footer distances lie inside these margins: 0.25 of the 0.6 inches at the
    // bottom leaves 0.35 for the footer line.
    p.marginTop = 0.5;
    p.marginBottom = 0.6;
    p.marginHeader = 0.2;
    p.marginFooter = 0.25;
    p.repeatFirstRow = firstTitleRow;
    p.repeatLastRow = lastTitleRow;
    p.footer = QStringLiteral("&CPagina &P din &N");
    p.centerHorizontally = true;
    return p;
}

bool Workbook::serializeTo(const Sink &sink, QString *error) const
{
    QByteArray bytes;
    if (!serialize(&bytes, error))
        return false;
    // From here a false result can only come from the sink, and the empty error tells save() so.
    error->clear();
    return sink(bytes.constData(), bytes.size());
}

bool Workbook::save(const QString &path, QString *error)
{
    // The old workbook stays whole unless the new one was written and synced completely. The
    // bytes go to the file in pieces of the file's own buffer size, so a large workbook is never
    // copied whole once more on its way out.
    AtomicFile file(path);
    QString reason;
    const bool written = file.open() && serializeTo([&file](const char *data, qsizetype size) {
        constexpr qsizetype Piece = 64 * 1024;
        // 150 KiB go out as pieces of 64, 64 and 22 KiB; the first failed write stops the rest.
        for (qsizetype at = 0; at < size; at += Piece)
            if (!file.write(data + at, qMin(Piece, size - at)))
                return false;
        return true;
    }, &reason);
    // commit() is reached only when every piece was written.
    if (written && file.commit())
        return true;
    if (error)
        *error = reason.isEmpty() ? file.errorString()
                                  : QStringLiteral("Cannot save the workbook \"%1\": %2.").arg(QFileInfo(path).fileName(), reason);
    file.cancel();
    return false;
}

}  // namespace vatrix::sheet
