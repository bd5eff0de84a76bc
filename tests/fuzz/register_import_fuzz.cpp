// libFuzzer target for the import's reading of another register's archive: the bytes become a
// ".416" archive, unpacked into a scratch folder and read whole as the VMG and the ASF import
// read it. Whatever the bytes, the reading ends with the applications or a message, and the
// scratch folder is gone.

#include "months/register_import.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString root = QDir::temp().filePath(QStringLiteral("vatrix_import_fuzz_%1").arg(::getpid()));
    QDir().mkpath(root);
    const QString archive = root + QStringLiteral("/fuzz.416");
    {
        QFile f(archive);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    // small bounds, so that an inflating entry costs the fuzzer no time
    vatrix::RegisterImportLimits limits;
    limits.archive.maxTotalBytes = 4 << 20;
    limits.maxRecords = 100000;
    for (const vatrix::RegisterKind kind : {vatrix::RegisterKind::Vmg, vatrix::RegisterKind::Asf}) {
        const vatrix::RegisterArchiveContent content = vatrix::readRegisterArchive(kind, archive, root, {}, limits);
        if (!content.ok && content.error.isEmpty())
            std::abort();  // a refusal always says why
        if (QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() != 0)
            std::abort();  // the scratch folder went
    }
    QDir(root).removeRecursively();
    return 0;
}
