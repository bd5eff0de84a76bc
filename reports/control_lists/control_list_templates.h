#pragma once
// The templates of the three control lists of the work month: "ListaPers" (the members of the
// families with heating aid, their age and birth date), "SitMem" (applicants and members side by
// side) and "CONTROL" (the risk-based control list). Each has one sheet with a "#DBF" row.

#include "documents/sheet/workbook.h"

namespace vatrix::sheet {

/// The row of each template that the filler multiplies.
inline constexpr int PersonsAgeDataRow = 6;
inline constexpr int MembersSituationDataRow = 4;
inline constexpr int RiskControlDataRow = 6;

/// Each builds its template in `book` (a new, empty workbook of either format). False with
/// `error` when the engine refuses a part of it.
bool buildPersonsAgeTemplate(Workbook &book, QString *error);
bool buildMembersSituationTemplate(Workbook &book, QString *error);
bool buildRiskControlTemplate(Workbook &book, QString *error);

}  // namespace vatrix::sheet
