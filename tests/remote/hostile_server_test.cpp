// The client against a server that misbehaves on purpose (a plain TCP stand-in in the test, so
// that every byte it sends is the test's choice): it drops the connection mid-stream, stops
// answering pings, announces a size its bytes do not keep, trickles, sends garbage or names
// files with folders. The client says "Eroare la transmisie." and leaves no file.

#include "backup/remote/message_file.h"
#include "backup/remote/remote_client.h"
#include "backup/remote/wire_codec.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <functional>

using namespace vatrix::remote;

namespace {

QCoreApplication &app()
{
    static int argc = 1;
    static char name[] = "remote_hostile_tests";
    static char *argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

/// Speaks the framing honestly up to the whole request; what it does then is the test's script.
class FakeServer {
public:
    using Script = std::function<void(QTcpSocket *, const QByteArray &request)>;

    explicit FakeServer(Script script) : script_(std::move(script))
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            QTcpSocket *s = server_.nextPendingConnection();
            s->write(encodePacket(IdentityAsked));
            QObject::connect(s, &QIODevice::readyRead, s, [this, s] { onBytes(s); });
        });
    }
    quint16 port() const { return server_.serverPort(); }
    bool answerPings = true;
    int pingsSeen = 0;

private:
    void onBytes(QTcpSocket *s)
    {
        reader_.feed(s->readAll());
        while (auto p = reader_.next()) {
            switch (p->type) {
            case Ping:
                ++pingsSeen;
                if (answerPings)
                    s->write(encodePacket(PingAnswer));
                break;
            case Identity:
                s->write(encodePacket(IdentityAccepted));
                break;
            case StreamAnnounce:
                request_.begin(decodeAnnouncement(p->payload)->size, 1u << 30);
                s->write(encodePacket(StreamAccepted));
                break;
            case StreamBlock:
                request_.append(p->payload);
                if (!request_.complete()) {
                    s->write(encodePacket(MoreRequest));
                } else {
                    s->write(encodePacket(StreamComplete));
                    script_(s, request_.take());
                }
                break;
            default:
                if (onOther)
                    onOther(s, *p);
            }
        }
    }

public:
    std::function<void(QTcpSocket *, const Packet &)> onOther;

private:
    QTcpServer server_;
    FrameReader reader_;
    StreamReceiver receiver_;
    StreamReceiver request_;
    Script script_;
};

QByteArray announce(quint32 size)
{
    return encodePacket(StreamAnnounce, encodeAnnouncement(size, QStringLiteral("raspuns")));
}

QByteArray block(const QByteArray &bytes)
{
    return encodePacket(StreamBlock, bytes);
}

class HostileServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        stale_ = temporary_.filePath(QStringLiteral("17"));
        QFile f(stale_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("stale copy from before");
    }

    /// fetch(17) against the script; the client's error.
    QString fetchAgainst(FakeServer &server, ClientLimits limits = {})
    {
        ServerAddress address;
        address.host = QStringLiteral("127.0.0.1");
        address.port = server.port();
        address.plain = true;
        if (limits.pingMs == ClientLimits{}.pingMs)
            limits.pingMs = 200;
        RemoteClient client(address, Login{QStringLiteral("ana@primarie.ro"), QStringLiteral("parola"), {}, {}}, limits);
        const auto fetched = client.fetch(17, sub_.path());
        EXPECT_FALSE(fetched.has_value());
        // no file is left, neither the stale one nor a part of the new one
        EXPECT_TRUE(QDir(sub_.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
        return client.errorString();
    }

    QTemporaryDir temporary_;
    QTemporaryDir sub_{temporary_.filePath(QStringLiteral("tmp-XXXXXX"))};
    QString stale_;
};

QByteArray replyWith17(qsizetype size)
{
    QByteArray bytes(size, 'c');
    return encodeMessage(Message{{}, {{QStringLiteral("17"), bytes}}});
}

TEST_F(HostileServer, ConnectionDroppedMidStream)
{
    FakeServer server([](QTcpSocket *s, const QByteArray &) {
        const QByteArray reply = replyWith17(5 * kBlockSize);
        s->write(announce(quint32(reply.size())));
        s->write(block(reply.left(kBlockSize)));
        s->flush();
        s->disconnectFromHost();
    });
    // a stale file of the name is also in the folder the client uses
    QFile stale(QDir(sub_.path()).filePath(QStringLiteral("17")));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("stale");
    stale.close();
    EXPECT_EQ(fetchAgainst(server), kTransferError);
}

TEST_F(HostileServer, PingsNotAnswered)
{
    FakeServer server([](QTcpSocket *, const QByteArray &) {});  // the reply never comes
    server.answerPings = false;
    ClientLimits limits;
    limits.pingMs = 100;
    EXPECT_EQ(fetchAgainst(server, limits), kTransferError);
    EXPECT_GE(server.pingsSeen, 1);
}

TEST_F(HostileServer, AnnouncedSizeAndAttachmentsDisagree)
{
    struct Case {
        const char *what;
        QByteArray reply;
    };
    QByteArray shortOfListed = encodeMessage(Message{{}, {{QStringLiteral("17"), QByteArray(100, 'x')}}});
    shortOfListed.chop(30);
    const Case cases[] = {
        {"attachment shorter than listed", shortOfListed},
        {"bytes beyond the listed ones", replyWith17(100) + QByteArray(40, 'x')},
        {"no /END", QByteArrayLiteral("#ATTACH 17 : 3\r\nabc")},
    };
    for (const Case &c : cases) {
        FakeServer server([&](QTcpSocket *s, const QByteArray &) {
            s->write(announce(quint32(c.reply.size())));
            s->write(block(c.reply));
        });
        EXPECT_EQ(fetchAgainst(server), kTransferError) << c.what;
    }
}

TEST_F(HostileServer, MoreBytesThanAnnouncedOrAnOversizedAnnouncement)
{
    {
        FakeServer server([](QTcpSocket *s, const QByteArray &) {
            const QByteArray reply = replyWith17(10);
            s->write(announce(quint32(reply.size() - 5)));
            s->write(block(reply));
        });
        EXPECT_EQ(fetchAgainst(server), kTransferError);
    }
    {
        bool refused = false;
        FakeServer server([](QTcpSocket *s, const QByteArray &) { s->write(announce(0xFFFFFFF0u)); });
        server.onOther = [&](QTcpSocket *, const Packet &p) { refused = refused || p.type == StreamRefused; };
        ClientLimits limits;
        limits.maxReplyBytes = 1024 * 1024;
        EXPECT_EQ(fetchAgainst(server, limits), kTransferError);
        // the stand-in reads what the client said last once its own events run
        for (int i = 0; i < 200 && !refused; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        }
        EXPECT_TRUE(refused);
    }
}

TEST_F(HostileServer, TricklingServerMeetsTheTimeLimit)
{
    QTimer trickle;
    QTcpSocket *socket = nullptr;
    const QByteArray reply = replyWith17(10 * kBlockSize);
    qsizetype sent = 0;
    FakeServer server([&](QTcpSocket *s, const QByteArray &) {
        socket = s;
        s->write(announce(quint32(reply.size())));
        trickle.start(20);
    });
    QObject::connect(&trickle, &QTimer::timeout, [&] {
        if (socket && sent < reply.size()) {
            socket->write(block(reply.mid(sent, 16)));
            sent += 16;
        }
    });
    ClientLimits limits;
    limits.transferMs = 600;
    EXPECT_EQ(fetchAgainst(server, limits), kTransferError);
    EXPECT_LT(sent, reply.size());
}

TEST_F(HostileServer, GarbageAfterTheIdentity)
{
    FakeServer server([](QTcpSocket *s, const QByteArray &) { s->write(QByteArray::fromHex("0300000001020304050607")); });
    EXPECT_EQ(fetchAgainst(server), kTransferError);
}

TEST_F(HostileServer, NamesWithFoldersStayInTheTemporaryFolder)
{
    const QByteArray reply = encodeMessage(
        Message{{}, {{QStringLiteral("../../evil"), QByteArrayLiteral("x")}, {QStringLiteral("../17"), QByteArrayLiteral("copy")}}});
    FakeServer server([&](QTcpSocket *s, const QByteArray &) {
        s->write(announce(quint32(reply.size())));
        s->write(block(reply));
    });
    ServerAddress address;
    address.host = QStringLiteral("127.0.0.1");
    address.port = server.port();
    address.plain = true;
    RemoteClient client(address, Login{QStringLiteral("ana@primarie.ro"), QStringLiteral("parola"), {}, {}});
    const auto fetched = client.fetch(17, sub_.path());
    ASSERT_TRUE(fetched) << client.errorString().toStdString();
    EXPECT_EQ(*fetched, QDir(sub_.path()).filePath(QStringLiteral("17")));
    QFile f(*fetched);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArrayLiteral("copy"));
    // nothing went above the folder: the stale file beside it is untouched, no "evil" anywhere
    QFile beside(stale_);
    ASSERT_TRUE(beside.open(QIODevice::ReadOnly));
    EXPECT_EQ(beside.readAll(), QByteArrayLiteral("stale copy from before"));
    EXPECT_FALSE(QFile::exists(temporary_.filePath(QStringLiteral("evil"))));
    EXPECT_EQ(QDir(sub_.path()).entryList(QDir::Files), QStringList{QStringLiteral("17")});
}

TEST_F(HostileServer, RequestGoesInBlocksEachAfterAMoreRequest)
{
    // the stand-in only asks for more after each block; a client that pushed ahead would be seen
    QByteArray seen;
    FakeServer server([&](QTcpSocket *s, const QByteArray &request) {
        seen = request;
        const QByteArray reply = encodeMessage(Message{{QStringLiteral("/MSG_DLG gata")}, {}});
        s->write(announce(quint32(reply.size())));
        s->write(block(reply));
    });
    QTemporaryDir work;
    const QString archive = work.filePath(QStringLiteral("a.VRX"));
    QByteArray bytes;
    for (int i = 0; i < 3 * kBlockSize + 5; ++i)
        bytes.append(char(i % 251));
    QFile f(archive);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    ServerAddress address;
    address.host = QStringLiteral("127.0.0.1");
    address.port = server.port();
    address.plain = true;
    RemoteClient client(address, Login{QStringLiteral("ana@primarie.ro"), QStringLiteral("parola"), {}, {}});
    const auto info = client.store(archive, QString(130, u'n'));
    ASSERT_TRUE(info) << client.errorString().toStdString();
    EXPECT_EQ(info->serverMessages, QStringList{QStringLiteral("gata")});
    QString error;
    const auto request = decodeMessage(seen, &error);
    ASSERT_TRUE(request) << error.toStdString();
    EXPECT_EQ(request->lines, QStringList{QStringLiteral("/PUT_FILE ") + QString(120, u'n')});
    ASSERT_EQ(request->attachments.size(), 1);
    EXPECT_EQ(request->attachments[0].name, QStringLiteral("Srv"));
    EXPECT_EQ(request->attachments[0].bytes, bytes);
}

}  // namespace
