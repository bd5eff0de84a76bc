#pragma once
// The action log: who changed the data and when, one row of Log.dbf per action.

#include <QDateTime>
#include <QString>
#include "core/text/clock.h"

namespace vatrix {

class Store;

/// Rows from which the log is trimmed, and the span of entry numbers kept.
constexpr int kLogLimit = 1000;

class ActionLog {
public:
    /// `user` is the log user ("<computer> - <user>").
    ActionLog(Store &store, QString user) : store_(store), user_(std::move(user)) {}

    /// Appends one entry (text cut to 120 characters, user to 16).
    void LogAction(const QString &text, const QDateTime &when = vatrix::clock::now());
    /// Keeps the last kLogLimit entry numbers once the table holds kLogLimit rows or more.
    /// Returns the number of rows deleted.
    int TrimLog();

    /// The time as the log shows it: "HH:mm:ss".
    static QString timeText(const QTime &time);

private:
    Store &store_;
    QString user_;
};

}  // namespace vatrix
