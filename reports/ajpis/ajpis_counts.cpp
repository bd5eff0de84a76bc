#include "reports/ajpis/ajpis_counts.h"

#include <algorithm>

namespace vatrix::ajpis {

Brackets::Brackets(const OfficeSettings &office) : limits_(office.limits), percentages_(office.percentages) {}

Currency Brackets::lower(int bracket) const
{
    if (bracket == 1)
        return Currency::fromLei(-1);  // an income of 0 is in the first bracket
    if (bracket == kBrackets)
        return limits_[8];  // the single persons' last bracket starts above Lim9, not Lim10
    return limits_[bracket - 2];
}

namespace {

// A limit as the forms print it: whole lei without decimals, a decimal comma otherwise.
QString limitText(const Currency &value)
{
    QString text = value.toString();
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text.replace(u'.', u',');
}

}  // namespace

QString Brackets::text(int bracket) const
{
    if (bracket == 1)
        return QStringLiteral("0 - ") + limitText(upper(1));
    const QString low = limitText(lower(bracket));
    // the first leu above a whole limit is written as the forms do: 200,1
    return (low.contains(u',') ? low : low + QStringLiteral(",1")) + QStringLiteral(" - ") + limitText(upper(bracket));
}

bool hasHeatingAid(const Application &application)
{
    return application.status == QLatin1String("APROBAT") && application.total > Currency();
}

bool isCurrent(const QString &status)
{
    return status != QLatin1String("RESPINS") && status != QLatin1String("INCETAT");
}

IntervalCounter::IntervalCounter(const Brackets &brackets, int firstMonth, int lastMonth)
    : brackets_(brackets), first_(firstMonth), last_(lastMonth)
{
}

void IntervalCounter::add(const Application &a)
{
    const bool current = isCurrent(a.status);
    if (current)
        for (int kind = 0; kind < kKinds; ++kind)
            if (a.supplements[kind] > Currency())
                tallies_.kinds[kind].anyApplication = true;
    if (a.month < first_ || a.month > last_)
        return;
    if (!tallies_.months.contains(a.month))
        tallies_.months.append(a.month);

    const bool single = a.members == 1, family = a.members > 1;
    if (hasHeatingAid(a) && a.seasonMonths >= 1 && a.seasonMonths <= kSeasonMonths) {
        const int kindOfHousehold = single ? 6 : std::min(a.members, 6) - 1;  // 2..5, more than 5
        for (int b = 1; b <= kBrackets; ++b) {
            // every bracket that holds the income counts it, as one filtered pass per bracket would
            if ((single || family) && brackets_.holds(b, a.income)
                && (single ? Brackets::countsSingles(b) : Brackets::countsFamilies(b)))
                ++tallies_.beneficiaries.counts[a.seasonMonths - 1][b - 1][kindOfHousehold - 1];
            // the payments are told apart by the compensation level, not the income
            if ((single || family) && a.percentage == brackets_.percentage(b)
                && (single ? Brackets::countsSingles(b) : Brackets::countsFamilies(b)))
                tallies_.payments.sums[b - 1][a.seasonMonths - 1][single ? 1 : 0] += a.monthlyAid;
        }
    }
    if (!current || !(single || family))
        return;
    for (int kind = 0; kind < kKinds; ++kind) {
        const Currency amount = a.supplements[kind];
        if (!(amount > Currency()))
            continue;
        KindMonth &month = tallies_.kinds[kind].months[a.month];
        for (int b = 1; b <= kBrackets; ++b)
            if (brackets_.holds(b, a.income) && (single ? Brackets::countsSingles(b) : Brackets::countsFamilies(b))) {
                ++month.counts[b - 1][single ? 1 : 0];
                month.sums[b - 1][single ? 1 : 0] += amount;
            }
    }
}

IntervalTallies IntervalCounter::finish()
{
    std::sort(tallies_.months.begin(), tallies_.months.end());
    return std::move(tallies_);
}

}  // namespace vatrix::ajpis
