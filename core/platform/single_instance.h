#pragma once
// One running Vatrix per user session: a second start asks the running one to come to the front
// and ends. A local socket named for the user carries the request; a lock file makes the check
// and the listening one step, so two programs started at the same moment cannot both go on.

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

namespace vatrix::platform {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    /// `key` names the instance (the application title; the user is added to it).
    explicit SingleInstance(const QString &key, QObject *parent = nullptr);
    ~SingleInstance() override;

    /// True when this process is the only instance and now listens for others. False when
    /// another instance runs: it has been asked to come to the front.
    bool claim();

Q_SIGNALS:
    /// Another start asked this instance to come to the front.
    void activationRequested();

private:
    QString serverName_;
    std::unique_ptr<QLocalServer> server_;
    std::unique_ptr<QLockFile> lock_;
};

}  // namespace vatrix::platform
