#include "documents/template_filler.h"

#include "core/dbf/sql_database.h"
#include "core/file_utils.h"
#include "core/platform/file_association.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <optional>
#include <vector>

namespace vatrix {

using sheet::CellValue;

namespace {

// What one column of the template row becomes for each record.
struct ColumnAction {
    int column = 0;
    int field = -1;        // query column; -1 for the ordinal
};

// The table layer hands dates (and date-times) over as ISO text; the workbook wants day numbers.
std::optional<double> isoDateDay(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}( \\d{2}:\\d{2}:\\d{2})?$"));
    if (text.size() != 10 && text.size() != 19)
        return std::nullopt;
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    double day = TExpXLSOLE::dayNumber(date);
    if (text.size() == 19) {
        const QTime time = QTime::fromString(text.mid(11), QStringLiteral("HH:mm:ss"));
        if (!time.isValid())
            return std::nullopt;
        day += time.msecsSinceStartOfDay() / 86400000.0;
    }
    return day;
}

}  // namespace

TExpXLSOLE::TExpXLSOLE(QString temporaryFolder) : temporaryFolder_(std::move(temporaryFolder)) {}

TExpXLSOLE::~TExpXLSOLE() = default;

double TExpXLSOLE::dayNumber(const QDate &date)
{
    return double(QDate(1899, 12, 30).daysTo(date));
}

bool TExpXLSOLE::OpenTemplate(const QString &path)
{
    if (!QFileInfo::exists(path)) {
        error_ = QStringLiteral("Fisierul %1 nu exista.").arg(path);
        return false;
    }
    QString error;
    std::unique_ptr<sheet::Workbook> book = sheet::Workbook::open(path, &error);
    if (!book) {
        error_ = error;
        return false;
    }
    // Excel refuses a file whose extension does not match its content: an XLSX template gives .xlsx.
    const QString extension =
        book->format() == sheet::Workbook::Format::Xlsx ? QStringLiteral(".xlsx") : QStringLiteral(".xls");
    const QString workFile = TempFileName(temporaryFolder_, QStringLiteral("XLSTmp"), extension);
    if (workFile.isEmpty()) {
        error_ = QStringLiteral("Nu se poate crea un fisier temporar in %1.").arg(temporaryFolder_);
        return false;
    }
    book_ = std::move(book);
    book_->setActiveSheet(0);
    workFile_ = workFile;
    ZeroValue = CellValue();
    error_.clear();
    return true;
}

bool TExpXLSOLE::requireOpen()
{
    if (book_)
        return true;
    error_ = QStringLiteral("There is no open file");
    return false;
}

void TExpXLSOLE::SelectSheet(int index)
{
    if (requireOpen() && index >= 1)
        book_->setActiveSheet(index - 1);
}

void TExpXLSOLE::ReplaceText(const QString &placeholder, const CellValue &value)
{
    if (!requireOpen() || placeholder.isEmpty())
        return;
    const QString valueText = value.displayText();
    const int rows = book_->lastRow();
    const int columns = book_->lastColumn();
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= columns; ++c) {
            const CellValue cell = book_->cell(r, c);
            // Only text cells hold placeholders; a formula's shown text must never replace the formula.
            if (cell.type() != CellValue::Type::Text)
                continue;
            QString text = cell.textValue();
            if (text.trimmed().compare(placeholder, Qt::CaseInsensitive) == 0) {
                book_->setCell(r, c, value);
                continue;
            }
            // Search on after each inserted value, so a value that holds the placeholder cannot
            // make the replacement run without end.
            bool replaced = false;
            for (qsizetype at = text.indexOf(placeholder, 0, Qt::CaseInsensitive); at >= 0;
                 at = text.indexOf(placeholder, at + valueText.size(), Qt::CaseInsensitive)) {
                text.replace(at, placeholder.size(), valueText);
                replaced = true;
            }
            if (replaced)
                book_->setCell(r, c, CellValue::text(text));
        }
    }
}

bool TExpXLSOLE::SetCell(int row, int column, const CellValue &value)
{
    return requireOpen() && book_->setCell(row, column, value);
}

