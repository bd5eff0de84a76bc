#include "reports/report_list.h"

#include "reports/ajpis/ajpis_report.h"
#include "reports/anpis/anpis_report.h"
#include "reports/control_lists/control_list_reports.h"
#include "reports/f2201/f2201_report.h"
#include "reports/suppliers/eon_report.h"
#include "reports/treasury/treasury_report.h"

namespace vatrix {

const std::vector<const Report *> &reportList()
{
    static const std::vector<const Report *> list{
        &ajpisReport(), &anpisReport(), &personsAgeReport(), &membersSituationReport(), &riskControlReport(), &f2201Report(), &treasuryReport(), &eonReport(),
    };
    return list;
}

const Report *findReport(const QString &name)
{
    for (const Report *report : reportList())
        if (report->name() == name)
            return report;
    return nullptr;
}

}  // namespace vatrix
