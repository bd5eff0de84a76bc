#pragma once
// How vatrix-server's codes reach people: a text file per message in an outbox folder (for a
// mail system that picks them up, and for the tests), or a mail command that gets the address
// as its one argument and the message on its input. The address is never part of a command line
// that a shell reads.

#include <QString>
#include <QStringList>

namespace vatrix::server {

struct OutgoingMail {
    QString to;
    QString subject;
    QString body;
};

class CodeDelivery {
public:
    /// `outbox`: a folder; `mailCommand`: program and fixed arguments (used when outbox is empty).
    CodeDelivery(QString outbox, QStringList mailCommand);
    bool send(const OutgoingMail &mail, QString *error) const;

private:
    QString outbox_;
    QStringList mailCommand_;
};

}  // namespace vatrix::server
