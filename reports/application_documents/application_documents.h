#pragma once
// The documents of one application, filled from the office's RTF templates: the application
// form (Anexa 26 and its short form), the social inquiry, the referats of a range of approved
// applications, and the table of the persons of the work month.
//
// Plain logic: every function takes its inputs and writes a file, returning false with the
// reason (Romanian, naming the file) instead of showing anything. The applications list window
// asks the questions and shows the messages.

#include "core/text/currency.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>

#include <optional>
#include <utility>

namespace vatrix {

class Store;
struct OfficeSettings;

namespace dbf {
class Query;
struct FieldSpec;
}

/// The fields of one application (Cereri) that its documents print.
/// One family member as the forms list them (Oameni).
struct MemberFacts {
    QString name, cnp, role;  // TITULAR, CNP, CALITATE
    Currency income;          // VENIT
};

struct ApplicationFacts {
    qint64 key = 0;  // NRCRT
    qint64 number = 0;  // NR_CERE
    QDate date;         // DATACERE
    QString name, cnp, address, locality;  // SUBSEMN, CNP, ADRESA, LOCALIT
    QString withAid;                        // CUAJUT, "X" or empty
    QString status;                         // STATUT
    Currency totalIncome, averageIncome, percent, total, tariff, maxAid;  // TVENIT VENITM CUANTUM TOTAL TARIF VALMAX
    Currency wood, gas, electricity, thermal;                             // SUMAL SUMAG SUMAE SUMAT
    QString gasSupplier, gasClient, gasPlace;                  // FURNG CODCLG PODG
    QString electricitySupplier, electricityClient, electricityPlace;  // FURNE CODCLE PODE
    QString thermalSupplier, thermalClient;                    // FURNT CODCLT
    qint64 rooms = 0;                                          // NRCAM
    QList<MemberFacts> members;  // Oameni, in their order; filled by readApplication()
};

/// The application of the current row of a query over Cereri (SELECT *).
ApplicationFacts applicationFromRow(const dbf::Query &row);
/// The application with this key and its members, nullopt when there is none.
std::optional<ApplicationFacts> readApplication(Store &store, qint64 key);

/// Surname: the full name up to its first blank; first name: the rest. Without a blank the
/// whole name is the surname.
struct ApplicantName {
    QString surname, firstName;
};
ApplicantName splitApplicantName(const QString &fullName);
/// Address, then ", " and the locality when there is one.
QString domicileOf(const QString &address, const QString &locality);
/// A CNP beginning with 1 or 5 is a man's; anything else (an empty CNP too) gets the woman's form.
bool isMaleCnp(const QString &cnp);

/// The applicant's inquiry file: dataFolder/A<CNP>.rtf, shared by every application with the
/// same CNP. The CNP names a file only when it is letters and digits alone (a stored CNP is
/// outside input); otherwise, or when it is empty, the result is empty and there is no file.
QString inquiryFilePath(const QString &dataFolder, const QString &cnp);

using DocumentPairs = QList<std::pair<QString, QString>>;

/// The placeholders of each document with their values, in the order they are added.
DocumentPairs applicationFormPairs(const ApplicationFacts &a, const OfficeSettings &office);
DocumentPairs inquiryPairs(const ApplicationFacts &a, const OfficeSettings &office, QDate today);
DocumentPairs referatPairs(const ApplicationFacts &a, const OfficeSettings &office);

/// Template file names in the data folder.
inline constexpr const char *kApplicationFormTemplate = "ModCerere.rtf";
inline constexpr const char *kShortApplicationFormTemplate = "ModCerereS.rtf";
inline constexpr const char *kInquiryTemplate = "ModelAncheta2.rtf";
inline constexpr const char *kReferatTemplate = "Referat.rtf";
/// Rows the full form's family table has at least ([MNR], [MNUME], [MCNP], [MREL], [MVENIT],
/// repeated): one per member, blank ones after them.
inline constexpr int kFamilyTableRows = 8;
/// Where the variable part of the form and inquiry templates ends.
inline constexpr const char *kBodyEndMarker = "terminoiu";

/// Writes the application form or the inquiry of one application (the template's body up to
/// the end marker filled, the rest copied). `dest` is replaced only by a complete document.
bool writeApplicationForm(const QString &templatePath, const QString &dest, const ApplicationFacts &a,
                          const OfficeSettings &office, QString *error);
bool writeInquiry(const QString &templatePath, const QString &dest, const ApplicationFacts &a,
                  const OfficeSettings &office, QDate today, QString *error);

/// The approved applications of the month whose numbers lie in [first, last], by number.
QList<ApplicationFacts> approvedInRange(Store &store, int monthKey, qint64 first, qint64 last);
/// One referat per application, a page break between two. False with *error when the document
/// cannot be written (nothing is written for an empty list).
bool writeReferats(const QString &templatePath, const QString &dest, const QList<ApplicationFacts> &applications,
                   const OfficeSettings &office, QString *error);

/// "Listeaza Referate": the referats of the approved applications of the month numbered
/// `first`..`last`, from the data folder's template, written to the path `destination` gives
/// (asked only when there is something to write). `message` is the text to show when nothing
/// was written (no application in the range, or the document cannot be written).
struct ReferatsOutcome {
    bool written = false;
    int count = 0;
    QString path;
    QString message;
};
ReferatsOutcome writeMonthReferats(Store &store, const OfficeSettings &office, int monthKey, qint64 first, qint64 last,
                                   const QString &dataFolder, const std::function<QString()> &destination);

/// The columns of the persons table: NUME C32, CNP C13, NR_CERE N10, TIPC C24.
QList<dbf::FieldSpec> personsTableFields();

enum class PersonsTableResult { Written, TargetInUse, Failed };
/// "Export DBF persoane": every member of every application of the month, once per
/// (name, CNP, application number), with the largest "Termica " + role text. The table is built
/// in `temporaryFolder` and then put in place of `target`; an existing target that would not give
/// way (held by another program, a folder in its place) gives TargetInUse and stays as it was;
/// any other failure (a full disk) gives Failed, with *error naming the file and the reason.
PersonsTableResult writePersonsTable(Store &store, int monthKey, const QString &target,
                                     const QString &temporaryFolder, QString *error);

}  // namespace vatrix
