#pragma once
// vatrix-server started for a test on a free loopback port, with a temporary storage folder, an
// outbox for the codes and a self-signed certificate that the clients pin.

#include "backup/remote/remote_client.h"


#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace vatrix::remote::testing {

/// A self-signed certificate for localhost / 127.0.0.1, made with the openssl tool.
struct TestCertificate {
    QString certificate;
    QString key;
    QByteArray pem;
    QString why;  ///< why there is none

    static TestCertificate make(const QString &folder)
    {
        TestCertificate c;
        const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        if (openssl.isEmpty()) {
            c.why = QStringLiteral("openssl is not installed (scripts/deps.sh installs it)");
            return c;
        }
        c.certificate = QDir(folder).filePath(QStringLiteral("cert.pem"));
        c.key = QDir(folder).filePath(QStringLiteral("key.pem"));
        QProcess p;
        p.start(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                          QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                          QStringLiteral("-keyout"), c.key, QStringLiteral("-out"), c.certificate, QStringLiteral("-days"),
                          QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                          QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1")});
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            c.why = QStringLiteral("openssl failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
            return c;
        }
        QFile f(c.certificate);
        if (f.open(QIODevice::ReadOnly))
            c.pem = f.readAll();
        return c;
    }
};

class RunningServer {
public:
    /// Starts the server; `extra` lines go to the end of the configuration ("[limits]" ...).
    /// failure() tells why it did not start.
    explicit RunningServer(const TestCertificate &cert, const QString &extra = {})
    {
        const QString config = folder_.filePath(QStringLiteral("server.conf"));
        QDir().mkpath(outbox());
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly)) {
            failure_ = QStringLiteral("cannot write the configuration");
            return;
        }
        f.write(QStringLiteral("[server]\nlisten=127.0.0.1\nport=0\nstorage=%1\ncertificate=%2\nkey=%3\nlog=%4\n"
                               "[codes]\noutbox=%5\n%6")
                    .arg(storage(), cert.certificate, cert.key, logPath(), outbox(), extra)
                    .toUtf8());
        f.close();
        start();
    }

    /// Kills the server without warning and starts it again on the same storage (a new port).
    bool restart()
    {
        process_.kill();
        process_.waitForFinished(10000);
        start();
        return failure_.isEmpty();
    }

    void start()
    {
        const QString config = folder_.filePath(QStringLiteral("server.conf"));
        failure_.clear();
        process_.start(QStringLiteral(VATRIX_SERVER_PATH), {QStringLiteral("--config"), config});
        static const QRegularExpression portLine(QStringLiteral("^port (\\d+)"));
        QByteArray out;
        while (process_.state() != QProcess::NotRunning && !out.contains('\n') && process_.waitForReadyRead(30000))
            out += process_.readAllStandardOutput();
        const auto m = portLine.match(QString::fromLatin1(out));
        if (!m.hasMatch()) {
            failure_ = QStringLiteral("the server did not start: ") + QString::fromLocal8Bit(process_.readAllStandardError());
            return;
        }
        port_ = quint16(m.captured(1).toUInt());
    }
    ~RunningServer()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }
    const QString &failure() const { return failure_; }
    quint16 port() const { return port_; }
    QString storage() const { return folder_.filePath(QStringLiteral("storage")); }
    QString outbox() const { return folder_.filePath(QStringLiteral("outbox")); }
    QString logPath() const { return folder_.filePath(QStringLiteral("server.log")); }
    QProcess &process() { return process_; }

    /// The six-digit code of the last message sent to `email`; empty when none.
    QString lastCodeFor(const QString &email) const
    {
        QStringList names = QDir(outbox()).entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name);
        static const QRegularExpression code(QStringLiteral(": (\\d{6})\\s*$"));
        for (auto it = names.crbegin(); it != names.crend(); ++it) {
            QFile f(QDir(outbox()).filePath(*it));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(f.readAll());
            if (!text.startsWith(QStringLiteral("To: ") + email + u'\n'))
                continue;
            const auto m = code.match(text);
            if (m.hasMatch())
                return m.captured(1);
        }
        return {};
    }

    ServerAddress address(const TestCertificate &cert) const
    {
        ServerAddress a;
        a.host = QStringLiteral("127.0.0.1");
        a.port = port_;
        a.pinnedCertificate = cert.pem;
        return a;
    }

private:
    QTemporaryDir folder_;
    QProcess process_;
    quint16 port_ = 0;
    QString failure_;
};

}  // namespace vatrix::remote::testing
