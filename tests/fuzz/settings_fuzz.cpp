// libFuzzer target for the settings reader: the bytes are a Vatrix.set as another program or a
// damaged disk may leave it. It is read as the program reads it (the file, then keys from the
// text), a key is changed in the text, and the change must read back.

#include "core/ini_file.h"
#include "core/settings.h"
#include "core/text/codepage.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using vatrix::IniFile;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString path = QDir::temp().filePath(QStringLiteral("vatrix_settings_fuzz_%1.set").arg(::getpid()));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(bytes);
    }
    IniFile file(path);
    try {
        (void)vatrix::Settings::parseNumber(file.read(QStringLiteral("INDEX"), QStringLiteral("NRCRT")));
        (void)file.read(QStringLiteral("CONST"), QStringLiteral("LUNA"));
    } catch (const std::runtime_error &) {
        // an oversized file is refused: the only exception reading may give
    }

    const QString content = vatrix::text::fromCp1250(bytes);
    const QString changed = IniFile::withValue(content, QStringLiteral("INDEX"), QStringLiteral("NRCRT"), QStringLiteral("123"));
    if (IniFile::valueIn(changed, QStringLiteral("INDEX"), QStringLiteral("NRCRT")) != QStringLiteral("123"))
        std::abort();
    // the other keys of the file keep their values
    if (IniFile::valueIn(changed, QStringLiteral("CONST"), QStringLiteral("LUNA"))
        != IniFile::valueIn(content, QStringLiteral("CONST"), QStringLiteral("LUNA")))
        std::abort();
    return 0;
}
