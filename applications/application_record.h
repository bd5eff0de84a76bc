#pragma once
// One application (a Cereri row) as the editor sees it, and every statement the editor runs:
// loading, storing a new application with its members, updating one, the duplicate checks,
// the earlier application of an applicant, the tariff lookup and the member rows. No widgets.

#include "core/text/currency.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vatrix {

class ActionLog;
class Store;
struct OfficeSettings;

/// The civil status codes (STCIV) and their texts, paired by position.
const QStringList &CivilStatusCodes();
const QStringList &CivilStatusTexts();
/// The education codes (SITSCOL) and their texts, paired by position.
const QStringList &EducationCodes();
const QStringList &EducationTexts();
/// Suggestions for the professional situation.
const QStringList &ProfessionSuggestions();
/// "APROBAT", "RESPINS".
const QStringList &StatusTexts();

struct ApplicationRecord {
    qint64 key = 0;          // NRCRT
    int startMonthKey = 0;   // LUNADEC: month (0..11) + 12 x year
    int monthKey = 0;        // LUNACRT
    QString applicant;       // SUBSEMN
    QString cnp;             // CNP
    QString locality;        // LOCALIT
    QString address;         // ADRESA
    int members = 0;         // NR_MEMBRI
    Currency totalIncome;    // TVENIT
    QString association;     // ASOC
    QString contract;        // NRCONT
    bool socialAid = false;        // L416
    bool familyAllowance = false;  // ASF
    bool thermalAid = true;        // CUAJUT
    Currency solidFuel, gas, electricity, thermal;  // SUMAL, SUMAG, SUMAE, SUMAT
    QString gasHolder, gasHolderCnp, gasSupplier, gasClientCode, gasPod;                 // TITG CNPG FURNG CODCLG PODG
    QString powerHolder, powerHolderCnp, powerSupplier, powerClientCode, powerPod;       // TITE CNPE FURNE CODCLE PODE
    QString titular, titularCnp, thermalSupplier, thermalClientCode;                     // TITT CNPT FURNT CODCLT
    int months = 0;          // NR_LUNI
    qint64 number = 0;       // NR_CERE
    QDate date;              // DATACERE
    QString status = QStringLiteral("APROBAT");  // STATUT
    bool modified = false;   // CUMODIF
    QString rejectionReason; // MOTIVR
    QString civilStatus;     // STCIV (code)
    QString education;       // SITSCOL (code)
    int rooms = 0;           // NRCAM
    Currency tariff;         // TARIF
    bool insured = false;    // ASIG
    int children14 = 0;      // COPII14
    int children18 = 0;      // COPII18
    QString profession;      // SITPROF
    // Computed when stored.
    Currency incomePerMember, percentage, monthlyMaximum, total;  // VENITM CUANTUM VALMAX TOTAL

    bool operator==(const ApplicationRecord &) const = default;
};

/// The inputs the checks of a save point at.
enum class ApplicationInput {
    ApplicantCnp, Number, Year, Period, Supplier, Tariff, Applicant, Titular, TitularCnp,
    Locality, Members, Reason, Children, Rooms, WorkMonth
};
struct InputProblem {
    QString message;
    ApplicationInput input;
};
/// SUBSEMN and TITT hold 32 characters; a longer name is refused rather than cut.
inline constexpr int kNameWidth = 32;
/// The first check of a save that the inputs alone fail, in the order the editor reports them
/// (the texts already cleaned); nullopt when every one passes. The checks against the tables
/// come after these. `thermalSupplement`: "Supliment energie Termica" is checked.
std::optional<InputProblem> CheckApplicationInputs(const ApplicationRecord &record, bool thermalSupplement);

/// Fills the computed amounts from the record's inputs (income per member, percentage, maximum,
/// total; the percentage is 0 without thermal aid or when not approved).
void ComputeStoredAmounts(const OfficeSettings &office, ApplicationRecord &record);

/// The stored application with this key, nullopt when there is none.
std::optional<ApplicationRecord> LoadApplication(Store &store, qint64 key);

/// Stores a new application: its key from the key store, the computed amounts, then its members
/// moved from the table attached as `memberTable` (rows of key -2) into Oameni. One
/// all-or-nothing change, with a `log` its log line "Adaugare Cerere <number> - <applicant>"
/// included. Returns the new key.
qint64 InsertApplication(Store &store, const OfficeSettings &office, ApplicationRecord &record,
                         const QString &memberTable, ActionLog *log = nullptr);
