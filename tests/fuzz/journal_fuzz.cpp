// libFuzzer target for the recovery of a rollback journal: the bytes become the Vatrix.jnl of a
// folder with two small tables, and the folder is opened the way the program opens its data
// folder (the journal decoded, its before-images put back). Whatever the bytes, the recovery
// writes only inside the tables' former sizes and never outside the folder.

#include "core/dbf/dbf_table.h"
#include "core/dbf/rollback_journal.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vatrix::dbf;
    static const QString folder = [] {
        const QString f = QDir::temp().filePath(QStringLiteral("vatrix_journal_fuzz_%1").arg(::getpid()));
        QDir().mkpath(f);
        return f;
    }();
    static const bool quiet = [] {
        setSyncMode(SyncMode::None);
        return true;
    }();
    (void)quiet;
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Most mutations break the checksum; half the inputs get theirs put right, so that the
    // fuzzer reaches the body's checks too.
    if (bytes.size() >= 24 && (bytes[8] & 1)) {
        const quint64 length = qMin<quint64>(qFromLittleEndian<quint64>(bytes.constData() + 8), quint64(bytes.size() - 24));
        quint64 h = 1469598103934665603ull;
        for (char c : QByteArrayView(bytes).sliced(24, qsizetype(length))) {
            h ^= static_cast<unsigned char>(c);
            h *= 1099511628211ull;
        }
        qToLittleEndian(h, bytes.data() + 16);
    }
    (void)detail::decodeJournal(bytes);

    const QByteArray table(600, 'T');
    if (!writeFile(folder + QStringLiteral("/A.dbf"), table) || !writeFile(folder + QStringLiteral("/B.dbf"), table.left(100))
        || !writeFile(detail::Journal::pathIn(folder), bytes))
        return 0;
    QString error;
    const auto result = recoverInterruptedChange(folder, &error);
    // The tables never grow, and nothing but them and the journal is in the folder.
    QFile a(folder + QStringLiteral("/A.dbf")), b(folder + QStringLiteral("/B.dbf"));
    if (a.size() > 600 || b.size() > 100 || QDir(folder).entryList(QDir::Files | QDir::Hidden).size() > 3)
        std::abort();
    if (result && QFile::exists(detail::Journal::pathIn(folder)))
        std::abort();  // a journal that was dealt with is gone
    return 0;
}
