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

/// The current heating season: 1 November to 31 March around `today`.
std::pair<QDate, QDate> heatingSeason(QDate today = vatrix::clock::today());

}  // namespace vatrix
