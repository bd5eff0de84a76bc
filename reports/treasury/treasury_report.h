#pragma once
// The treasury report of the wood supplement (aid code 074): for the work month, the four files
// the treasury asks for, in the folder "Termica_Trezorerie": the payments table in the
// treasury's Visual FoxPro layout, annex 2 (the beneficiaries, .xls), annex 3 (the totals, .rtf)
// and the text summary "StatTo_...txt". The folder is written whole: the four new files or the
// previous set as it was. No widgets.

#include "core/text/currency.h"
#include "reports/report.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace vatrix {

class Session;
struct OfficeSettings;

namespace dbf {
class Database;
}

inline constexpr char kTreasuryReport[] = "trezorerie";
inline constexpr char kTreasuryFolder[] = "Termica_Trezorerie";
inline constexpr char kTreasuryAidCode[] = "074";
/// The labels of the window, which the outputs quote.
inline constexpr char kTreasuryAidText[] = "074 - Supliment combustibili solizi/petrolieri";
inline constexpr char kTreasuryLawText[] = "- Legea nr.226/2021, art. 25 alin.(1) lit.d) ";

/// What the selection dialog chose.
struct TreasuryChoice {
    QString locality;  ///< empty: every locality
    QChar firstLetter = u'A';
    QChar lastLetter = u'Z';
    QDate transferDate;
};

/// One payment: an approved application of the month with a wood supplement.
struct TreasuryPayment {
    QString name;  ///< SUBSEMN
    QString cnp;
    int members = 0;
    Currency amount;
};

/// The month's payments, by name: approved, with a wood supplement, in the chosen locality
/// (LOCALIT) and between the chosen letters. Every chosen value is bound.
QList<TreasuryPayment> treasuryPayments(dbf::Database &db, int monthKey, const TreasuryChoice &choice);

/// "<county code on 2 digits><fiscal code>_<dd-MM-yyyy>.dbf".
QString treasuryTableName(const OfficeSettings &office, QDate transferDate);
/// "StatTo_<the table's name>.txt".
QString treasurySummaryName(const QString &tableName);
inline constexpr char kTreasuryAnnex2Name[] = "Anexa2_Supliment_Lemne.xls";
inline constexpr char kTreasuryAnnex3Name[] = "Anexa3_Supliment_Lemne.rtf";

/// The payments table. False with *error naming the field at fault.
bool treasuryPaymentTable(const OfficeSettings &office, const QList<TreasuryPayment> &payments, QDate transferDate,
                          QByteArray *table, QString *error);

/// The summary's total: the exact sum of the amounts, as the payments table carries them.
Currency treasuryTotal(const QList<TreasuryPayment> &payments);

/// The text summary, lines ended by CR LF, code page 1250.
QByteArray treasurySummary(const OfficeSettings &office, const QList<TreasuryPayment> &payments, QDate transferDate);

struct TreasuryOutcome {
    QString error;       ///< empty when the four files are in place
    QStringList files;   ///< full paths, in the order written
    int count = 0;
    Currency total;
    bool ok() const { return error.isEmpty(); }
};

/// Writes the four files into folder/Termica_Trezorerie, replacing what that folder held.
/// `progress` is told the payments appended.
TreasuryOutcome writeTreasuryReport(Session &session, int monthKey, const TreasuryChoice &choice, const QString &folder,
                                    const std::function<void(qint64, qint64)> &progress = {});

/// The report as the menu and vatrix-cli know it.
class TreasuryReport : public Report {
public:
    TreasuryReport();
    QString optionsProblem(const QHash<QString, QString> &options) const override;
    void build(const ReportRequest &request, ReportOutcome *outcome) const override;
};

const TreasuryReport &treasuryReport();

}  // namespace vatrix
