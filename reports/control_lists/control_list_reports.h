#pragma once
// The three control lists as reports of the list (reports/report_list.h).

#include "reports/report.h"

namespace vatrix {

// The options of the risk-based control list.
inline constexpr char kPayMonthOption[] = "pay-month";
inline constexpr char kPayYearOption[] = "year";

/// A control list: the month in, one work file out, kept under "Liste de control".
class ControlListReport : public Report {
public:
    using Make = bool (*)(const ReportRequest &request, int monthKey, QString *workFile, QString *error);
    ControlListReport(ReportInfo info, Make make);
    void build(const ReportRequest &request, ReportOutcome *outcome) const override;

private:
    Make make_;
};

const ControlListReport &personsAgeReport();
const ControlListReport &membersSituationReport();

/// Options "pay-month" (11, 12, 01, 02, 03) and "year"; what is not given comes from the month
/// worked on, as the month chooser proposes it.
class RiskControlReport : public ControlListReport {
public:
    RiskControlReport();
    QString optionsProblem(const QHash<QString, QString> &options) const override;
};

const RiskControlReport &riskControlReport();

}  // namespace vatrix