/// Rewrites a stored application (all but its key, month and disposition); with a `log`, its
/// line "Modificare Cerere <number> - <applicant>" is written in the same change.
void UpdateApplication(Store &store, const OfficeSettings &office, ApplicationRecord &record,
                       ActionLog *log = nullptr);

/// Another application of the month with this applicant CNP (leaving out `exceptKey`).
bool ApplicantHasApplicationInMonth(Store &store, int monthKey, const QString &cnp, std::optional<qint64> exceptKey);
/// The application number is taken in the month (leaving out `exceptKey`).
bool NumberUsedInMonth(Store &store, int monthKey, qint64 number, std::optional<qint64> exceptKey);
/// The first application of the month that has this CNP among its members in a role other than
/// "beneficiar": its number and the member's name.
struct MemberOfApplication {
    qint64 number = 0;
    QString memberName;
};
std::optional<MemberOfApplication> ApplicantAsMemberInMonth(Store &store, int monthKey, const QString &cnp);

/// The applicant's latest application over every month (imported register rows, months 1 and
/// 2, come last).
std::optional<ApplicationRecord> LatestApplicationOf(Store &store, const QString &cnp);

/// The tariff of the month's most recently created application with this thermal supplier.
std::optional<Currency> LatestTariff(Store &store, int monthKey, const QString &supplier);

/// Distinct non-blank values of a text column of Cereri over all months, sorted.
/// `column` is one of LOCALIT, FURNT, ASOC (a fixed list: it goes into the statement).
QStringList DistinctApplicationTexts(Store &store, const QString &column);

// Members of the application being edited. `table` is the attached name of the member table:
// "Oameni", or the temporary table of a new application.

struct MemberRow {
    qint64 memberKey = 0;  // NROM
    QString name;          // TITULAR
    QString cnp;           // CNP
    Currency income;       // VENIT
    QString role;          // CALITATE
};

/// Creates a temporary member table (prefix "FOm") in the folder, attaches it under `name` and
/// returns its path.
QString CreateTemporaryMemberTable(Store &store, const QString &temporaryFolder, const QString &name);
/// The members of the application, by NROM.
QList<MemberRow> ReadMembers(Store &store, const QString &table, qint64 applicationKey);
/// Adds a member with a new NROM (returned).
qint64 AddMember(Store &store, const QString &table, qint64 applicationKey, const MemberRow &member);
void UpdateMember(Store &store, const QString &table, const MemberRow &member);
void DeleteMember(Store &store, const QString &table, qint64 memberKey);
/// Puts back the stored members of an application as they were read before an edit that was
/// given up: the rows of `applicationKey` in Oameni become `members`, keys included. One
/// all-or-nothing change.
void RestoreMembers(Store &store, qint64 applicationKey, const QList<MemberRow> &members);
/// Replaces the members of `applicationKey` in `table` with copies of the stored members of
/// application `fromKey` (new NROM each).
void CopyMembersFrom(Store &store, qint64 fromKey, const QString &table, qint64 applicationKey);

/// Where a new application's aid starts and for how long, as the editor proposes it.
struct ProposedStart {
    int monthIndex = 10;  ///< 0..11 (10: November)
    QString year;  ///< as remembered, or the four digits of the proposed year
    QString period;
};
/// From what the last new application used (`lunaI`, `anulI`, `perI` as stored, empty when
/// none), else from the work month `workMonthKey`: its month and year, for the months left of
/// the season to March (5 outside the season); without a work month, November of `today`'s year.
ProposedStart ProposeStart(const QString &lunaI, const QString &anulI, const QString &perI, int workMonthKey, QDate today);

/// Children up to 14 and over 14 on the application date, from the birth dates: over 14 from the
/// 14th birthday on, a child up to the 18th birthday itself; a birthday is the day and month of
/// birth (29 February: 1 March in a common year).
/// A null birth date is not counted.
struct ChildrenCount {
    int upTo14 = 0;
    int over14 = 0;
};
ChildrenCount CountChildren(const QList<QDate> &birthDates, QDate applicationDate);

/// Reads the rejection reasons list file (one per line, code page 1250); empty when missing.
QStringList ReadReasons(const QString &path);
/// Writes the reasons, replacing the file whole.
bool WriteReasons(const QString &path, const QStringList &reasons, QString *error);

}  // namespace vatrix
