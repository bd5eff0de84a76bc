#pragma once
// Form F 2201 for the tax administration (ANAF): the adult members of the month's approved
// applications as XML files F2201_1.xml, F2201_2.xml ... in a folder, checked by ANAF's
// validation tool before upload. No widgets: the main window and vatrix-cli share it.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include "core/text/clock.h"

namespace vatrix {

class Session;

namespace dbf {
class Database;
}

/// One member of an approved application, as the form lists it.
struct F2201Person {
    QString name;  ///< TITULAR: orders the rows, never written
    QString cnp;
    QString applicationNumber;  ///< NR_CERE as text, empty when blank
    QDate applicationDate;      ///< DATACERE
};

/// The members of the approved applications of `monthKey`, once per name, CNP, application
/// number and date (a member listed twice under one application counts once), ordered by
/// application number, then name. Throws the engine's error.
QList<F2201Person> f2201People(dbf::Database &db, int monthKey);

/// The request number of a run started at `now`: the date-time as days since 30.12.1899, less
/// 2017, times 10 000 000, truncated. Each file takes the next number.
qint64 f2201RequestBase(const QDateTime &now);

/// False when a person whose CNP gives a birth date turns 18 after `today` or on it (born on
/// 29 February: on 1 March of a common year). A CNP without a decodable birth date counts as an
/// adult's.
bool f2201IsAdult(const QString &cnp, const QDate &today);

/// File n (from 1) of a run in `folder`.
QString f2201FileName(const QString &folder, int n);
/// How many files a run writes for `records` records.
int f2201FileCount(qsizetype records);
/// The files of an earlier run in `folder` (F2201_<n>.xml), by name.
QStringList f2201FilesIn(const QString &folder);

struct F2201Options {
    QString folder;      ///< where the files go, as chosen
    QString fiscalCode;  ///< the town hall's (Cui_primarie)
    /// The local date and time; read once for the request number and the minors, then once per file.
    std::function<QDateTime()> clock = [] { return vatrix::clock::now(); };
    /// After each tenth record: (records done, all records).
    std::function<void(qsizetype, qsizetype)> progress;
};

struct F2201Outcome {
    bool ok = false;
    QString error;      ///< "Nu pot scrie fisierul ..." naming the file, when !ok
    QStringList files;  ///< the files written, in order (none when !ok)
    int written = 0;    ///< persoane elements written (the adults)
};

/// Writes the files for `people` (in their order): a new file begins at every 501st position
/// (records 501, 1002, 1503 ...), minors are counted in the positions but left out. The files are
/// one set (FileSet): it takes the place of the files of an earlier run in the folder as a whole,
/// those the new run does not write included, and a failure leaves that earlier set as it was.
F2201Outcome writeF2201(const QList<F2201Person> &people, const F2201Options &options);

/// The XML text of one file: the root with its six attributes and a persoane element for each
/// of `people` (already filtered).
QByteArray f2201Document(const QList<const F2201Person *> &people, qint64 requestNumber, const F2201Options &options,
                         const QDateTime &created);

}  // namespace vatrix
