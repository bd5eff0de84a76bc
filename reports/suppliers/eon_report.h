#pragma once
// The E.ON supplier report: the gas and the electricity supplements of the clients of the
// supplier the office named E.ON under, in the 27 columns E.ON reads, as "Suplimente_Gaz.xlsx"
// and "Suplimente_Electrica.xlsx" in the folder "EON_TERMICA_RAPORT" (written whole). Both
// workbooks select by the one name: the electricity supplier's field holds the same name when
// the office wrote E.ON's electricity under it. No widgets.

#include "reports/report.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace vatrix {

class Session;
class Settings;

namespace dbf {
class Database;
}

inline constexpr char kEonReport[] = "eon";
inline constexpr char kEonFolder[] = "EON_TERMICA_RAPORT";
inline constexpr char kEonGasName[] = "Suplimente_Gaz.xlsx";
inline constexpr char kEonElectricityName[] = "Suplimente_Electrica.xlsx";
/// The settings section of the postal codes, one key per locality.
inline constexpr char kPostalCodesSection[] = "CODURIP";

/// A full name split at its first blank: family name before, given names after.
std::pair<QString, QString> splitEonName(const QString &name);

/// The gas suppliers the office may have named E.ON: the distinct ones of the month's approved
/// or modified applications with heating aid or a gas supplement, ascending.
QStringList eonSupplierNames(dbf::Database &db, int monthKey);

/// Each locality of the month's applications with its postal code as kept in CODURIP (empty
/// when none is kept), by locality.
QList<std::pair<QString, QString>> eonPostalCodes(dbf::Database &db, const Settings &settings, int monthKey);
/// Keeps the codes in CODURIP (those of other localities stay).
void saveEonPostalCodes(Settings &settings, const QList<std::pair<QString, QString>> &codes);
/// The first locality without a postal code (a blank locality too); nullopt when all have one.
std::optional<QString> eonMissingPostalCode(const QList<std::pair<QString, QString>> &codes);

struct EonOutcome {
    QString error;
    QStringList files;
    int gasRows = 0;
    int electricityRows = 0;
    bool ok() const { return error.isEmpty(); }
};

/// Writes the two workbooks into folder/EON_TERMICA_RAPORT for the supplier named `supplier`.
/// Refuses (error) a locality of the month without a postal code.
EonOutcome writeEonReport(Session &session, int monthKey, const QString &supplier, const QString &folder);

/// What the dialog and the final message say about the name both workbooks use.
QString eonNameNote(const QString &supplier);
QString eonDoneMessage(const EonOutcome &outcome);

class EonReport : public Report {
public:
    EonReport();
    QString optionsProblem(const QHash<QString, QString> &options) const override;
    void build(const ReportRequest &request, ReportOutcome *outcome) const override;
};

const EonReport &eonReport();

}  // namespace vatrix
