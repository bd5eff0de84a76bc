#pragma once
// What the windows of one run share: the folders, the settings files, the data folder's store,
// the office settings, the action log and the work month. Built once by the start-up.

#include "core/action_log.h"
#include "core/office_settings.h"
#include "core/settings.h"
#include "core/store.h"
#include "core/text/month_key.h"

#include <QObject>
#include <QString>

namespace vatrix {

class Session : public QObject {
    Q_OBJECT
public:
    struct Folders {
        QString program, data, localData, temporary, openedArchive;
    };

    Session(Folders folders, Settings &settings, Store &store, OfficeSettings &office, const QString &logUser)
        : folders_(std::move(folders)), settings_(settings), store_(store), office_(office), log_(store, logUser)
    {
        workMonth_ = settings_.ReadSetting(QStringLiteral("VARIABILE"), QStringLiteral("LUNA_LUCRU"));
    }

    const Folders &folders() const { return folders_; }
    Settings &settings() { return settings_; }
    Store &store() { return store_; }
    OfficeSettings &office() { return office_; }
    ActionLog &log() { return log_; }
    bool networkMode() const { return folders_.data != folders_.localData; }
    bool backupMode() const { return !folders_.openedArchive.isEmpty(); }

    /// The work month as shown on the main window ("MM.YYYY", empty when none).
    const QString &workMonth() const { return workMonth_; }
    int workMonthKey() const { return MonthKey(workMonth_); }
    /// Stores the work month (VARIABILE/LUNA_LUCRU) and tells the main window.
    void setWorkMonth(const QString &text)
    {
        settings_.WriteSetting(QStringLiteral("VARIABILE"), QStringLiteral("LUNA_LUCRU"), text);
        workMonth_ = text;
        Q_EMIT workMonthChanged(text);
    }

Q_SIGNALS:
    void workMonthChanged(const QString &text);

private:
    Folders folders_;
    Settings &settings_;
    Store &store_;
    OfficeSettings &office_;
    ActionLog log_;
    QString workMonth_;
};

}  // namespace vatrix
