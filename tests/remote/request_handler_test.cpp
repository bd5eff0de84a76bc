// vatrix-server's requests without sockets: hostile requests, what an identity that is not
// logged in may do, accounts that expire, and a copy whose write fails leaving no row.

#include "backup/remote/message_file.h"
#include "backup/remote/wire_codec.h"
#include "core/text/clock.h"
#include "server/request_handler.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace vatrix::server;
using namespace vatrix::remote;

namespace {

class Handler : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(accounts_.open(dir_.filePath(QStringLiteral("accounts.sqlite")))) << accounts_.errorString().toStdString();
        QDir().mkpath(dir_.filePath(QStringLiteral("outbox")));
        QDir().mkpath(dir_.filePath(QStringLiteral("copies")));
    }

    Message ask(const QString &email, const QString &password, const QStringList &lines,
                const QList<Attachment> &attachments = {})
    {
        return askRaw(email, password, encodeMessage(Message{lines, attachments}));
    }
    Message askRaw(const QString &email, const QString &password, const QByteArray &request)
    {
        QString error;
        auto m = decodeMessage(handler_.handle(Credentials{email, password, {}}, QStringLiteral("10.0.0.1"), request), &error);
        EXPECT_TRUE(m) << error.toStdString();
        return m.value_or(Message{});
    }
    QString code(const QString &email)
    {
        QDir outbox(dir_.filePath(QStringLiteral("outbox")));
        QStringList names = outbox.entryList(QDir::Files, QDir::Name);
        static const QRegularExpression six(QStringLiteral(": (\\d{6})\\s*$"));
        for (auto it = names.crbegin(); it != names.crend(); ++it) {
            QFile f(outbox.filePath(*it));
            f.open(QIODevice::ReadOnly);
            const QString text = QString::fromUtf8(f.readAll());
            if (text.startsWith(QStringLiteral("To: ") + email + u'\n'))
                return six.match(text).captured(1);
        }
        return {};
    }
    void confirmed(const QString &email)
    {
        ask(email, kPass, {QStringLiteral("/INFO")});
        const ReplyInfo info = interpretReply(ask(email, kPass, {QStringLiteral("/CHECKCOD ") + code(email), QStringLiteral("/INFO")}));
        ASSERT_FALSE(info.codeNotConfirmed);
    }

    const QString kPass = QStringLiteral("parola-buna");
    QTemporaryDir dir_;
    AccountStore accounts_;
    FolderStorage storage_{dir_.filePath(QStringLiteral("copies"))};
    CodeDelivery delivery_{dir_.filePath(QStringLiteral("outbox")), {}};
    RequestHandler handler_{accounts_, storage_, delivery_, ServerPolicy{}};
};

TEST_F(Handler, AnUnconfirmedAccountGetsOnlyInfo)
{
    const QString email = QStringLiteral("ana@primarie.ro");
    ask(email, kPass, {QStringLiteral("/INFO")});
    const Message r = ask(email, kPass, {QStringLiteral("/PUT_FILE x"), QStringLiteral("/GET_STOC")},
                          {{QStringLiteral("Srv"), QByteArrayLiteral("data")}});
    EXPECT_TRUE(r.attachments.isEmpty());
    EXPECT_TRUE(accounts_.copies(accounts_.find(email)->id).isEmpty());
    // an unknown address asking for more than /INFO makes no account
    ask(QStringLiteral("nou@primarie.ro"), kPass, {QStringLiteral("/GET_STOC")});
    EXPECT_FALSE(accounts_.find(QStringLiteral("nou@primarie.ro")));
}

