#pragma once
// The mayor's dispositions of the work month, once they are numbered: the separate dispositions
// (establishment, modification, rejection: one page per application, from the RTF templates of the
// data folder) and the unique disposition (one workbook for every approved application carrying one
// disposition number, with the holders of the heating aid and of the energy supplements in two
// annexes).
//
// Plain logic: each function takes the store, the office settings, the month key, the numbers and
// the output folder, writes the file and reports what happened. The applications list window and
// vatrix-cli ask the questions and show the outcome's message.

#include <QDate>
#include <QList>
#include <QString>

#include <utility>

namespace vatrix {

class Session;
class Store;
struct OfficeSettings;

namespace dbf {
class Query;
}

enum class DispositionKind { Establishment, Modification, Rejection };

/// Template file names in the data folder.
inline constexpr const char *kEstablishmentTemplate = "Stabilire.rtf";
inline constexpr const char *kModificationTemplate = "Modificare.rtf";
inline constexpr const char *kRejectionTemplate = "Respingere.rtf";
inline constexpr const char *kUniqueDispositionTemplate = "StabilireU.xls";
/// The separate dispositions are written as <folder>/Dispozitie<n>.rtf, n = 0..99.
inline constexpr const char *kDispositionFilePrefix = "Dispozitie";

QString dispositionTemplateName(DispositionKind kind);

/// The date from which the dispositions of the work month `workMonthKey` grant the aid, as
/// proposed: the first day of the month after it (after today's month when there is no work month).
QDate firstDayOfAid(int workMonthKey, QDate today);

struct DispositionOutcome {
    enum Status {
        Written,          ///< `path` holds the document
        NothingToPrint,   ///< no application matches
        MissingTemplate,  ///< the template is not in the data folder
        CannotWrite,      ///< no free output name, or a write failed; nothing was replaced
        Failed,           ///< the tables or a template could not be read, or a template is wrong
    };
    Status status = Failed;
    QString path;     ///< the document written
    int count = 0;    ///< dispositions (pages) or annex 1 rows written
    QString title;    ///< title of the user's message
    QString message;  ///< the user's message, empty when written
};

using DispositionPairs = QList<std::pair<QString, QString>>;

/// The placeholders of one separate disposition, from the current row of a SELECT * over Cereri.
/// `aidStart` is the date from which the aid is granted ("[DATA01]").
DispositionPairs dispositionPairs(const dbf::Query &row, const OfficeSettings &office, QDate aidStart);

/// Which applications of the month a separate disposition prints: those numbered from `first` to
/// `last`; both 0 selects those without a number.
struct SeparateDispositionsRequest {
    DispositionKind kind = DispositionKind::Establishment;
    qint64 first = 1;
    qint64 last = 1;
    QDate aidStart;
};

/// Writes one page per application into the first free or deletable name among
/// outputFolder/Dispozitie0.rtf .. Dispozitie99.rtf. The template is dataFolder/<template name>;
/// each page keeps only the template's blocks of the rights its application grants (see
/// dispositions_blocks.h).
/// With no free name nothing is written and no other document is touched.
DispositionOutcome writeSeparateDispositions(Store &store, const OfficeSettings &office, int monthKey,
                                             const SeparateDispositionsRequest &request, const QString &dataFolder,
                                             const QString &outputFolder);

/// What the unique disposition's dialog asks.
struct UniqueDispositionRequest {
    QString number;  ///< the disposition number as typed ("[DISPNR]")
    QDate start;     ///< "[DATASTART]"
    QString period, paymentDate, court;  ///< "[PERIOADA]", "[DATAPLATII]", "[TRIBUNAL]"
};

/// Fills dataFolder/StabilireU.xls for the approved applications that are not modifications and carry
/// the disposition number. The workbook is saved to a fresh temporary name in `temporaryFolder`;
/// with an `outputFolder` it is then moved to outputFolder/DispozitieUnica<number>.xls (an older file
/// of that name is replaced only by a complete one).
DispositionOutcome writeUniqueDisposition(Store &store, const OfficeSettings &office, int monthKey,
                                          const UniqueDispositionRequest &request, const QString &dataFolder,
                                          const QString &temporaryFolder, const QString &outputFolder = {});

/// Records a written set of dispositions in the action log (kinds "dispozitii", "dispozitie-unica"),
/// so that the month can tell dispositions numbered after their last printing. A record that
/// fails turns the outcome into a failure that says so.
void recordDispositions(Session &session, int monthKey, DispositionOutcome &outcome, bool unique);

}  // namespace vatrix
