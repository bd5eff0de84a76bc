#pragma once
// TExpXLSOLE: fills a spreadsheet template. Placeholders anywhere on a sheet are replaced by
// the caller's values; the row marked "#DBF" is multiplied into one row per record of a query,
// its "#FIELD" cells taking the record's fields and "%NRCRT" the record's ordinal. The filled
// workbook is saved to a fresh temporary file, never over the template. No widgets.
//
// Use: OpenTemplate, then per sheet SelectSheet, ReplaceText/SetCell, FillRows; SaveAndClose.

#include "documents/sheet/workbook.h"

#include <QDate>
#include <QString>

#include <memory>

namespace vatrix::dbf {
class Query;
}

namespace vatrix {

class TExpXLSOLE {
public:
    /// `temporaryFolder` receives the filled workbooks (Session::folders().temporary).
    explicit TExpXLSOLE(QString temporaryFolder);
    ~TExpXLSOLE();

    /// Opens a template (.xls or .xlsx) and makes its first sheet active; resets ZeroValue to
    /// empty. False with errorString() when the file is missing or unreadable; nothing changes then.
    bool OpenTemplate(const QString &path);
    bool isOpen() const { return book_ != nullptr; }

    /// Makes the sheet with the 1-based index active; no change when there is no such sheet.
    void SelectSheet(int index);

    /// Replaces a placeholder on the active sheet. A text cell that is the placeholder alone
    /// (trimmed, any case) receives `value` with its type; a text cell that contains it receives
    /// its text with every occurrence replaced by the value's text.
    void ReplaceText(const QString &placeholder, const sheet::CellValue &value);
    void ReplaceText(const QString &placeholder, const QString &value)
    {
        ReplaceText(placeholder, sheet::CellValue::text(value));
    }

    /// Writes a value into a cell of the active sheet (1-based), keeping the cell's format.
    bool SetCell(int row, int column, const sheet::CellValue &value);

    /// Inserts `count` copies of `row` at `row`; formulas and ranges below move down.
    bool InsertRowCopies(int row, int count);

    /// Fills the "#DBF" row of the active sheet with the query's rows, from its start. Without a
    /// marker nothing changes. With no rows the template row is emptied. Returns the number of
    /// records written, -1 on failure (errorString()).
    int FillRows(dbf::Query &query);

    /// Written for a non-text field equal to 0; empty at each OpenTemplate. Set it to
    /// CellValue::number(0) for reports that print zeros.
    sheet::CellValue ZeroValue;

    /// Saves the workbook to WorkFile() and closes it; with `show`, opens the saved file in the
    /// desktop's spreadsheet program. False with errorString() when saving or opening fails (a
    /// saved file stays in WorkFile()).
    bool SaveAndClose(bool show);

    /// The temporary file that receives the filled workbook (chosen by OpenTemplate).
    QString WorkFile() const { return workFile_; }
    QString errorString() const { return error_; }
    /// The open workbook, null when none.
    sheet::Workbook *workbook() const { return book_.get(); }

    /// The day number a spreadsheet stores for a date (days since 30.12.1899).
    static double dayNumber(const QDate &date);

private:
    bool requireOpen();
    QString temporaryFolder_;
    std::unique_ptr<sheet::Workbook> book_;
    QString workFile_;
    QString error_;
};

}  // namespace vatrix
