#include "server/server_config.h"

#include <QFileInfo>
#include <QProcess>
#include <QSettings>

namespace vatrix::server {

std::optional<ServerConfig> readServerConfig(const QString &path, QString *error)
{
    if (!QFileInfo(path).isFile()) {
        *error = QStringLiteral("Fisierul de configurare %1 nu exista.").arg(path);
        return std::nullopt;
    }
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        *error = QStringLiteral("Fisierul de configurare %1 nu poate fi citit.").arg(path);
        return std::nullopt;
    }
    ServerConfig c;
    QString bad;
    auto number = [&](const QString &key, qint64 fallback, qint64 low, qint64 high) {
        const QVariant v = ini.value(key);
        if (!v.isValid())
            return fallback;
        bool ok = false;
        const qint64 n = v.toString().toLongLong(&ok);
        if (!ok || n < low || n > high) {
            bad = key;
            return fallback;
        }
        return n;
    };
    const QString listen = ini.value(QStringLiteral("server/listen"), QStringLiteral("127.0.0.1")).toString();
    if (!c.listen.setAddress(listen))
        bad = QStringLiteral("server/listen");
    c.port = quint16(number(QStringLiteral("server/port"), 1235, 0, 65535));
    c.storage = ini.value(QStringLiteral("server/storage")).toString();
    c.certificate = ini.value(QStringLiteral("server/certificate")).toString();
    c.key = ini.value(QStringLiteral("server/key")).toString();
    c.plain = ini.value(QStringLiteral("server/plain"), false).toBool();
    c.logFile = ini.value(QStringLiteral("server/log")).toString();
    constexpr qint64 MB = 1024 * 1024;
    c.policy.maxRequestBytes = number(QStringLiteral("limits/max_request_mb"), 256, 1, 4000) * MB;
    c.policy.quotaBytes = number(QStringLiteral("limits/quota_mb"), 2048, 1, 1 << 24) * MB;
    c.policy.maxCopies = int(number(QStringLiteral("limits/max_copies"), 500, 1, 100000));
    c.policy.requestsPerPeer = int(number(QStringLiteral("limits/requests_per_peer"), 20, 1, 1000000));
    c.policy.unconfirmedDays = int(number(QStringLiteral("limits/unconfirmed_days"), 7, 1, 365));
    c.limits.stepMs = int(number(QStringLiteral("limits/step_seconds"), 60, 1, 3600) * 1000);
    c.limits.connectionMs = number(QStringLiteral("limits/connection_minutes"), 60, 1, 24 * 60) * 60 * 1000;
    c.limits.maxConnections = int(number(QStringLiteral("limits/max_connections"), 200, 1, 10000));
    c.limits.maxInFlightBytes = number(QStringLiteral("limits/max_inflight_mb"), 2048, 1, 1 << 24) * MB;
    c.outbox = ini.value(QStringLiteral("codes/outbox")).toString();
    c.mailCommand = QProcess::splitCommand(ini.value(QStringLiteral("codes/mail_command")).toString());
    if (!bad.isEmpty()) {
        *error = QStringLiteral("Valoare gresita pentru %1 in %2.").arg(bad, path);
        return std::nullopt;
    }
    if (c.storage.isEmpty()) {
        *error = QStringLiteral("Lipseste server/storage in %1.").arg(path);
        return std::nullopt;
    }
    if (!c.plain && (c.certificate.isEmpty() || c.key.isEmpty())) {
        *error = QStringLiteral("Lipsesc server/certificate si server/key in %1 (sau plain=true pentru un server fara TLS).")
                     .arg(path);
        return std::nullopt;
    }
    if (c.outbox.isEmpty() && c.mailCommand.isEmpty()) {
        *error = QStringLiteral("Lipseste codes/outbox sau codes/mail_command in %1.").arg(path);
        return std::nullopt;
    }
    return c;
}

}  // namespace vatrix::server
