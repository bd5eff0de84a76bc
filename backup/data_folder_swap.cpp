#include "backup/data_folder_swap.h"

#include "backup/archive.h"
#include "core/dbf/key_index.h"
#include "core/dbf/os_file.h"
#include "core/file_utils.h"
#include "core/platform/file_lock.h"
#include "core/platform/file_sync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>

#include <atomic>
#include <cstdlib>

namespace vatrix::backup {
namespace {

const QString kWorkFolder = QStringLiteral(".vatrix-restore");
const QString kLock = QStringLiteral("restaurare.lock");
const QString kPlan = QStringLiteral("plan");
const QString kDone = QStringLiteral("done");
const QString kNew = QStringLiteral("new");
const QString kOld = QStringLiteral("old");

QString native(const QString &path) { return QDir::toNativeSeparators(path); }

// The fault injection of the tests: with VATRIX_RESTORE_CRASH_AFTER=N in the environment the
// process is killed, as a crash would end it, at the N-th step of a swap (a file moved, the plan
// or the commit written). Inert, and counting nothing, while the variable is not set.
void crashPoint()
{
    const char *armed = std::getenv("VATRIX_RESTORE_CRASH_AFTER");
    const long long at = armed ? std::atoll(armed) : 0;
    if (at <= 0)
        return;
    static std::atomic<long long> steps{0};
    if (++steps >= at)
        dbf::detail::killThisProcess();
}

bool exists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// A rename that never replaces: whatever is at `to` is somebody's file.
bool moveFile(const QString &from, const QString &to, QString *detail)
{
    QString reason = QStringLiteral("exista deja");
    if (!exists(to) && platform::RenameReplacing(from, to, &reason))
        return true;
    *detail = QStringLiteral("Nu pot muta %1 in %2: %3").arg(native(from), native(to), reason);
    return false;
}

struct Plan {
    QStringList outgoing;  // data folder -> old/
    QStringList incoming;  // new/ -> data folder

    QByteArray encode() const
    {
        return QJsonDocument(QJsonObject{{QStringLiteral("out"), QJsonArray::fromStringList(outgoing)},
                                         {QStringLiteral("in"), QJsonArray::fromStringList(incoming)}})
            .toJson();
    }

    // Only plain names: a damaged plan must not move anything outside the folders it names.
    static std::optional<Plan> decode(const QByteArray &bytes)
    {
        const QJsonObject o = QJsonDocument::fromJson(bytes).object();
        auto names = [&](const QString &key) -> std::optional<QStringList> {
            QStringList list;
            for (const QJsonValue &v : o.value(key).toArray()) {
                if (!v.isString() || !isPlainEntryName(v.toString()))
                    return std::nullopt;
                list << v.toString();
            }
            return list;
        };
        const auto out = names(QStringLiteral("out"));
        const auto in = names(QStringLiteral("in"));
        if (!o.contains(QStringLiteral("out")) || !o.contains(QStringLiteral("in")) || !out || !in)
            return std::nullopt;
        return Plan{*out, *in};
    }
};

// Every file back where the plan says it came from. Each step looks where the file is, so the
// same plan can be undone again after a crash in the middle of undoing it.
bool undoSwap(const QDir &data, const QDir &work, const Plan &plan, QString *detail)
{
    const QDir incoming(work.filePath(kNew));
    const QDir outgoing(work.filePath(kOld));
    for (auto it = plan.incoming.crbegin(); it != plan.incoming.crend(); ++it) {
        // Absent from new/ means it was moved in: what stands in the data folder is it.
        if (!exists(incoming.filePath(*it)) && exists(data.filePath(*it))
            && !moveFile(data.filePath(*it), incoming.filePath(*it), detail))
            return false;
    }
    for (auto it = plan.outgoing.crbegin(); it != plan.outgoing.crend(); ++it) {
        if (exists(outgoing.filePath(*it)) && !moveFile(outgoing.filePath(*it), data.filePath(*it), detail))
            return false;
    }
    platform::SyncFolder(data.path());
    return true;
}

bool readPlan(const QString &path, Plan *plan, QString *detail)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *detail = QStringLiteral("Nu pot citi %1: %2").arg(native(path), file.errorString());
        return false;
    }
    const auto decoded = Plan::decode(file.readAll());
    if (!decoded) {
        *detail = QStringLiteral("Fisierul %1 este deteriorat").arg(native(path));
        return false;
    }
    *plan = *decoded;
    return true;
}

