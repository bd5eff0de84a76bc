#pragma once
// The heating aid of an application: compensation percentage from the income per family
// member and the office's limits table, the maximum monthly aid from the tariff and the rooms,
// the total for the period, and the recalculation of a whole month. All money is Currency.

#include "core/office_settings.h"
#include "core/text/currency.h"

#include <QString>

#include <functional>

namespace vatrix {

class Store;

/// Reason written on rows the recalculation rejects for their income.
extern const char *const kIncomeRejectionReason;

/// Percentage of the bracket the income per member falls in (bounds inclusive), 0 when not
/// approved, no members, or above the limits. The comparison is exact: no rounding of the
/// income per member decides a bracket.
int CompensationPercent(const OfficeSettings &office, int members, bool approved, Currency totalIncome);

/// "a" for the first bracket whose percentage equals `percentage`, ... "k" for the eleventh;
/// "j" when none does.
QString BandLetter(const OfficeSettings &office, int percentage);

struct AidAmounts {
    Currency incomePerMember;  // VENITM
    Currency percentage;       // CUANTUM
    Currency monthlyMaximum;   // VALMAX
    Currency total;            // TOTAL
};

/// The values the editor stores with an application; TOTAL is months x VALMAX (both with four
/// decimals: a field of two decimals rounds them when stored).
AidAmounts ComputeAid(const OfficeSettings &office, int members, Currency totalIncome, bool approved,
                      bool thermalAid, Currency tariff, int rooms, int months);

/// Monthly maximum of the aid: consumption for the rooms x (tariff x percentage / 100), exact
/// and rounded once to four decimals. Throws std::overflow_error when no Currency holds it.
Currency MonthlyMaximum(const OfficeSettings &office, int rooms, Currency tariff, Currency percentage);

/// Applies the current limits, percentages and supplement amounts to every application of the
/// month (key) and returns the number of rows changed. `step` is called every 100 rows;
/// `beforeCommit` runs inside the change, after the last row (what else the change writes, such
/// as its log line: should it fail, no row changes).
int RecalculateMonth(Store &store, const OfficeSettings &office, int monthKey, const std::function<void()> &step = {},
                     const std::function<void()> &beforeCommit = {});

}  // namespace vatrix
