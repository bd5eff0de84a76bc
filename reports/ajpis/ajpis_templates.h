#pragma once
// The AJPIS annexes' workbook templates, written by the build's template tool with the
// program's workbook engine: AJPIS.xls (annex 1 on five month sheets and annex 21 on "RapStat"),
// Anexa22.xls to Anexa25.xls (carried in the program) and Anexa14.xls to Anexa17.xls (written
// into the data folder, where the office may edit them).

#include "documents/sheet/workbook.h"

namespace vatrix::sheet {

bool buildAjpisTemplate(Workbook &book, QString *error);
bool buildAnnex22Template(Workbook &book, QString *error);
bool buildAnnex23Template(Workbook &book, QString *error);
bool buildAnnex24Template(Workbook &book, QString *error);
bool buildAnnex25Template(Workbook &book, QString *error);
bool buildAnnex14Template(Workbook &book, QString *error);
bool buildAnnex15Template(Workbook &book, QString *error);
bool buildAnnex16Template(Workbook &book, QString *error);
bool buildAnnex17Template(Workbook &book, QString *error);

/// The texts of the income brackets in the annexes' first column, for the default limits.
extern const char *const kBracketTexts[11];

}  // namespace vatrix::sheet