// The files a folder's owner put there: its plain files, none of the program's own work.
QStringList topLevelFiles(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// The moves that put the safety copy in place of the safety folder's files, so that a failure
// can take them back.
class SafetyInstall {
public:
    bool move(const QString &from, const QString &to, QString *detail)
    {
        if (!moveFile(from, to, detail))
            return false;
        done_.append({from, to});
        crashPoint();
        return true;
    }
    void undo()
    {
        QString ignored;
        for (auto it = done_.crbegin(); it != done_.crend(); ++it)
            moveFile(it->second, it->first, &ignored);
        done_.clear();
    }

private:
    QList<std::pair<QString, QString>> done_;
};

}  // namespace

bool recoverInterruptedSwap(const QString &dataFolder, QString *error)
{
    const QDir data(dataFolder);
    const QDir work(data.filePath(kWorkFolder));
    if (!QFileInfo(work.path()).isDir())
        return true;
    platform::FileLock lock;
    QString why;
    if (!lock.lockExclusive(work.filePath(kLock), &why)) {
        if (!QFileInfo(work.path()).isDir())
            return true;  // the swap ended while we waited
        *error = QStringLiteral("Incarcarea unei salvari in folderul %1 nu s-a incheiat (poate este in curs pe alt "
                                "calculator): %2")
                     .arg(native(dataFolder), why);
        return false;
    }
    if (exists(work.filePath(kPlan))) {
        Plan plan;
        QString detail;
        if (!readPlan(work.filePath(kPlan), &plan, &detail) || !undoSwap(data, work, plan, &detail)) {
            *error = QStringLiteral("Incarcarea unei salvari in folderul %1 a fost intrerupta si nu pot pune la loc "
                                    "datele de dinainte: %2")
                         .arg(native(dataFolder), detail);
            return false;
        }
        QFile::remove(work.filePath(kPlan));
        platform::SyncFolder(work.path());
    }
    // Nothing is left to move: the old files are back, or the new set stands (the old files are
    // in the safety folder then).
    QDir(work.path()).removeRecursively();
    return true;
}