TEST_F(Handler, HostileRequestsAreAnsweredWithoutHarm)
{
    const QString email = QStringLiteral("ana@primarie.ro");
    confirmed(email);
    const struct {
        const char *what;
        QByteArray request;
    } cases[] = {
        {"garbage", QByteArray::fromHex("00ff00ff")},
        {"attachments beyond the bytes", "/PUT_FILE x\r\n#ATTACH Srv : 999\r\n/END\r\nabc"},
        {"a copy number with folders", "/GET_FILE ../../accounts.sqlite\r\n/END\r\n"},
        {"a negative copy number", "/DEL -1\r\n/END\r\n"},
        {"a listed name with folders instead of Srv", "/PUT_FILE x\r\n#ATTACH ../../Srv2 : 3\r\n/END\r\nabc"},
    };
    for (const auto &c : cases) {
        const Message r = askRaw(email, kPass, c.request);
        EXPECT_TRUE(r.attachments.isEmpty()) << c.what;
        EXPECT_FALSE(interpretReply(r).serverMessages.isEmpty()) << c.what;
    }
    EXPECT_TRUE(accounts_.copies(accounts_.find(email)->id).isEmpty());
    // nothing was written beside the folders but the database and its journal
    for (const QString &name : QDir(dir_.path()).entryList(QDir::Files))
        EXPECT_TRUE(name.startsWith(QStringLiteral("accounts.sqlite"))) << name.toStdString();
    EXPECT_TRUE(QDir(dir_.filePath(QStringLiteral("copies"))).isEmpty());
}

TEST_F(Handler, AFailedWriteOfACopyLeavesNoRowAndTheServerSaysSo)
{
    const QString email = QStringLiteral("ana@primarie.ro");
    confirmed(email);
    const qint64 account = accounts_.find(email)->id;
    // the account's folder cannot be made: a file stands in its place
    QFile blocker(dir_.filePath(QStringLiteral("copies/") + QString::number(account)));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const ReplyInfo info = interpretReply(ask(email, kPass, {QStringLiteral("/PUT_FILE x")}, {{QStringLiteral("Srv"), "data"}}));
    EXPECT_TRUE(info.stored.isEmpty());
    ASSERT_FALSE(info.serverMessages.isEmpty());
    EXPECT_TRUE(info.serverMessages.front().contains(QStringLiteral("nu a putut")));
    EXPECT_TRUE(accounts_.copies(account).isEmpty());

    ASSERT_TRUE(QFile::remove(blocker.fileName()));
    const ReplyInfo again = interpretReply(ask(email, kPass, {QStringLiteral("/PUT_FILE x")}, {{QStringLiteral("Srv"), "data"}}));
    ASSERT_EQ(again.stored.size(), 1);
    EXPECT_EQ(accounts_.copies(account).size(), 1);
}

TEST_F(Handler, AnAccountNeverConfirmedExpires)
{
    const QDateTime start(vatrix::clock::today(), QTime(9, 0));
    {
        vatrix::clock::FixedForScope fixed(start);
        ask(QStringLiteral("ana@primarie.ro"), kPass, {QStringLiteral("/INFO")});
        confirmed(QStringLiteral("dan@primarie.ro"));
    }
    {
        vatrix::clock::FixedForScope fixed(start.addDays(6));
        ask(QStringLiteral("x@primarie.ro"), kPass, {QStringLiteral("/EMAIL_PASS")});
        EXPECT_TRUE(accounts_.find(QStringLiteral("ana@primarie.ro")));
    }
    vatrix::clock::FixedForScope fixed(start.addDays(8));
    ask(QStringLiteral("x@primarie.ro"), kPass, {QStringLiteral("/EMAIL_PASS")});
    EXPECT_FALSE(accounts_.find(QStringLiteral("ana@primarie.ro")));
    EXPECT_TRUE(accounts_.find(QStringLiteral("dan@primarie.ro")));
}

TEST_F(Handler, ResetRequestsAreLimitedWithTheSameAnswer)
{
    const QString email = QStringLiteral("ana@primarie.ro");
    confirmed(email);
    const qsizetype before = QDir(dir_.filePath(QStringLiteral("outbox"))).entryList(QDir::Files).size();
    QStringList answers;
    for (int i = 0; i < 6; ++i)
        answers << interpretReply(ask(email, QString(), {QStringLiteral("/EMAIL_PASS")})).serverMessages.join(u'|');
    answers.removeDuplicates();
    EXPECT_EQ(answers.size(), 1);
    EXPECT_EQ(QDir(dir_.filePath(QStringLiteral("outbox"))).entryList(QDir::Files).size(), before + ServerPolicy{}.resetRequests);
}

}  // namespace
