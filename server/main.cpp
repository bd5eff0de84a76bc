// vatrix-server: the reference server of the remote backup service, for a county or an office
// that runs its own, and for the tests on the loopback.

#include "core/text/clock.h"
#include "server/backup_server.h"
#include "server/server_config.h"

#include <sodium.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QTextStream>

#include <cstdio>

using namespace vatrix::server;

namespace {

const char kHelp[] =
    "Folosire: vatrix-server --config FISIER\n\n"
    "Serverul salvarilor la distanta ale programului Vatrix.\n\n"
    "Fisierul de configurare (INI):\n"
    "  [server]  listen=127.0.0.1  port=1235 (0: un port liber, scris la pornire)\n"
    "            storage=FOLDER (conturile si salvarile)  certificate=FISIER.pem  key=FISIER.pem\n"
    "            plain=false (true doar pentru un server fara TLS)  log=FISIER (gol: iesirea de erori)\n"
    "  [limits]  max_request_mb=256 quota_mb=2048 max_copies=500 unconfirmed_days=7\n"
    "            step_seconds=60 connection_minutes=60 max_connections=200\n"
    "            max_inflight_mb=2048 (cererile primite deodata, toate la un loc)\n"
    "            requests_per_peer=20 (conturi noi si cereri de parola de la o adresa in 15 minute)\n"
    "  [codes]   outbox=FOLDER  sau  mail_command=/usr/sbin/sendmail -i --\n\n"
    "La pornire scrie pe iesire \"port N\" cand asculta.\n"
    "Coduri de iesire: 0 oprit normal, 1 configurare gresita, 2 folosire gresita.\n";

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vatrix-server"));
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (args.size() != 2 || args[0] != QLatin1String("--config")) {
        std::fputs(kHelp, stderr);
        return 2;
    }
    QTextStream err(stderr);
    QString error;
    const std::optional<ServerConfig> config = readServerConfig(args[1], &error);
    if (!config) {
        err << error << '\n';
        return 1;
    }
    if (sodium_init() < 0) {
        err << "libsodium nu porneste\n";
        return 1;
    }

    QFile logFile(config->logFile);
    if (!config->logFile.isEmpty() && !logFile.open(QIODevice::Append | QIODevice::Text)) {
        err << "Nu pot deschide jurnalul " << config->logFile << '\n';
        return 1;
    }
    QTextStream logStream(config->logFile.isEmpty() ? static_cast<QIODevice *>(nullptr) : &logFile);
    auto log = [&](const QString &line) {
        const QString stamped = vatrix::clock::now().toString(Qt::ISODate) + u' ' + line;
        if (config->logFile.isEmpty()) {
            err << stamped << Qt::endl;
        } else {
            logStream << stamped << Qt::endl;
        }
    };

    if (!QDir().mkpath(config->storage) || !QDir().mkpath(QDir(config->storage).filePath(QStringLiteral("copies")))) {
        err << "Nu pot crea folderul " << config->storage << '\n';
        return 1;
    }
    AccountStore accounts;
    if (!accounts.open(QDir(config->storage).filePath(QStringLiteral("accounts.sqlite")))) {
        err << "Nu pot deschide conturile: " << accounts.errorString() << '\n';
        return 1;
    }
    FolderStorage storage(QDir(config->storage).filePath(QStringLiteral("copies")));
    CodeDelivery delivery(config->outbox, config->mailCommand);
    RequestHandler handler(accounts, storage, delivery, config->policy, log);

    std::optional<QSslConfiguration> tls;
    if (!config->plain) {
        QFile certFile(config->certificate), keyFile(config->key);
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
            err << "Nu pot citi certificatul sau cheia TLS.\n";
            return 1;
        }
        const QList<QSslCertificate> chain = QSslCertificate::fromData(certFile.readAll(), QSsl::Pem);
        const QSslKey key(keyFile.readAll(), QSsl::Rsa, QSsl::Pem);
        QSslKey usable = key.isNull() ? QSslKey() : key;
        if (usable.isNull()) {
            keyFile.seek(0);
            usable = QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem);
        }
        if (chain.isEmpty() || usable.isNull()) {
            err << "Certificatul sau cheia TLS nu pot fi folosite.\n";
            return 1;
        }
        QSslConfiguration c = QSslConfiguration::defaultConfiguration();
        c.setLocalCertificateChain(chain);
        c.setPrivateKey(usable);
        c.setPeerVerifyMode(QSslSocket::VerifyNone);  // clients prove themselves by their password
        tls = c;
    }
    BackupServer server(handler, config->limits, tls, log);
    if (!server.listen(config->listen, config->port)) {
        err << "Nu pot asculta pe " << config->listen.toString() << ':' << config->port << ": " << server.errorString()
            << '\n';
        return 1;
    }
    log(QStringLiteral("pornit pe %1:%2%3").arg(config->listen.toString()).arg(server.port())
            .arg(tls ? QString() : QStringLiteral(" fara TLS")));
    std::printf("port %u\n", unsigned(server.port()));
    std::fflush(stdout);
    return app.exec();
}
