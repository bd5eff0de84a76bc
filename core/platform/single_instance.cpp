/*
 * Decides by a local socket whether this process is the first for its key and user. claim() holds
 * a lock file while it probes for a listener and, finding none, starts to listen itself; later
 * connections to that server become activationRequested signals.
 */
#include "core/platform/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

namespace vatrix::platform {

SingleInstance::SingleInstance(const QString &key, QObject *parent) : QObject(parent)
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("USERNAME");
    // Sixteen hex digits of the digest keep the name short while separating users, without
    // spelling out the user name.
    const QByteArray hash = QCryptographicHash::hash((key + u'|' + user).toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    serverName_ = key + u'-' + QString::fromLatin1(hash);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim()
{
    lock_ = std::make_unique<QLockFile>(QDir::tempPath() + u'/' + serverName_ + QStringLiteral(".lock"));
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(5000))
        return false;

    QLocalSocket probe;
    probe.connectToServer(serverName_);
    if (probe.waitForConnected(1000)) {
        probe.write("activate\n");
        probe.waitForBytesWritten(1000);
        probe.disconnectFromServer();
        lock_->unlock();
        return false;
    }
    // Must come after the failed probe: removing the name earlier could cut off a running
    // instance.
    QLocalServer::removeServer(serverName_);  // left behind by a program that crashed
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(serverName_)) {
        lock_->unlock();
        return true;  // cannot listen: better one more instance than none
    }
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        // One signal can stand for several waiting connections, so the queue is drained; the
        // connection itself is the request, and its text is not read.
        while (QLocalSocket *socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            Q_EMIT activationRequested();
        }
    });
    lock_->unlock();  // the listening socket now answers for us
    return true;
}

}  // namespace vatrix::platform
