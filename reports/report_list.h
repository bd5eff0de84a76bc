#pragma once
// The list of the reports: the main window's menu and vatrix-cli both read it. A new report is a
// folder of its own and one line in report_list.cpp.

#include "reports/report.h"

#include <vector>

namespace vatrix {

// The names of the reports, as vatrix-cli calls them and the windows find them.
inline constexpr char kAnpisReport[] = "anpis";
inline constexpr char kPersonsAgeReport[] = "persoane-varsta";
inline constexpr char kMembersSituationReport[] = "situatie-membri";
inline constexpr char kRiskControlReport[] = "control-risc";
inline constexpr char kF2201Report[] = "f2201";

/// Every report, in the order of the menu.
const std::vector<const Report *> &reportList();
/// The report of that name; nullptr when none has it.
const Report *findReport(const QString &name);

}  // namespace vatrix