SwapOutcome swapDataFolderFiles(const QString &dataFolder, const QString &incomingFolder, const QString &safetyFolder)
{
    SwapOutcome outcome;
    QString &detail = outcome.detail;
    if (!recoverInterruptedSwap(dataFolder, &detail))
        return outcome;
    const QDir data(dataFolder);
    const QDir work(data.filePath(kWorkFolder));
    if (!data.mkdir(kWorkFolder)) {
        if (folderAcceptsNewFiles(dataFolder, &detail))
            detail = QStringLiteral("In folderul %1 se incarca acum alta salvare").arg(native(dataFolder));
        return outcome;
    }
    platform::FileLock lock;
    bool planned = false;  // from the plan on, only undoSwap may clear the work folder
    auto dropWork = qScopeGuard([&] {
        if (!planned)
            QDir(work.path()).removeRecursively();
    });
    if (!lock.lockExclusive(work.filePath(kLock), &detail) || !work.mkdir(kNew) || !work.mkdir(kOld)) {
        if (detail.isEmpty())
            detail = QStringLiteral("Nu pot scrie in folderul %1").arg(native(work.path()));
        return outcome;
    }
    const QDir incoming(work.filePath(kNew));
    const QDir outgoing(work.filePath(kOld));

    // The new set, complete and on the disk before anything moves.
    Plan plan;
    plan.incoming = topLevelFiles(incomingFolder);
    for (const QString &name : plan.incoming) {
        const QFileInfo there(data.filePath(name));
        if (there.isDir() && !there.isSymLink()) {
            detail = QStringLiteral("In folderul %1 exista un folder %2: nu pot pune acolo fisierul %2")
                         .arg(native(dataFolder), name);
            return outcome;
        }
    }
    for (const QString &name : plan.incoming) {
        if (!copyFileReplacing(QDir(incomingFolder).filePath(name), incoming.filePath(name), &detail))
            return outcome;
    }
    platform::SyncFolder(incoming.path());

    // What leaves: the data, the old tables' key indexes (they describe tables that go), and
    // whatever stands where a new file comes.
    const QStringList saved = archivableFiles(dataFolder);
    plan.outgoing = saved;
    for (const QString &name : topLevelFiles(dataFolder)) {
        if (plan.outgoing.contains(name) || !isPlainEntryName(name))
            continue;
        if (dbf::detail::StoredIndex::isIndexFileName(name) || plan.incoming.contains(name))
            plan.outgoing << name;
    }

    // The safety copy, complete beside the safety folder's present files before anything moves.
    const QFileInfo safetyInfo(safetyFolder);
    if (exists(safetyFolder) && (!safetyInfo.isDir() || safetyInfo.isSymLink())) {
        detail = QStringLiteral("%1 nu este un folder: nu pot pastra acolo datele de dinainte").arg(native(safetyFolder));
        return outcome;
    }
    const bool safetyCreated = !exists(safetyFolder);
    if (!QDir().mkpath(safetyFolder)) {
        detail = QStringLiteral("Nu pot crea folderul %1").arg(native(safetyFolder));
        return outcome;
    }
    const QDir safety(safetyFolder);
    removeLeftoversOfEndedProcesses(safetyFolder, {QStringLiteral(".vatrix-*")});
    const QDir staged(safety.filePath(QStringLiteral(".vatrix-new") + processTag()));
    const QDir replaced(safety.filePath(QStringLiteral(".vatrix-old") + processTag()));
    auto dropSafety = qScopeGuard([&] {
        QDir(staged.path()).removeRecursively();
        QDir(replaced.path()).removeRecursively();
        if (safetyCreated)
            QDir().rmdir(safetyFolder);  // only when it is still empty
    });
    for (const QString &name : saved) {
        if (QFileInfo(safety.filePath(name)).isDir()) {
            detail = QStringLiteral("In folderul %1 exista un folder %2: nu pot pastra acolo fisierul %2 de dinainte")
                         .arg(native(safetyFolder), name);
            return outcome;
        }
    }
    if (!QDir().mkpath(staged.path()) || !QDir().mkpath(replaced.path())) {
        detail = QStringLiteral("Nu pot scrie in folderul %1").arg(native(safetyFolder));
        return outcome;
    }
    for (const QString &name : saved) {
        if (!copyFileReplacing(data.filePath(name), staged.filePath(name), &detail))
            return outcome;
    }

    if (!writeFileAtomically(work.filePath(kPlan), plan.encode(), &detail))
        return outcome;
    planned = true;
    crashPoint();

    auto putBack = [&] {
        QString why;
        if (undoSwap(data, work, plan, &why)) {
            QFile::remove(work.filePath(kPlan));
            QDir(work.path()).removeRecursively();
        } else {
            // The plan stays for the next start; the safety copy stays too, until then.
            outcome.leftForNextStart = true;
            dropSafety.dismiss();
            detail += QStringLiteral("; %1 (copia datelor de dinainte este in %2)").arg(why, native(staged.path()));
        }
        return outcome;
    };

    for (const QString &name : plan.outgoing) {
        if (!moveFile(data.filePath(name), outgoing.filePath(name), &detail))
            return putBack();
        crashPoint();
    }
    for (const QString &name : plan.incoming) {
        if (!moveFile(incoming.filePath(name), data.filePath(name), &detail))
            return putBack();
        crashPoint();
    }
    platform::SyncFolder(dataFolder);
    platform::SyncFolder(outgoing.path());
    platform::SyncFolder(incoming.path());

    // The safety folder's files give way to the copy of those that just left.
    SafetyInstall install;
    for (const QString &name : topLevelFiles(safetyFolder)) {
        if (!install.move(safety.filePath(name), replaced.filePath(name), &detail)) {
            install.undo();
            return putBack();
        }
    }
    for (const QString &name : saved) {
        if (!install.move(staged.filePath(name), safety.filePath(name), &detail)) {
            install.undo();
            return putBack();
        }
    }
    platform::SyncFolder(safetyFolder);

    // The commit: from here on a start keeps the new set.
    QString reason;
    if (!platform::RenameReplacing(work.filePath(kPlan), work.filePath(kDone), &reason)) {
        detail = QStringLiteral("Nu pot scrie in folderul %1: %2").arg(native(work.path()), reason);
        install.undo();
        return putBack();
    }
    platform::SyncFolder(work.path());
    crashPoint();
    dropSafety.dismiss();
    QDir(staged.path()).removeRecursively();
    QDir(replaced.path()).removeRecursively();
    QDir(work.path()).removeRecursively();
    outcome.ok = true;
    return outcome;
}

}  // namespace vatrix::backup
