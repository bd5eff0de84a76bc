// Feeds arbitrary bytes to the archive reader as an archive file: unpacking and listing must
// fail or succeed without a crash, and whatever is written stays plain files in the folder.

#include "backup/archive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir root;
    const QDir box(root.path());
    const QString archive = box.filePath("in.VRX");
    const QString out = box.filePath("out");
    {
        QFile f(archive);
        if (!f.open(QIODevice::WriteOnly))
            std::abort();
        f.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }
    QDir(out).removeRecursively();
    // Small bounds keep each run quick; the bound checks themselves are what gets exercised.
    const vatrix::backup::ArchiveLimits limits{.maxEntries = 64, .maxTotalBytes = 1 << 22};
    const bool unpacked = vatrix::backup::unpackArchive(archive, out, nullptr, {}, limits);
    const bool listed = vatrix::backup::listArchive(archive, nullptr, limits).has_value();
    if (unpacked != listed)
        std::abort();
    // Read as a restore reads it (nothing after the last entry), both still agree.
    vatrix::backup::ArchiveLimits exact = limits;
    exact.refuseTrailingBytes = true;
    QDir(out).removeRecursively();
    if (vatrix::backup::unpackArchive(archive, out, nullptr, {}, exact) != vatrix::backup::listArchive(archive, nullptr, exact).has_value())
        std::abort();
    if (box.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden) != QStringList({"in.VRX", "out"}))
        std::abort();
    for (const QFileInfo &f : QDir(out).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (!f.isFile() || f.isSymLink() || !vatrix::backup::isPlainEntryName(f.fileName()))
            std::abort();
    }
    return 0;
}