bool TExpXLSOLE::InsertRowCopies(int row, int count)
{
    if (!requireOpen())
        return false;
    if (count <= 0)
        return true;
    return book_->insertRowCopies(row, count, &error_);
}

int TExpXLSOLE::FillRows(dbf::Query &query)
{
    if (!requireOpen())
        return -1;
    const int rows = book_->lastRow();
    const int columns = book_->lastColumn();
    int templateRow = 0;
    for (int r = 1; r <= rows && !templateRow; ++r)
        for (int c = 1; c <= columns; ++c) {
            const CellValue cell = book_->cell(r, c);
            if (cell.type() == CellValue::Type::Text && cell.textValue().trimmed().toUpper() == QLatin1String("#DBF")) {
                book_->setCell(r, c, CellValue());
                templateRow = r;
                break;
            }
        }
    if (!templateRow)
        return 0;

    // The template row's cells are the same in every copy: decide once what each column receives.
    QHash<QString, int> fieldIndex;
    for (int f = query.columnCount() - 1; f >= 0; --f)  // backwards: the first of equal names wins
        fieldIndex.insert(query.columnName(f).toUpper(), f);
    QList<ColumnAction> actions;
    for (int c = 1; c <= columns; ++c) {
        const CellValue cell = book_->cell(templateRow, c);
        if (cell.type() != CellValue::Type::Text)
            continue;
        const QString t = cell.textValue().trimmed().toUpper();
        if (t == QLatin1String("%NRCRT"))
            actions.append({c, -1});
        else if (t.startsWith(u'#') && fieldIndex.contains(t.mid(1)))
            actions.append({c, fieldIndex.value(t.mid(1))});
    }

    // The row count is needed before writing, so that all copies are inserted in one operation.
    // The values wait in large blocks, a record's values one after another: growing the list
    // never copies what it holds, the memory is touched once and taken in few allocations.
    constexpr size_t BlockSize = 2048;
    std::vector<std::vector<CellValue>> blocks;
    auto add = [&blocks](CellValue value) {
        if (blocks.empty() || blocks.back().size() == BlockSize) {
            blocks.emplace_back();
            blocks.back().reserve(BlockSize);
        }
        blocks.back().push_back(std::move(value));
    };
    int records = 0;
    query.reset();
    while (query.next()) {
        ++records;
        for (const ColumnAction &a : actions) {
            if (a.field < 0) {
                add(CellValue::number(double(records)));
                continue;
            }
            const QVariant v = query.value(a.field);
            if (v.typeId() == QMetaType::QString) {
                const QString text = v.toString();
                if (const auto day = isoDateDay(text)) {
                    add(CellValue::number(*day));
                    continue;
                }
                add(CellValue::text(text));
                continue;
            }
            bool ok = false;
            const double number = v.isNull() ? 0 : v.toDouble(&ok);
            add(ok && number != 0 ? CellValue::number(number) : ZeroValue);
        }
    }

    if (records == 0) {
        for (int c = 1; c <= columns; ++c)
            book_->setCell(templateRow, c, CellValue());
        return 0;
    }
    if (!InsertRowCopies(templateRow, records - 1))
        return -1;
    size_t at = 0;
    for (int k = 0; k < records; ++k)
        for (const ColumnAction &a : std::as_const(actions)) {
            book_->setCell(templateRow + k, a.column, blocks[at / BlockSize][at % BlockSize]);
            ++at;
        }
    return records;
}

bool TExpXLSOLE::SaveAndClose(bool show)
{
    if (!requireOpen())
        return false;
    QString error;
    const bool saved = book_->save(workFile_, &error);
    book_.reset();
    if (!saved) {
        error_ = error;
        return false;
    }
    // The file is kept either way; a desktop without a spreadsheet program must not pass for success.
    if (show && !platform::openWithDesktop(workFile_)) {
        error_ = QStringLiteral("Fisierul %1 a fost salvat, dar nu poate fi deschis.").arg(workFile_);
        return false;
    }
    return true;
}

}  // namespace vatrix
