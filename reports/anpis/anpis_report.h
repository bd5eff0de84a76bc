#pragma once
// The ANPIS export as a report of the list (reports/report_list.h).

#include "reports/report.h"

namespace vatrix {

class AnpisReport : public Report {
public:
    AnpisReport();
    void build(const ReportRequest &request, ReportOutcome *outcome) const override;
};

const AnpisReport &anpisReport();

}  // namespace vatrix
