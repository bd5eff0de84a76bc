#include "reports/control_lists/control_list_reports.h"

#include "core/session.h"
#include "core/text/clock.h"
#include "core/text/month_key.h"
#include "months/working_months.h"
#include "reports/control_lists/control_lists.h"
#include "reports/report_list.h"

#include <QRegularExpression>

namespace vatrix {
namespace {

const QString kPayMonth = QLatin1String(kPayMonthOption);
const QString kYear = QLatin1String(kPayYearOption);

ReportInfo controlListInfo(const char *name, const QString &caption, const QString &summary, const QString &description)
{
    ReportInfo info;
    info.name = QLatin1String(name);
    info.menuCaption = caption;
    info.summary = summary;
    info.description = description;
    info.needs = Report::WorkMonth | Report::WorkFile;
    info.target = {QStringLiteral("FISIER"), QStringLiteral("Fisierul .xls de scris."), QStringLiteral("FISIER")};
    info.keptKind = QStringLiteral("Liste de control");
    return info;
}

bool makeRiskControlList(const ReportRequest &request, int monthKey, QString *workFile, QString *error)
{
    const auto [proposedMonth, proposedYear] = proposedPayMonth(monthKey, vatrix::clock::today());
    PaymentMonth payment{proposedMonth, proposedYear};
    if (request.options.contains(kPayMonth))
        payment.month = request.options.value(kPayMonth).trimmed();
    if (request.options.contains(kYear))
        payment.year = request.options.value(kYear).trimmed().toInt();
    return buildRiskControlList(*request.session, monthKey, payment, false, workFile, error);
}

}  // namespace

ControlListReport::ControlListReport(ReportInfo info, Make make) : Report(std::move(info)), make_(make) {}

void ControlListReport::build(const ReportRequest &request, ReportOutcome *outcome) const
{
    outcome->title = menuCaption();
    request.phase(menuCaption() + QStringLiteral("..."));
    QString error;
    if (!make_(request, MonthKey(request.month), &outcome->workFile, &error))
        outcome->error = error.startsWith(u'\r') ? error : u'\r' + error;
}

const ControlListReport &personsAgeReport()
{
    static const ControlListReport report(
        controlListInfo(kPersonsAgeReport, QStringLiteral("Lista persoanelor si varsta"),
                        QStringLiteral("lista persoanelor si varsta intr-un fisier .xls"),
                        QStringLiteral("Lista persoanelor si varsta: membrii familiilor cu ajutor pentru energie termica "
                                       "din cererile aprobate ale lunii, cu venit, calitate, varsta si data nasterii, in "
                                       "FISIER.xls.")),
        [](const ReportRequest &request, int monthKey, QString *workFile, QString *error) {
            return buildPersonsAgeList(*request.session, monthKey, false, workFile, error);
        });
    return report;
}

const ControlListReport &membersSituationReport()
{
    static const ControlListReport report(
        controlListInfo(kMembersSituationReport, QStringLiteral("Situatia membrilor"),
                        QStringLiteral("situatia membrilor intr-un fisier .xls"),
                        QStringLiteral("Situatia membrilor: titularii cererilor aprobate ale lunii si membrii lor, cu "
                                       "numele despartite in nume si prenume, in FISIER.xls.")),
        [](const ReportRequest &request, int monthKey, QString *workFile, QString *error) {
            return buildMembersSituation(*request.session, monthKey, false, workFile, error);
        });
    return report;
}

RiskControlReport::RiskControlReport()
    : ControlListReport(
          [] {
              ReportInfo info = controlListInfo(
                  kRiskControlReport, QStringLiteral("Control bazat pe profilul de risc"),
                  QStringLiteral("lista de control bazat pe profilul de risc intr-un fisier .xls"),
                  QStringLiteral("Control bazat pe profilul de risc: cererile aprobate ale lunii, cu luna si anul "
                                 "platii date, in FISIER.xls."));
              info.options = {
                  {kPayMonth,
                   QStringLiteral("Luna platii: 11, 12, 01, 02 sau 03 (implicit luna lucrata, cand e din sezon, altfel 11)."),
                   QStringLiteral("LL")},
                  {kYear, QStringLiteral("Anul platii, de la 2010 la al doilea an al sezonului (implicit anul lunii lucrate)."),
                   QStringLiteral("AAAA")}};
              return info;
          }(),
          makeRiskControlList)
{
}

QString RiskControlReport::optionsProblem(const QHash<QString, QString> &options) const
{
    // the months and years the chooser of the window offers
    if (options.contains(kPayMonth) && !QStringLiteral("11 12 01 02 03").split(u' ').contains(options.value(kPayMonth).trimmed()))
        return QStringLiteral("Luna platii este una din: 11 12 01 02 03");
    if (options.contains(kYear)) {
        const int lastYear = lastPayYear(vatrix::clock::today());
        const QString text = options.value(kYear).trimmed();
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,10}$"));
        const qint64 year = text.toLongLong();
        if (!digits.match(text).hasMatch() || year < 2010 || year > lastYear)
            return QStringLiteral("An incorect! (de la 2010 la %1)").arg(lastYear);
    }
    return {};
}

const RiskControlReport &riskControlReport()
{
    static const RiskControlReport report;
    return report;
}

}  // namespace vatrix
