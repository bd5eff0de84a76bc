#pragma once
// The start-up work that prepares everything the windows rely on, in its fixed order:
// folders, machine settings, mode (local / network), tables and their upgrades, weekly pack,
// key re-seeding. It has no widgets: the start-up window passes hooks for status texts,
// progress and messages.

#include "app/app_context.h"
#include "app/temporary_folder.h"
#include "core/office_settings.h"
#include "core/settings.h"
#include "core/store.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace vatrix {

struct StartupHooks {
    std::function<void(const QString &text)> status;
    std::function<void(int position, int maximum)> progress;
    /// An error the program survives (the server folder cannot be reached): title, text.
    std::function<void(const QString &title, const QString &text)> error;
};

class StartupSequence {
public:
    StartupSequence(AppContext &context, StartupHooks hooks);
    ~StartupSequence();

    /// Runs every step. A step that fails throws (std::exception) with the error's text; the
    /// caller shows it and ends the program without showing the main window.
    void run(const QStringList &arguments);

    Settings &settings() { return *settings_; }
    Store &store() { return *store_; }
    OfficeSettings &office() { return office_; }
    /// Text of the main window's first status panel ("Lucru local.", "Lucru in retea: ...").
    const QString &statusText() const { return statusText_; }
    /// The main window's caption: "Vatrix  ver.1.0029".
    static QString caption();
    Currency previousVersion() const { return previousVersion_; }

    /// True when server/<table>.dbf exists for every table of the program.
    static bool serverFolderComplete(const QString &server);

    /// The end of the run: the temporary folder goes unless another running program uses it.
    void releaseTemporaryFolder() { temporaryFolder_.release(); }

private:
    void prepareFolders();
    void chooseDataFolder();
    void prepareTables();
    void readCommandLine(const QStringList &arguments);
    void openArchive();
    void tidyDataFolder(const QString &folder);

    AppContext &context_;
    StartupHooks hooks_;
    TemporaryFolderClaim temporaryFolder_;
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<Store> store_;
    OfficeSettings office_ = OfficeSettings::defaults();
    QString statusText_;
    Currency previousVersion_;
};

}  // namespace vatrix
