#include "reports/ajpis/ajpis_report.h"

#include "core/session.h"
#include "core/text/month_key.h"
#include "months/working_months.h"
#include "reports/ajpis/ajpis_report_builder.h"

#include <QDir>
#include <QRegularExpression>

namespace vatrix {

AjpisReport::AjpisReport()
    : Report([] {
          ReportInfo info;
          info.name = QLatin1String(kAjpisReport);
          info.menuCaption = QStringLiteral("Raport AJPIS");
          info.summary = QStringLiteral("anexele lunare pentru AJPIS (1, 21, 22, 14-17, 23, 24, 25) intr-un folder");
          info.description = QStringLiteral("Raportul AJPIS: anexele 1 si 21, 22, 23 si 24 pe perioada raportata, anexele 14 "
                                            "la 17 si 25 pe luna in lucru, scrise toate in FOLDER/TERMICA_AJPIS.");
          info.needs = WorkMonth | Folder;
          info.target = {QStringLiteral("FOLDER"), QStringLiteral("Folderul in care se scrie TERMICA_AJPIS."),
                         QStringLiteral("folderul TERMICA_AJPIS")};
          info.options = {{QLatin1String(kAjpisFromOption), QStringLiteral("Prima luna a perioadei raportate (implicit noiembrie sezonului)."),
                           QStringLiteral("LL.AAAA")},
                          {QLatin1String(kAjpisToOption), QStringLiteral("Ultima luna a perioadei raportate (implicit martie sezonului)."),
                           QStringLiteral("LL.AAAA")}};
          return info;
      }())
{
}

const AjpisReport &ajpisReport()
{
    static const AjpisReport report;
    return report;
}

namespace {

int monthOption(const QHash<QString, QString> &options, const char *name)
{
    static const QRegularExpression form(QStringLiteral("^(0[1-9]|1[0-2])\\.[0-9]{4}$"));
    const QString text = options.value(QLatin1String(name)).trimmed();
    return form.match(text).hasMatch() ? MonthKey(text) : 0;
}

}  // namespace

std::pair<int, int> AjpisReport::interval(const QHash<QString, QString> &options, int workMonth)
{
    const auto season = heatingSeason(MonthStart(workMonth));
    const int first = options.contains(QLatin1String(kAjpisFromOption)) ? monthOption(options, kAjpisFromOption)
                                                                          : season.first.year() * 12 + season.first.month() - 1;
    const int last = options.contains(QLatin1String(kAjpisToOption)) ? monthOption(options, kAjpisToOption)
                                                                      : season.second.year() * 12 + season.second.month() - 1;
    return {first, last};
}

QString AjpisReport::optionsProblem(const QHash<QString, QString> &options) const
{
    for (const char *name : {kAjpisFromOption, kAjpisToOption})
        if (options.contains(QLatin1String(name)) && !monthOption(options, name))
            return QStringLiteral("--%1 cere o luna LL.AAAA, nu \"%2\"").arg(QLatin1String(name), options.value(QLatin1String(name)));
    if (options.contains(QLatin1String(kAjpisFromOption)) && options.contains(QLatin1String(kAjpisToOption))
        && monthOption(options, kAjpisToOption) < monthOption(options, kAjpisFromOption))
        return QStringLiteral("Perioada incorecta! --to este inaintea lui --from");
    return {};
}

void AjpisReport::build(const ReportRequest &request, ReportOutcome *outcome) const
{
    outcome->title = messageTitle();
    // what CheckReportSettings asks of the windows: the annexes print the office's identity
    if (const QString problem = request.session->office().identityProblem(); !problem.isEmpty()) {
        outcome->error = problem;
        return;
    }
    AjpisRequest ajpis;
    ajpis.workMonth = MonthKey(request.month);
    std::tie(ajpis.firstMonth, ajpis.lastMonth) = interval(request.options, ajpis.workMonth);
    ajpis.folder = request.target;
    ajpis.mayReplace = [&](const QString &folder) { return request.mayReplace(folder, outcome->title); };
    ajpis.progress = [&](const QString &caption, int step, int steps) {
        request.phase(caption);
        request.progress(step, steps);
    };
    const AjpisOutcome made = buildAjpisReport(*request.session, ajpis);
    if (made.refused) {
        outcome->refused = true;
        return;
    }
    if (!made.ok()) {
        outcome->error = made.error;
        return;
    }
    for (const QString &file : made.files)
        outcome->lines.append({true, QDir::toNativeSeparators(file)});
    outcome->lines.append({false, QStringLiteral("%1 anexe in %2").arg(made.files.size()).arg(QDir::toNativeSeparators(made.reportFolder))});
}

}  // namespace vatrix
