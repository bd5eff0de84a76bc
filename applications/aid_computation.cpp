#include "applications/aid_computation.h"

#include "core/store.h"

#include <stdexcept>

namespace vatrix {

// The header's extern declaration gives this constant external linkage; without it a const at
// namespace scope would be visible in this file only.
const char *const kIncomeRejectionReason = "nu se incadreaza in limita maxima legala a veniturilor pe membru de familie";

// Multiplies the limit instead of dividing the income. With a limit of 500 and 3 members, an
// income of 1500 is still within the bracket, because 1500 < 1500 is false, while 1501 is above
// it.
int CompensationPercent(const OfficeSettings &office, int members, bool approved, Currency totalIncome)
{
    if (!approved || members <= 0)
        return 0;
    // limit < income / members  <=>  limit x members < income (members > 0): exact
    auto above = [&](Currency limit) { return limit * int64_t(members) < totalIncome; };
    if (above(office.limits[10]))
        return 0;
    // A person alone has one more band, above limits[9] and up to limits[10]. For a larger family
    // the same income passes all ten limits of the loop and ends in 0.
    if (members == 1 && above(office.limits[9]))
        return int(office.percentages[10].truncated());
    // The first limit that is not exceeded wins, so the limits have to be in ascending order.
    for (int n = 0; n < 10; ++n)
        if (!above(office.limits[n]))
            return int(office.percentages[n].truncated());
    return 0;
}

QString BandLetter(const OfficeSettings &office, int percentage)
{
    for (int n = 0; n < 11; ++n)
        if (office.percentages[n].truncated() == percentage)
            return QString(QChar(u'a' + n));
    return QStringLiteral("j");
}

Currency MonthlyMaximum(const OfficeSettings &office, int rooms, Currency tariff, Currency percentage)
{
    // One rounding, of the whole product: rounding tariff x percentage / 100 first moves a
    // maximum by 0.0001 and, over the months, a total by a ban.
    const std::optional<Currency> maximum = Currency::productOver({office.MaxConsumption(rooms), tariff, percentage}, 100);
    if (!maximum)
        throw std::overflow_error(QStringLiteral("Ajutorul maxim pentru tariful %1 si procentul %2 depaseste orice suma posibila!")
                                      .arg(tariff.toString(), percentage.toString())
                                      .toStdString());
    return *maximum;
}

AidAmounts ComputeAid(const OfficeSettings &office, int members, Currency totalIncome, bool approved, bool thermalAid,
                      Currency tariff, int rooms, int months)
{
    AidAmounts a;
    // Without members the income per member is zero, which avoids a division by zero.
    a.incomePerMember = members > 0 ? totalIncome / int64_t(members) : Currency();
    // Without thermal aid the percentage is zero, and with it the monthly maximum and the total.
    a.percentage = thermalAid ? Currency::fromLei(CompensationPercent(office, members, approved, totalIncome)) : Currency();
    a.monthlyMaximum = MonthlyMaximum(office, rooms, tariff, a.percentage);
    a.total = a.monthlyMaximum * int64_t(months);
    return a;
}

int RecalculateMonth(Store &store, const OfficeSettings &office, int monthKey, const std::function<void()> &step,
                     const std::function<void()> &beforeCommit)
{
    struct Row {
        qint64 rowid;
        QString status, reason;
        Currency percentage, sumL, sumG, sumT, sumE, valmax, total;
    };
    // One transaction that holds the table from the read on: all rows or none, and no other
    // user's change between the read of a row and its new values.
    QList<Row> rows;
    int done = 0;
    store.db().transaction([&] {
        store.db().holdForChange(QStringLiteral("Cereri"));
        {
            dbf::Query q(store.db(),
                         QStringLiteral("SELECT rowid, NR_MEMBRI, STATUT, TVENIT, CUAJUT, SUMAL, SUMAG, SUMAE, SUMAT, NRCAM, TARIF, "
                                        "NR_LUNI FROM Cereri WHERE LUNACRT=?"),
                         {monthKey});
            while (q.next()) {
                Row r;
                r.rowid = q.integer(0);
                r.sumL = q.currency(5);
                r.sumG = q.currency(6);
                r.sumE = q.currency(7);
                r.sumT = q.currency(8);
                const Currency supplementsBefore = r.sumL + r.sumG + r.sumE + r.sumT;
                const int percent = CompensationPercent(office, int(q.integer(1)), q.text(2) == QStringLiteral("APROBAT"), q.currency(3));
                if (percent > 1) {
                    r.status = QStringLiteral("APROBAT");
                } else {
                    r.status = QStringLiteral("RESPINS");
                    r.reason = QString::fromLatin1(kIncomeRejectionReason);
                }
                r.percentage = q.text(4) == QStringLiteral("X") ? Currency::fromLei(percent) : Currency();
                if (r.sumL > Currency())
                    r.sumL = office.solidFuel;
                if (r.sumG > Currency())
                    r.sumG = office.gas;
                if (r.sumT > Currency())
                    r.sumT = office.thermal;
                if (r.sumE > Currency())
                    r.sumE = r.sumE == supplementsBefore ? office.electricityOnly : office.electricity;
                r.valmax = MonthlyMaximum(office, int(q.integer(9)), q.currency(10), r.percentage);
                r.total = r.valmax * q.integer(11);
                rows.append(r);
            }
        }
        for (const Row &r : rows) {
            store.db().exec(QStringLiteral("UPDATE Cereri SET STATUT=?, MOTIVR=?, CUANTUM=?, SUMAL=?, SUMAG=?, SUMAT=?, SUMAE=?, "
                                           "VALMAX=?, TOTAL=? WHERE rowid=?"),
                            {r.status, r.reason, r.percentage.toFixed(4), r.sumL.toFixed(4), r.sumG.toFixed(4), r.sumT.toFixed(4),
                             r.sumE.toFixed(4), r.valmax.toFixed(4), r.total.toFixed(4), r.rowid});
            if (++done % 100 == 0 && step)
                step();
        }
        if (beforeCommit)
            beforeCommit();
    });
    return done;
}

}  // namespace vatrix
