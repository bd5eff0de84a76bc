#pragma once
// The program's three settings files:
//   Vatrix.set in the data folder (office settings, work month, key store, remembered inputs),
//   Local.set in the program folder (remote-backup credentials of this installation),
//   the machine settings file, section "94" (server folder, automatic-backup folder, sender data).
// Every accessor reads or writes the file at once; nothing is cached, so a value another machine
// wrote into the shared Vatrix.set is seen by the next read.

#include "core/ini_file.h"
#include "core/text/currency.h"

#include <QString>

namespace vatrix {

class Settings {
public:
    /// `dataFolder` holds Vatrix.set, `programFolder` holds Local.set, `machineFile` is the full
    /// path of the machine settings file.
    Settings(const QString &dataFolder, const QString &programFolder, const QString &machineFile);

    static constexpr const char *kMachineSection = "94";

    QString ReadSetting(const QString &section, const QString &key) const;
    /// Throws std::runtime_error with the file's name when it cannot be written.
    void WriteSetting(const QString &section, const QString &key, const QString &value);
    /// The value as a fixed-point number with four decimals; 0 when missing or not a number.
    Currency ReadNumber(const QString &section, const QString &key) const;
    /// Written as a decimal number with "." and no needless zeros (0.82, 126).
    void WriteNumber(const QString &section, const QString &key, Currency value);

    QString ReadLocal(const QString &section, const QString &key) const;
    void WriteLocal(const QString &section, const QString &key, const QString &value);

    QString ReadMachine(const QString &key) const;
    void WriteMachine(const QString &key, const QString &value);

    IniFile &dataFile() { return data_; }
    const IniFile &dataFile() const { return data_; }
    const IniFile &localFile() const { return local_; }
    const IniFile &machineFile() const { return machine_; }

    /// A settings text read as a number: "." as separator, blanks around allowed; 0 otherwise.
    static Currency parseNumber(const QString &text);

private:
    IniFile data_;
    IniFile local_;
    IniFile machine_;
};

}  // namespace vatrix
