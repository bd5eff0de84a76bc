#pragma once
// vatrix-server's one configuration file (INI form):
//   [server]  listen, port, storage, certificate, key, plain (true only for a server without
//             TLS), log (a file; empty: standard error)
//   [limits]  max_request_mb, quota_mb, max_copies, unconfirmed_days, step_seconds,
//             connection_minutes, max_connections, max_inflight_mb, requests_per_peer (new
//             accounts and password-reset requests from one network address in 15 minutes)
//   [codes]   outbox (a folder) or mail_command (program and arguments; the address is added
//             as the last argument, the message goes to its input)

#include "server/backup_server.h"
#include "server/request_handler.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <optional>

namespace vatrix::server {

struct ServerConfig {
    QHostAddress listen = QHostAddress::LocalHost;
    quint16 port = 1235;
    QString storage;
    QString certificate;
    QString key;
    bool plain = false;
    QString logFile;
    QString outbox;
    QStringList mailCommand;
    ServerPolicy policy;
    ConnectionLimits limits;
};

/// Reads the file; nullopt with *error naming the file and what is wrong in it.
std::optional<ServerConfig> readServerConfig(const QString &path, QString *error);

}  // namespace vatrix::server
