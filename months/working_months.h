#pragma once
// The list of months the office works on (Luni.lst in the data folder) and the removal of a
// month with its applications and their family members.

#include <QDate>
#include <QString>
#include <QStringList>
#include "core/text/clock.h"

#include <optional>

namespace vatrix {

class Session;
class Store;

/// One "Sterge luna": the month, what the list holds afterwards, the work month afterwards and
/// the log line, all of it one change.
struct MonthDeletion {
    QString month;                     ///< "MM.YYYY"; a text that is no month deletes no row
    QStringList remaining;             ///< the list afterwards (empty: Luni.lst goes)
    std::optional<QString> workMonth;  ///< the work month afterwards, when it is to change
    QString logText;                   ///< logged in the same change, when not empty
};

class WorkingMonths {
public:
    explicit WorkingMonths(QString dataFolder) : path_(dataFolder + QStringLiteral("/Luni.lst")) {}

    const QString &path() const { return path_; }
    bool exists() const;
    /// The months as the file lists them (most recently added first); empty when no file.
    QStringList load() const;
    /// Writes the list (CR LF lines); an empty list deletes the file. False when it cannot.
    bool save(const QStringList &months, QString *error = nullptr) const;

    /// Deletes the month's applications with their family members, writes the list and the work
    /// month and logs, as one change: the tables, Luni.lst, LUNA_LUCRU and the log all change or
    /// none does. The new list waits under a name of its own (pendingPrefix) while the tables
    /// change and takes the place of Luni.lst once they have; a crash in between is finished or
    /// undone by finishInterruptedDeletion. Returns the number of applications deleted; throws
    /// (dbf::DbError, std::runtime_error naming the file) with nothing changed.
    static int deleteMonth(Session &session, const MonthDeletion &deletion);

    /// A deletion that a crash cut short, left as its waiting list: when the tables no longer
    /// hold the month the list takes its place, else it goes (and the work month comes back).
    /// Run where the data folder is opened; one still held by a live deletion is left alone.
    /// Returns true when it finished or undid one. Errors of the tables propagate.
    static bool finishInterruptedDeletion(Session &session);
    /// True when the data folder holds the waiting list of a deletion cut short.
    bool hasInterruptedDeletion() const;

    /// The waiting lists are named "Luni.lst" + this + the month key [+ "-lucru-" + the key of
    /// the work month the deletion changed].
    static constexpr const char *kPendingInfix = ".fara-";

    /// "MM.YYYY" for a month and year the add dialog accepts (2006 .. next year), else empty.
    static QString newMonthText(int month, int year, QDate today = vatrix::clock::today());

private:
    QString path_;
};

/// The current heating season: 1 November to 31 March around `today` (from October on, the
/// season about to begin).
std::pair<QDate, QDate> heatingSeason(QDate today = vatrix::clock::today());

/// The year that `month` (1..12) has in the heating season around `today`: October to December
/// fall in the season's first year, the other months in its second.
int seasonYearOf(int month, QDate today = vatrix::clock::today());

/// The month of payment proposed for the work month `workMonthKey`: its own month on two digits
/// when it is one of the season's (November to March), else "11"; its year, or the season's year
/// of that month when there is no work month.
std::pair<QString, int> proposedPayMonth(int workMonthKey, QDate today = vatrix::clock::today());
/// The last year a month of payment can name: the second year of the season around `today`.
int lastPayYear(QDate today = vatrix::clock::today());

}  // namespace vatrix
