#pragma once
// The AJPIS annexes' numbers, counted in one pass over the applications into tallies kept in
// memory: the income brackets with their overlap (the single persons' last bracket 11 reaches
// down to Lim9, over bracket 10), the beneficiaries per number of months (annex 21), the heating
// aid in lei per compensation level and month (annex 22), and per kind of energy the
// beneficiaries and the sums paid per month (annexes 23 and 24).

#include "core/office_settings.h"
#include "core/text/currency.h"

#include <QList>
#include <QMap>
#include <QString>

#include <array>

namespace vatrix::ajpis {

constexpr int kBrackets = 11;
constexpr int kSeasonMonths = 5;
constexpr int kKinds = 4;

/// The kinds of energy of annexes 23 and 24, in their order.
enum Kind { Wood, Gas, Electricity, Thermal };

/// One application as the annexes read it.
struct Application {
    QString status;      ///< STATUT, trimmed
    int month = 0;       ///< LUNACRT
    int members = 0;     ///< NR_MEMBRI
    int seasonMonths = 0;  ///< NR_LUNI
    Currency income;     ///< VENITM
    Currency percentage; ///< CUANTUM
    Currency monthlyAid; ///< VALMAX
    Currency total;      ///< TOTAL
    std::array<Currency, kKinds> supplements{};  ///< SUMAL, SUMAG, SUMAE, SUMAT
};

/// The income limits and compensation levels the brackets are made of.
class Brackets {
public:
    explicit Brackets(const OfficeSettings &office);
    /// Lower bound (exclusive) and upper bound (inclusive) of bracket 1..11.
    Currency lower(int bracket) const;
    Currency upper(int bracket) const { return limits_[bracket - 1]; }
    Currency percentage(int bracket) const { return percentages_[bracket - 1]; }
    bool holds(int bracket, Currency income) const { return income > lower(bracket) && income <= upper(bracket); }
    /// Families are counted in brackets 1..10, single persons in 1..9 and 11.
    static bool countsFamilies(int bracket) { return bracket != 11; }
    /// The bracket as the annexes' first column names it, from the limits: "0 - 200",
    /// "200,1 - 320", ..., "1280,1 - 2053" for the single persons' last one.
    QString text(int bracket) const;
    static bool countsSingles(int bracket) { return bracket != 10; }

private:
    std::array<Currency, kBrackets> limits_, percentages_;
};

/// Annex 21: counts per number of months (1..5), bracket (1..11) and class (1..5 families of 2,
/// 3, 4, 5, more than 5 members; 6 single persons).
struct BeneficiaryCounts {
    std::array<std::array<std::array<int, 6>, kBrackets>, kSeasonMonths> counts{};
    int at(int months, int bracket, int kind) const { return counts[months - 1][bracket - 1][kind - 1]; }
};

/// Annex 22: the heating aid in lei per bracket (1..11), number of months (1..5) and family (0) or
/// single person (1).
struct AidPayments {
    std::array<std::array<std::array<Currency, 2>, kSeasonMonths>, kBrackets> sums{};
    Currency at(int bracket, int months, int single) const { return sums[bracket - 1][months - 1][single]; }
};

/// Annexes 23 and 24 of one kind: per month key, per bracket, families (0) and single persons (1).
struct KindMonth {
    std::array<std::array<int, 2>, kBrackets> counts{};
    std::array<std::array<Currency, 2>, kBrackets> sums{};
};
struct KindTallies {
    bool anyApplication = false;  ///< an application of this kind in any month: its annexes are written
    QMap<int, KindMonth> months;  ///< the months of the interval, each with its tallies
};

/// Everything the interval's annexes need, counted in one pass.
struct IntervalTallies {
    BeneficiaryCounts beneficiaries;
    AidPayments payments;
    std::array<KindTallies, kKinds> kinds;
    QList<int> months;  ///< the distinct months of the interval that have applications, ascending
};

/// Counts one pass over the applications: those in [firstMonth, lastMonth] fill every tally;
/// any application marks its kinds as present (kinds[].anyApplication).
class IntervalCounter {
public:
    IntervalCounter(const Brackets &brackets, int firstMonth, int lastMonth);
    void add(const Application &application);
    /// The tallies, with the months sorted; call once, after the last add().
    IntervalTallies finish();

private:
    const Brackets &brackets_;
    int first_, last_;
    IntervalTallies tallies_;
};

/// The application takes part in annexes 1, 21 and 22: approved and with heating aid.
bool hasHeatingAid(const Application &application);
/// Neither rejected nor ended: the supplements' annexes (23, 24, 25) take it.
bool isCurrent(const QString &status);

/// Annex 21's sheet row of a bracket and number of months (row 7 bracket 1 with 5 months).
inline int beneficiaryRow(int bracket, int months) { return 5 * bracket - months + 7; }
/// Annex 22's sheet row of a bracket and number of months (row 8 bracket 1 with 5 months).
inline int paymentRow(int bracket, int months) { return 5 * bracket - months + 8; }
/// Annex 22's column (1-based) of a number of months: the payment is made in the month after.
inline int paymentColumn(int months, int single) { return 2 * (kSeasonMonths - months) + 5 + single; }
/// Annexes 23 and 24: the row of a calendar month (1..12) for families (0) or single persons (1).
inline int kindRow(int calendarMonth, int single) { return 2 * calendarMonth + 7 + single; }
/// The calendar month (1..12) of a month key; annex 24 uses the month after (when it is paid).
inline int calendarMonth(int monthKey) { return monthKey % 12 + 1; }

}  // namespace vatrix::ajpis
