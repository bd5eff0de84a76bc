#pragma once
// The default "Stat.xls" template of the payment statement, written when the data folder has none:
// three sheets (all applications, heating aid, energy supplements) with the header placeholders,
// the "#DBF" template row 11 and, under the amounts, totals that grow as rows are inserted.

#include "documents/sheet/workbook.h"

namespace vatrix::sheet {

/// Builds the template in `book` (a new, empty workbook of either format). False with `error`
/// when the engine refuses a part of it.
bool buildPaymentStatementTemplate(Workbook &book, QString *error);

}  // namespace vatrix::sheet
