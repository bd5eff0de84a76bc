#pragma once
// The import of households from the backup archives of the other two registers: the
// guaranteed minimum income (VMG, Law 416, ".416") and the family allowance (ASF, ".as2").
// Their current beneficiaries with their families become approved applications with heating
// aid in a reserved month key (1 for VMG, 2 for ASF); a new import of one kind replaces the
// previous one of that kind.
//
// The archive comes from another program, so it is outside input: it is unpacked only into a
// fresh scratch folder, read and checked whole (tables, columns by name and type, sizes and
// counts) before the program's tables are touched, and the scratch folder goes afterwards.
// The replacement of the previous import is one change of the tables in place: a failure or a
// crash leaves the previous import or the new one, never a mix.

#include "backup/archive.h"
#include "core/text/currency.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace vatrix {

class ActionLog;
class Store;

enum class RegisterKind { Vmg, Asf };

/// The month key reserved for the imports of `kind`: 1 for VMG, 2 for ASF.
int registerMonthKey(RegisterKind kind);
/// "VMG" / "ASF" (also the name of the scratch folder).
QString registerKindName(RegisterKind kind);
/// The title of the messages about a damaged archive: "Preluare L416" / "Preluare ASF".
QString registerDamagedTitle(RegisterKind kind);
/// The title of the message of a successful import: "Import din Legea 416" / "Import din ASF".
QString registerDoneTitle(RegisterKind kind);
/// The line written to the action log: "Import date din L416." / "Import date din ASF.".
QString registerLogText(RegisterKind kind);

/// The role of a person (CALITATE) from the other register's RUDACOD: 1 "beneficiar", 2 or 3
/// "partener", 4 "copil", anything else (5, empty, unknown) "adult".
QString roleFromRelationCode(const std::optional<qint64> &code);

/// The domicile (ADRESA) from the parts of the other register's address, each only when not
/// empty: "str." street, " nr." number, " bl." block, " sc." staircase, " et." floor, " ap." flat;
/// cleaned and in capitals.
QString domicileText(const QString &street, const QString &number, const QString &block, const QString &staircase,
                     const QString &floor, const QString &flat);

/// One person to be imported (a row of Oameni).
struct ImportedPerson {
    QString name;      // TITULAR
    QString cnp;       // CNP
    Currency income;   // VENIT
    QString role;      // CALITATE
};

/// One application to be imported (a row of Cereri) with its persons.
struct ImportedApplication {
    QString applicant;  // SUBSEMN
    QString cnp;
    QString locality;
    QString address;
    qint64 members = 0;   // NR_MEMBRI
    Currency income;      // TVENIT
    QString l416, asf, asig;
    QString civilState, schooling;  // STCIV, SITSCOL
    qint64 rooms = 0;     // NRCAM
    qint64 number = 0;    // NR_CERE
    QDate date;           // DATACERE
    QList<ImportedPerson> persons;
};

/// Bounds on what an archive of another register may hold.
struct RegisterImportLimits {
    backup::ArchiveLimits archive{1000, qint64(1) << 30, false};
    /// Records of one table of the archive.
    qint64 maxRecords = 5'000'000;
};

/// What reading an archive found: the applications to import, or why there are none.
struct RegisterArchiveContent {
    bool ok = false;
    /// The archive itself is at fault (damaged, foreign, hostile) rather than this machine.
    bool damaged = false;
    /// For the user: what is wrong, naming the table and column at fault when there is one.
    QString error;
    QList<ImportedApplication> applications;
    qint64 personCount() const;
};

/// Progress of an import: (position, maximum) within the stage the text names
/// ("Desfac baza de date...", "Preluare date...", "Preluare persoane...").
using RegisterImportProgress = std::function<void(const QString &stage, qint64 position, qint64 maximum)>;

/// Unpacks `archive` into a fresh folder of `temporaryFolder`, reads and checks the register's
/// tables there and removes the folder. Never throws for what the archive holds.
RegisterArchiveContent readRegisterArchive(RegisterKind kind, const QString &archive, const QString &temporaryFolder,
                                           const RegisterImportProgress &progress = {},
                                           const RegisterImportLimits &limits = {});

/// Reads the register's tables in `folder` (the unpacked archive) without changing them.
RegisterArchiveContent readRegisterTables(RegisterKind kind, const QString &folder,
                                          const RegisterImportLimits &limits = {});

struct RegisterImportOutcome {
    int applications = 0;
    int members = 0;
    int replacedApplications = 0;
};

/// Replaces the previous import of `kind` and its members by `content`, and logs, in one change
/// of the store's tables. Throws (dbf::DbError, std::runtime_error) with nothing changed.
RegisterImportOutcome replaceRegisterImport(Store &store, ActionLog &log, RegisterKind kind,
                                            const QList<ImportedApplication> &applications,
                                            const RegisterImportProgress &progress = {});

/// What one import did: the outcome, or why nothing was changed.
struct RegisterImportResult {
    bool ok = false;
    bool damaged = false;  // the archive is at fault: "Arhiva este defecta!"
    QString error;
    RegisterImportOutcome outcome;
};

/// The whole import as the window and vatrix-cli run it: readRegisterArchive, then, only when
/// the whole archive could be read, replaceRegisterImport. Errors of the tables and of the key
/// store come back in the result (nothing changed), never as exceptions.
RegisterImportResult importRegisterArchive(Store &store, ActionLog &log, RegisterKind kind, const QString &archive,
                                           const QString &temporaryFolder, const RegisterImportProgress &progress = {},
                                           const RegisterImportLimits &limits = {});

}  // namespace vatrix
