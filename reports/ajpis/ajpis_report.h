#pragma once
// The AJPIS report as a report of the list (reports/report_list.h): vatrix-cli ajpis FOLDER
// --from MM.YYYY --to MM.YYYY; the window asks the interval and the folder first.

#include "reports/report.h"

#include <utility>

namespace vatrix {

inline constexpr char kAjpisReport[] = "ajpis";
inline constexpr char kAjpisFromOption[] = "from";
inline constexpr char kAjpisToOption[] = "to";

class AjpisReport : public Report {
public:
    AjpisReport();
    QString optionsProblem(const QHash<QString, QString> &options) const override;
    void build(const ReportRequest &request, ReportOutcome *outcome) const override;
    /// The interval's month keys from the options; the heating season of the work month for those
    /// not given.
    static std::pair<int, int> interval(const QHash<QString, QString> &options, int workMonth);
};

const AjpisReport &ajpisReport();

}  // namespace vatrix
