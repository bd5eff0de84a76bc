#pragma once
// The list of months the office works on (Luni.lst in the data folder) and the removal of a
// month with its applications and their family members.

#include <QDate>
#include <QString>
#include <QStringList>
#include "core/text/clock.h"

namespace vatrix {

class Store;

class WorkingMonths {
public:
    explicit WorkingMonths(QString dataFolder) : path_(dataFolder + QStringLiteral("/Luni.lst")) {}

    const QString &path() const { return path_; }
    bool exists() const;
    /// The months as the file lists them (most recently added first); empty when no file.
    QStringList load() const;
    /// Writes the list (CR LF lines); an empty list deletes the file. False when it cannot.
    bool save(const QStringList &months, QString *error = nullptr) const;

    /// Deletes the applications of the month and their family members, all or nothing (throws
    /// dbf::DbError when the tables cannot be changed). Returns the number of applications
    /// deleted. A text that is not a month deletes nothing.
    static int deleteMonthData(Store &store, const QString &monthText);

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
