#pragma once
// Form F 2201 as a report of the list (reports/report_list.h).

#include "reports/report.h"

namespace vatrix {

class F2201Report : public Report {
public:
    F2201Report();
    void build(const ReportRequest &request, ReportOutcome *outcome) const override;
};

const F2201Report &f2201Report();

}  // namespace vatrix
