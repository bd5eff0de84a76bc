// vatrix-cli situatie: what the office still owes for a month, the same as the window shows.

#include "cli/commands.h"
#include "cli/invocation.h"
#include "reports/month_status.h"

namespace vatrix::cli {

int runMonthStatus(const QStringList &arguments)
{
    Invocation run(QStringLiteral("situatie"),
                   QStringLiteral("Situatia lunii: cererile pe stari, dispozitiile, fiecare lista sau export datorat cu "
                                  "data ultimei generari si daca trebuie refacut, ultima salvare."),
                   arguments);
    run.addMonthOption();
    run.addOption({QStringLiteral("format"), QStringLiteral("text (implicit) sau json."), QStringLiteral("FORMAT"),
                   QStringLiteral("text")});
    if (const auto exit = run.parse())
        return *exit;
    const QString format = run.value(QStringLiteral("format")).toLower();
    if (format != QLatin1String("text") && format != QLatin1String("json"))
        return run.usageError(QStringLiteral("--format este text sau json."));
    return run.onMonth([&](Session *session, const QString &month) -> int {
        return run.guarded(QStringLiteral("Situatia lunii"), [&]() -> int {
            const MonthStatus status = monthStatus(*session, month);
            run.print(format == QLatin1String("json") ? QString::fromUtf8(monthStatusJson(status)) : monthStatusText(status));
            return Done;
        });
    });
}

}  // namespace vatrix::cli
