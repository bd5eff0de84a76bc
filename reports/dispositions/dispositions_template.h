#pragma once
// The default "StabilireU.xls" template of the unique disposition, written when the data folder has
// none: the disposition's text on sheet "Dispozitie" (one printed line per row of column A, so the
// text needs neither wrapping nor row heights, which a spreadsheet program does not recompute on
// opening), the holders of the heating aid on "Anexa 1" (template row 5) and the holders of the
// energy supplements on "Anexa 2" (template row 6), each with totals that grow with the rows.

#include "documents/sheet/workbook.h"

namespace vatrix::sheet {

/// Row of the "#DBF" template row on "Anexa 1" and on "Anexa 2".
inline constexpr int kUniqueAnnex1Row = 5;
inline constexpr int kUniqueAnnex2Row = 6;

/// Builds the template in `book` (a new, empty workbook). False with `error` when the engine
/// refuses a part of it.
bool buildUniqueDispositionTemplate(Workbook &book, QString *error);

}  // namespace vatrix::sheet
