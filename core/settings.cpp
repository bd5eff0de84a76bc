/*
 * Routes reads and writes to three ini files and turns failed writes into exceptions. Writes go
 * through writeOrThrow; numbers are stored as text and come back through parseNumber.
 */
#include "core/settings.h"

#include <stdexcept>

namespace vatrix {
namespace {

void writeOrThrow(IniFile &file, const QString &section, const QString &key, const QString &value)
{
    // A throw stops the caller before it acts on a value that was not stored:
    // Session::setWorkMonth keeps its old month and sends no signal.
    QString error;
    if (!file.write(section, key, value, &error))
        throw std::runtime_error(error.toStdString());
}

}  // namespace

Settings::Settings(const QString &dataFolder, const QString &programFolder, const QString &machineFile)
    : data_(dataFolder + QStringLiteral("/Vatrix.set")),
      local_(programFolder + QStringLiteral("/Local.set")),
      machine_(machineFile)
{
}

QString Settings::ReadSetting(const QString &section, const QString &key) const
{
    return data_.read(section, key);
}

void Settings::WriteSetting(const QString &section, const QString &key, const QString &value)
{
    writeOrThrow(data_, section, key, value);
}

Currency Settings::parseNumber(const QString &text)
{
    // Text that does not parse, such as "abc", becomes 0, so a caller cannot tell it from a stored
    // 0; Store::UpgradeDataFolder thus takes a missing version as older than each template
    // release.
    return Currency::parse(text).value_or(Currency());
}

Currency Settings::ReadNumber(const QString &section, const QString &key) const
{
    return parseNumber(data_.read(section, key));
}

void Settings::WriteNumber(const QString &section, const QString &key, Currency value)
{
    writeOrThrow(data_, section, key, value.toString());
}

QString Settings::ReadLocal(const QString &section, const QString &key) const
{
    return local_.read(section, key);
}

void Settings::WriteLocal(const QString &section, const QString &key, const QString &value)
{
    writeOrThrow(local_, section, key, value);
}

QString Settings::ReadMachine(const QString &key) const
{
    return machine_.read(QString::fromLatin1(kMachineSection), key);
}

void Settings::WriteMachine(const QString &key, const QString &value)
{
    writeOrThrow(machine_, QString::fromLatin1(kMachineSection), key, value);
}

}  // namespace vatrix
