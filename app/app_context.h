#pragma once
// Process-wide values fixed during start-up and read by every window: the folders, the mode,
// the log user. Only app/ builds it; everything else receives the values it needs.

#include <QString>

namespace vatrix {

enum class WorkMode { Local, Network, Backup };

struct AppContext {
    QString programFolder;     // folder of the program file (or the per-user folder standing in for it)
    QString dataFolder;        // <program>/Data; the server folder in network mode; the unpacked copy in backup mode
    QString localDataFolder;   // <program>/Data (in backup mode equal to dataFolder)
    QString temporaryFolder;   // <program>/Temp, deleted when the program ends
    QString systemFolder;      // holds the machine settings file
    QString openedArchive;     // the .VRX worked on in backup mode, else empty
    QString logUser;           // "<computer> - <user>"
    bool administratorUnlocked = false;

    WorkMode mode() const
    {
        if (!openedArchive.isEmpty())
            return WorkMode::Backup;
        return dataFolder == localDataFolder ? WorkMode::Local : WorkMode::Network;
    }
    QString machineSettingsFile() const { return systemFolder + QStringLiteral("/Vatrix94.ini"); }

    /// The folders of a normal start: the executable's folder when it can be written, else a
    /// per-user folder (an installed copy); the machine settings under the user's configuration.
    static AppContext forInstalledProgram(const QString &executableFolder);
    /// "<computer> - <user>", the computer name cut to 15 characters, "Necunoscut" for an unknown user.
    static QString currentLogUser();
    /// True when the folder holds every table of the program (the names in any case).
    static bool serverFolderComplete(const QString &folder);
    /// What every start does to a data folder before anything reads it: a restore that a crash
    /// cut short is finished or undone, and the temporary files that ended processes of this
    /// machine left are removed. False with *error when the folder must not be used (a restore
    /// could not be undone, or another one is under way); true for a folder that does not exist.
    static bool tidyDataFolder(const QString &folder, QString *error);
};

}  // namespace vatrix
