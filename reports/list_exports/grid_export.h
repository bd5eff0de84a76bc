#pragma once
// Export of a list grid as the user sees it: the shown columns in their order, their titles,
// the rows in the current order and filter. A title line (office and work month) comes first and
// the export date last. No widgets: the window passes what it shows.

#include <QDate>
#include <QList>
#include <QString>

namespace vatrix {

class QueryTableModel;

enum class GridExportFormat {
    Csv,      ///< ";"-separated, UTF-8 with BOM: what Excel and LibreOffice open directly in a Romanian office
    TabText,  ///< tab-separated text (also the clipboard's plain text)
    Text,     ///< columns aligned with blanks, for reading or printing as it is
    Html,     ///< a web page with the band titles over the columns
    Rtf,      ///< a landscape A4 table for the word processor (band titles joined to the column titles)
};

struct GridExportLayout {
    QList<int> columns;  ///< model columns, in the order shown; hidden ones left out
    QList<QString> bandOf;  ///< band title of every model column ("" outside the bands)
    QString listTitle;      ///< "Lista cererilor"
    QString office;         ///< "U.A.T. ALBESTI"
    QString workMonth;      ///< "MM.YYYY"
    QDate exportDate;
};

/// The first line of every export: list title, office, work month.
QString gridExportTitle(const GridExportLayout &layout);
/// The last line: "Data exportului: dd.MM.yyyy".
QString gridExportFooter(const GridExportLayout &layout);

/// The export as text (the BOM is added by writeGridExport, not here).
QString gridExportText(const QueryTableModel &model, const GridExportLayout &layout, GridExportFormat format);

/// Writes the export to `path` through a temporary file, so a failure never leaves half a file
/// in place of a good one. CSV and the two text forms get a UTF-8 BOM so that spreadsheet
/// programs and Notepad read the diacritics of imported names right. False with *error on failure.
bool writeGridExport(const QString &path, const QueryTableModel &model, const GridExportLayout &layout,
                     GridExportFormat format, QString *error);

}  // namespace vatrix
