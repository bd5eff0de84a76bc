// Remote backups on the loopback: 50 clients store a 5 MB copy each at the same moment against
// vatrix-server (TLS, pinned certificate), then each lists and fetches its copy back; every copy
// must come back byte for byte. Reported: the wall time of each phase, the throughput, the
// server's peak memory, and beside it cat of the same bytes over a loopback TCP socket.

#include "backup/remote/remote_client.h"
#include "bench/process_timing.h"
#include "tests/remote/server_fixture.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>

using namespace vatrix::remote;
using namespace vatrix::remote::testing;

namespace {

constexpr int kClients = 50;
constexpr qsizetype kCopyBytes = 5 * 1024 * 1024;
const QString kPassword = QStringLiteral("parola-de-test");

QCoreApplication &app()
{
    static int argc = 1;
    static char name[] = "remote_bench";
    static char *argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

QByteArray randomBytes(qsizetype n, quint32 seed)
{
    QByteArray bytes(n, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), n / 4);
    return bytes;
}

double peakMegabytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    return -1;
}

/// Runs `work(i)` for every client in its own thread (each with its own event loop), all at once.
double inParallel(const std::function<bool(int)> &work, int *failures)
{
    std::atomic<int> failed{0};
    QList<QThread *> threads;
    for (int i = 0; i < kClients; ++i)
        threads << QThread::create([&, i] {
            if (!work(i))
                ++failed;
        });
    QElapsedTimer clock;
    clock.start();
    for (QThread *t : threads)
        t->start();
    for (QThread *t : threads) {
        t->wait();
        delete t;
    }
    *failures = failed;
    return double(clock.nsecsElapsed()) / 1e9;
}

/// cat of `path` into a TCP socket on the loopback, read and thrown away on the other side.
double catOverLoopback(const QString &path, qint64 expected)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::listen(listener, 1);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
    QElapsedTimer clock;
    clock.start();
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(out, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            _exit(1);
        ::dup2(out, 1);
        execlp("cat", "cat", QFile::encodeName(path).constData(), static_cast<char *>(nullptr));
        _exit(127);
    }
    const int in = ::accept(listener, nullptr, nullptr);
    qint64 received = 0;
    char buffer[1 << 16];
    for (ssize_t n; (n = ::read(in, buffer, sizeof buffer)) > 0;)
        received += n;
    waitpid(pid, nullptr, 0);
    ::close(in);
    ::close(listener);
    return received == expected ? double(clock.nsecsElapsed()) / 1e9 : -1;
}

void BM_FiftyClientsStoreListFetch(benchmark::State &state)
{
    app();
    QTemporaryDir certFolder;
    const TestCertificate cert = TestCertificate::make(certFolder.path());
    if (!cert.why.isEmpty())
        return state.SkipWithError(cert.why.toUtf8().constData());
    RunningServer server(cert, QStringLiteral("[limits]\nmax_connections=%1\nrequests_per_peer=%1\n").arg(kClients * 2));
    if (!server.failure().isEmpty())
        return state.SkipWithError(server.failure().toUtf8().constData());

    QTemporaryDir work;
    QList<QByteArray> copies;
    QStringList archives;
    for (int i = 0; i < kClients; ++i) {
        copies << randomBytes(kCopyBytes, quint32(i + 1));
        archives << work.filePath(QStringLiteral("c%1.VRX").arg(i));
        QFile f(archives.back());
        f.open(QIODevice::WriteOnly);
        f.write(copies.back());
    }
    auto email = [](int i) { return QStringLiteral("birou%1@primarie.ro").arg(i); };
    auto clientFor = [&](int i) {
        return RemoteClient(server.address(cert), Login{email(i), kPassword, QStringLiteral("UAT"), QStringLiteral("Judet")});
    };
    // the accounts first, one after another (not what is measured)
    for (int i = 0; i < kClients; ++i) {
        RemoteClient c = clientFor(i);
        c.login();
        c.confirmCode(server.lastCodeFor(email(i)));
    }

    for (auto _ : state) {
        int failures = 0;
        const double storeSeconds = inParallel([&](int i) {
            RemoteClient c = clientFor(i);
            const auto info = c.store(archives[i], QStringLiteral("bench"));
            return info && info->stored.size() == 1;
        }, &failures);
        int fetchFailures = 0;
        const double fetchSeconds = inParallel([&](int i) {
            RemoteClient c = clientFor(i);
            QTemporaryDir temporary;
            const auto list = c.list(temporary.path());
            if (!list || list->size() != 1)
                return false;
            const auto path = c.fetch(list->front().id, temporary.path());
            QFile f(path.value_or(QString()));
            return path && f.open(QIODevice::ReadOnly) && f.readAll() == copies[i];
        }, &fetchFailures);
        const double totalMB = double(kClients) * kCopyBytes / (1024.0 * 1024.0);
        state.counters["store_s"] = storeSeconds;
        state.counters["store_MBps"] = totalMB / storeSeconds;
        state.counters["list_fetch_s"] = fetchSeconds;
        state.counters["fetch_MBps"] = totalMB / fetchSeconds;
        state.counters["failures"] = failures + fetchFailures;
        state.counters["server_peak_MB"] = peakMegabytes(server.process().processId());

        // the same bytes, all copies one after the other, through cat over a loopback socket
        const QString all = work.filePath(QStringLiteral("all.bin"));
        {
            QFile f(all);
            f.open(QIODevice::WriteOnly);
            for (const QByteArray &c : copies)
                f.write(c);
        }
        const double catSeconds = catOverLoopback(all, qint64(kClients) * kCopyBytes);
        state.counters["cat_MBps"] = catSeconds > 0 ? totalMB / catSeconds : -1;
        if (failures + fetchFailures > 0)
            state.SkipWithError("a copy was not stored or did not come back byte for byte");
    }
}
BENCHMARK(BM_FiftyClientsStoreListFetch)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
