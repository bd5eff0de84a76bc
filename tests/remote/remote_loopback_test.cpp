// The client against vatrix-server on the loopback, over TLS with the server's self-signed
// certificate pinned: accounts, confirmation, copies stored, listed, deleted and loaded back,
// and what the server refuses.

#include "backup/local_backup.h"
#include "backup/remote/remote_client.h"
#include "backup/remote/wire_codec.h"
#include "server_fixture.h"

#include "../backup/backup_test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include "core/text/formats.h"
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>

using namespace vatrix::remote;
using namespace vatrix::remote::testing;
namespace bt = vatrix::backup::testing;

namespace {

QCoreApplication &app()
{
    static int argc = 1;
    static char name[] = "remote_loopback_tests";
    static char *argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

const QString kPassword = QStringLiteral("parola-buna");

class Loopback : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        app();
        certFolder_ = new QTemporaryDir;
        cert_ = new TestCertificate(TestCertificate::make(certFolder_->path()));
    }
    static void TearDownTestSuite()
    {
        delete cert_;
        delete certFolder_;
    }
    void SetUp() override
    {
        if (!cert_->why.isEmpty())
            GTEST_SKIP() << cert_->why.toStdString();
        server_ = std::make_unique<RunningServer>(*cert_, extraConfig());
        ASSERT_TRUE(server_->failure().isEmpty()) << server_->failure().toStdString();
    }
    virtual QString extraConfig() const { return {}; }

    RemoteClient client(const QString &email, const QString &password = kPassword) const
    {
        return RemoteClient(server_->address(*cert_), Login{email, password, QStringLiteral("Vatra"), QStringLiteral("Suceava")});
    }

    /// A confirmed account.
    void makeAccount(const QString &email)
    {
        RemoteClient c = client(email);
        auto info = c.login();
        ASSERT_TRUE(info) << c.errorString().toStdString();
        ASSERT_TRUE(info->codeNotConfirmed);
        info = c.confirmCode(server_->lastCodeFor(email));
        ASSERT_TRUE(info) << c.errorString().toStdString();
        ASSERT_FALSE(info->codeNotConfirmed);
    }

    /// A TLS connection to the server that the test speaks on by hand.
    bool connectRaw(QSslSocket &socket) const
    {
        QSslConfiguration config = socket.sslConfiguration();
        config.setCaCertificates(QSslCertificate::fromData(cert_->pem));
        socket.setSslConfiguration(config);
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), server_->port());
        return socket.waitForEncrypted(30000);
    }

    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = scratch_.filePath(name);
        bt::writeFile(path, bytes);
        return path;
    }

    static QTemporaryDir *certFolder_;
    static TestCertificate *cert_;
    std::unique_ptr<RunningServer> server_;
    QTemporaryDir scratch_;
};

QTemporaryDir *Loopback::certFolder_ = nullptr;
TestCertificate *Loopback::cert_ = nullptr;

TEST_F(Loopback, AccountCopiesListDeleteAndLoadRestoreTheDataByteForByte)
{
    const QString email = QStringLiteral("ana@primarie.ro");
    RemoteClient c = client(email);

    // a new address: the account is made and waits for its code
    auto info = c.login();
    ASSERT_TRUE(info) << c.errorString().toStdString();
    EXPECT_FALSE(info->wrongPassword);
    EXPECT_TRUE(info->codeNotConfirmed);
    EXPECT_FALSE(info->creationDate.isEmpty());
    const QString code = server_->lastCodeFor(email);
    ASSERT_EQ(code.size(), 6);

    // an unconfirmed account stores nothing
    const QString small = file(QStringLiteral("small.VRX"), bt::randomBytes(1000, 1));
    info = c.store(small, QStringLiteral("prea devreme"));
    ASSERT_TRUE(info);
    ASSERT_FALSE(info->serverMessages.isEmpty());
    EXPECT_TRUE(info->serverMessages.front().contains(QStringLiteral("Confirmati")));

    // a wrong code leaves it unconfirmed; the right one confirms it
    info = c.confirmCode(code == QStringLiteral("000000") ? QStringLiteral("000001") : QStringLiteral("000000"));
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->codeNotConfirmed);
    info = c.confirmCode(code);
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->codeNotConfirmed);

    // the data folder, with a file that makes its archive several blocks long
    QTemporaryDir data;
    for (const auto &[name, bytes] : bt::programTables().asKeyValueRange())
        bt::writeFile(data.filePath(name), bytes);
    bt::writeFile(data.filePath(QStringLiteral("Vatrix.set")), bt::randomBytes(4 * kBlockSize + 321, 7));
    const auto original = bt::snapshot(data.path());
    QTemporaryDir work;
    const QString archive = work.filePath(QStringLiteral("data.VRX"));
    const auto built = vatrix::backup::buildArchive(data.path(), archive, work.filePath(QStringLiteral("staging")));
    ASSERT_TRUE(built.ok) << built.text().toStdString();
    ASSERT_GT(QFileInfo(archive).size(), 3 * kBlockSize);

    info = c.store(small, QString());
    ASSERT_TRUE(info) << c.errorString().toStdString();
    info = c.store(archive, QStringLiteral("luna \"mai\"") + QString(200, u'x'));
    ASSERT_TRUE(info) << c.errorString().toStdString();

    QTemporaryDir temporary;
    auto copies = c.list(temporary.path());
    ASSERT_TRUE(copies) << c.errorString().toStdString();
    ASSERT_EQ(copies->size(), 2);
    EXPECT_EQ(copies->at(0).note, QStringLiteral("***"));
    EXPECT_EQ(copies->at(1).note.size(), 120);
    EXPECT_TRUE(copies->at(1).note.startsWith(QStringLiteral("luna mai x")));
    EXPECT_TRUE(copies->at(0).stamp.isValid());
    EXPECT_FALSE(QFileInfo::exists(temporary.filePath(QStringLiteral("Stoc.dbf"))));

    EXPECT_TRUE(c.remove(copies->at(0).id));
    const qint64 kept = copies->at(1).id;
    copies = c.list(temporary.path());
    ASSERT_TRUE(copies);
    ASSERT_EQ(copies->size(), 1);
    EXPECT_EQ(copies->front().id, kept);

    // a stale file of the copy's name in the temporary folder never stands in for it
    bt::writeFile(QDir(temporary.path()).filePath(QString::number(kept)), "stale");
    const auto fetched = c.fetch(kept, temporary.path());
    ASSERT_TRUE(fetched) << c.errorString().toStdString();
    EXPECT_EQ(bt::readFile(*fetched), bt::readFile(archive));

    QTemporaryDir restored;
    bt::writeFile(restored.filePath(QStringLiteral("Cereri.dbf")), bt::programTables(QStringLiteral("ALT")).value(QStringLiteral("Cereri.dbf")));
    QTemporaryDir restoreWork;
    const auto r = vatrix::backup::restoreArchive(*fetched, restored.path(), restoreWork.filePath(QStringLiteral("u")),
                                                  restoreWork.filePath(QStringLiteral("s")));
    ASSERT_TRUE(r.ok) << r.text().toStdString();
    EXPECT_EQ(bt::snapshot(restored.path()), original);

    // a deleted copy is gone, and no file is left for it
    const qint64 gone = copies->front().id + 1000;
    EXPECT_FALSE(c.fetch(gone, temporary.path()));
    EXPECT_FALSE(QFileInfo::exists(QDir(temporary.path()).filePath(QString::number(gone))));

    // the server's log tells what happened and never the password or the code
    const QByteArray log = bt::readFile(server_->logPath());
    EXPECT_TRUE(log.contains("ana@primarie.ro"));
    EXPECT_FALSE(log.contains(kPassword.toUtf8()));
    EXPECT_FALSE(log.contains(code.toUtf8()));
}

TEST_F(Loopback, WrongPasswordIsSaidAndShowsNothing)
{
    makeAccount(QStringLiteral("ion@primarie.ro"));
    RemoteClient good = client(QStringLiteral("ion@primarie.ro"));
    ASSERT_TRUE(good.store(file(QStringLiteral("a.VRX"), "abc"), QStringLiteral("x")));

    RemoteClient bad = client(QStringLiteral("ion@primarie.ro"), QStringLiteral("alta-parola"));
    auto info = bad.login();
    ASSERT_TRUE(info) << bad.errorString().toStdString();
    EXPECT_TRUE(info->wrongPassword);
    ReplyInfo listing;
    QTemporaryDir temporary;
    const auto copies = bad.list(temporary.path(), &listing);
    ASSERT_TRUE(copies);
    EXPECT_TRUE(listing.wrongPassword);
    EXPECT_TRUE(copies->isEmpty());
    EXPECT_TRUE(QDir(temporary.path()).isEmpty());
}

TEST_F(Loopback, PasswordGuessesAreLimitedEvenForTheRightPasswordAfterwards)
{
    makeAccount(QStringLiteral("maria@primarie.ro"));
    for (int i = 0; i < 5; ++i) {
        auto info = client(QStringLiteral("maria@primarie.ro"), QStringLiteral("ghicit%1").arg(i)).login();
        ASSERT_TRUE(info);
        EXPECT_TRUE(info->wrongPassword);
    }
    auto info = client(QStringLiteral("maria@primarie.ro")).login();
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->wrongPassword);
}

TEST_F(Loopback, AnotherAccountsCopyIsNotFound)
{
    makeAccount(QStringLiteral("ana@primarie.ro"));
    makeAccount(QStringLiteral("dan@primarie.ro"));
    RemoteClient ana = client(QStringLiteral("ana@primarie.ro"));
    ASSERT_TRUE(ana.store(file(QStringLiteral("a.VRX"), "date ana"), QStringLiteral("ana")));
    QTemporaryDir temporary;
    const auto copies = ana.list(temporary.path());
    ASSERT_TRUE(copies);
    ASSERT_EQ(copies->size(), 1);
    const qint64 id = copies->front().id;

    RemoteClient dan = client(QStringLiteral("dan@primarie.ro"));
    ReplyInfo info;
    EXPECT_FALSE(dan.fetch(id, temporary.path(), &info));
    ASSERT_FALSE(info.serverMessages.isEmpty());
    EXPECT_TRUE(info.serverMessages.front().contains(QStringLiteral("nu exista")));
    EXPECT_FALSE(dan.remove(id, &info));
    EXPECT_TRUE(info.serverMessages.front().contains(QStringLiteral("nu exista")));
    const auto danCopies = dan.list(temporary.path());
    ASSERT_TRUE(danCopies);
    EXPECT_TRUE(danCopies->isEmpty());
    // and ana still has hers
    EXPECT_EQ(ana.list(temporary.path())->size(), 1);
}

TEST_F(Loopback, PasswordResetGoesByOneTimeCodeWithTheSameAnswerForAnyAddress)
{
    makeAccount(QStringLiteral("ana@primarie.ro"));
    RemoteClient forgot = client(QStringLiteral("ana@primarie.ro"), QStringLiteral("uitata"));
    auto known = forgot.requestPasswordReset();
    ASSERT_TRUE(known);
    auto unknown = client(QStringLiteral("nimeni@primarie.ro"), QStringLiteral("x")).requestPasswordReset();
    ASSERT_TRUE(unknown);
    EXPECT_EQ(known->serverMessages, unknown->serverMessages);
    EXPECT_TRUE(server_->lastCodeFor(QStringLiteral("nimeni@primarie.ro")).isEmpty());

    const QString code = server_->lastCodeFor(QStringLiteral("ana@primarie.ro"));
    ASSERT_EQ(code.size(), 6);
    auto r = forgot.resetPassword(code == QStringLiteral("123456") ? QStringLiteral("654321") : QStringLiteral("123456"),
                                  QStringLiteral("parola-noua"));
    ASSERT_TRUE(r);
    EXPECT_TRUE(client(QStringLiteral("ana@primarie.ro"), QStringLiteral("parola-noua")).login()->wrongPassword);
    r = forgot.resetPassword(code, QStringLiteral("parola-noua"));
    ASSERT_TRUE(r);
    EXPECT_FALSE(client(QStringLiteral("ana@primarie.ro"), QStringLiteral("parola-noua")).login()->wrongPassword);
    EXPECT_TRUE(client(QStringLiteral("ana@primarie.ro")).login()->wrongPassword);
    // the code serves once
    r = forgot.resetPassword(code, QStringLiteral("a-treia-parola"));
    ASSERT_TRUE(r);
    EXPECT_TRUE(client(QStringLiteral("ana@primarie.ro"), QStringLiteral("a-treia-parola")).login()->wrongPassword);
}

TEST_F(Loopback, PasswordChangeTakesEffect)
{
    makeAccount(QStringLiteral("ana@primarie.ro"));
    ASSERT_TRUE(client(QStringLiteral("ana@primarie.ro")).changePassword(QStringLiteral("schimbata")));
    EXPECT_TRUE(client(QStringLiteral("ana@primarie.ro")).login()->wrongPassword);
    EXPECT_FALSE(client(QStringLiteral("ana@primarie.ro"), QStringLiteral("schimbata")).login()->wrongPassword);
}

TEST_F(Loopback, ACertificateOtherThanThePinnedOneIsRefused)
{
    QTemporaryDir other;
    const TestCertificate stranger = TestCertificate::make(other.path());
    ASSERT_TRUE(stranger.why.isEmpty());
    ServerAddress address = server_->address(*cert_);
    address.pinnedCertificate = stranger.pem;
    RemoteClient pinnedElsewhere(address, Login{QStringLiteral("ana@primarie.ro"), kPassword, {}, {}});
    EXPECT_FALSE(pinnedElsewhere.login());
    EXPECT_TRUE(pinnedElsewhere.errorString().contains(QStringLiteral("Certificatul"))) << pinnedElsewhere.errorString().toStdString();

    address.pinnedCertificate.clear();  // the system's authorities know no self-signed certificate
    RemoteClient unpinned(address, Login{QStringLiteral("ana@primarie.ro"), kPassword, {}, {}});
    EXPECT_FALSE(unpinned.login());
    // nothing reached the server as a request
    EXPECT_TRUE(server_->lastCodeFor(QStringLiteral("ana@primarie.ro")).isEmpty());
}

TEST_F(Loopback, HostileFramesEndTheirConnectionOnlyAndTheServerServesOn)
{
    const QByteArray hostile[] = {
        QByteArray::fromHex("ffffffff13000000"),  // a length near 4 GiB
        QByteArray::fromHex("0700000009000000"),  // a length below the header
        QByteArray::fromHex("0800000063000000"),  // an unknown type
        encodePacket(StreamAnnounce, encodeAnnouncement(0xFFFFFFF0u, QLatin1String(kRequestDescription))),  // before identity
        encodePacket(Identity, QByteArray("\x06\xff" "short", 7)),  // a truncated string
    };
    for (const QByteArray &bytes : hostile) {
        QSslSocket socket;
        ASSERT_TRUE(connectRaw(socket)) << socket.errorString().toStdString();
        socket.write(bytes);
        socket.flush();
        // the server cuts the connection (it may first say it will not let us in)
        for (int i = 0; i < 100 && socket.state() != QAbstractSocket::UnconnectedState; ++i) {
            socket.waitForDisconnected(300);
            socket.readAll();
        }
        const bool closed = socket.state() == QAbstractSocket::UnconnectedState;
        EXPECT_TRUE(closed) << bytes.toHex().constData();
    }
    auto info = client(QStringLiteral("ana@primarie.ro")).login();
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->codeNotConfirmed);
    // the log says why each connection was cut
    const QByteArray log = bt::readFile(server_->logPath());
    EXPECT_TRUE(log.contains("lungime de pachet gresita")) << log.constData();
    EXPECT_TRUE(log.contains("tip de pachet necunoscut")) << log.constData();
    EXPECT_TRUE(log.contains("cerere refuzata")) << log.constData();
    EXPECT_TRUE(log.contains("identitate gresita")) << log.constData();
}

struct CliRun {
    int exit = -1;
    QString out;
    QString err;
};

CliRun runCli(const QStringList &arguments, const QString &password)
{
    QProcess p;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VATRIX_REMOTE_PASSWORD"), password);
    p.setProcessEnvironment(environment);
    p.start(QStringLiteral(VATRIX_CLI_PATH), arguments);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

TEST_F(Loopback, TheSameThroughVatrixCliRemote)
{
    makeAccount(QStringLiteral("ana@primarie.ro"));
    const QString pin = file(QStringLiteral("server.pem"), cert_->pem);
    const QStringList common{QStringLiteral("--server"), QStringLiteral("127.0.0.1:%1").arg(server_->port()),
                             QStringLiteral("--pin"), pin, QStringLiteral("--email"), QStringLiteral("ana@primarie.ro"),
                             QStringLiteral("--quiet")};
    const QByteArray bytes = bt::randomBytes(3 * kBlockSize + 17, 11);
    const QString archive = file(QStringLiteral("a.VRX"), bytes);

    CliRun r = runCli(QStringList{QStringLiteral("copie-distanta"), QStringLiteral("trimitere"), archive, QStringLiteral("--note"),
                                  QStringLiteral("din cron")} + common, kPassword);
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    const QString id = r.out.trimmed();
    ASSERT_FALSE(id.isEmpty());

    r = runCli(QStringList{QStringLiteral("copie-distanta"), QStringLiteral("lista")} + common, kPassword);
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    const QStringList fields = r.out.trimmed().split(u'\t');
    ASSERT_EQ(fields.size(), 4) << r.out.toStdString();
    EXPECT_EQ(fields[0], id);
    EXPECT_TRUE(vatrix::text::parseDate(fields[1]).isValid());
    EXPECT_EQ(fields[3], QStringLiteral("din cron"));

    const QString target = scratch_.filePath(QStringLiteral("adus.VRX"));
    r = runCli(QStringList{QStringLiteral("copie-distanta"), QStringLiteral("aducere"), id, target} + common, kPassword);
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_EQ(bt::readFile(target), bytes);
    // an existing file is kept unless --replace
    r = runCli(QStringList{QStringLiteral("copie-distanta"), QStringLiteral("aducere"), id, target} + common, kPassword);
    EXPECT_NE(r.exit, 0);

    r = runCli(QStringList{QStringLiteral("copie-distanta"), QStringLiteral("stergere"), id} + common, QStringLiteral("gresita"));
    EXPECT_EQ(r.exit, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Parola este incorecta!"))) << r.err.toStdString();
    r = runCli(QStringList{QStringLiteral("copie-distanta"), QStringLiteral("stergere"), id} + common, kPassword);
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    r = runCli(QStringList{QStringLiteral("copie-distanta"), QStringLiteral("stergere"), id} + common, kPassword);
    EXPECT_EQ(r.exit, 1);
    r = runCli(QStringList{QStringLiteral("copie-distanta"), QStringLiteral("lista")} + common, kPassword);
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.trimmed().isEmpty());

    // no password given: a usage mistake, nothing sent
    r = runCli(QStringList{QStringLiteral("copie-distanta"), QStringLiteral("lista")} + common, QString());
    EXPECT_EQ(r.exit, 2);
}

TEST_F(Loopback, AServerKilledBetweenTwoStoresLosesNothing)
{
    makeAccount(QStringLiteral("ana@primarie.ro"));
    const QByteArray first = bt::randomBytes(2 * kBlockSize, 21), second = bt::randomBytes(5000, 22);
    ASSERT_TRUE(client(QStringLiteral("ana@primarie.ro")).store(file(QStringLiteral("1.VRX"), first), QStringLiteral("unu")));
    ASSERT_TRUE(server_->restart()) << server_->failure().toStdString();
    RemoteClient c = client(QStringLiteral("ana@primarie.ro"));
    ASSERT_TRUE(c.store(file(QStringLiteral("2.VRX"), second), QStringLiteral("doi")));
    QTemporaryDir temporary;
    const auto copies = c.list(temporary.path());
    ASSERT_TRUE(copies) << c.errorString().toStdString();
    ASSERT_EQ(copies->size(), 2);
    EXPECT_EQ(bt::readFile(*c.fetch(copies->at(0).id, temporary.path())), first);
    EXPECT_EQ(bt::readFile(*c.fetch(copies->at(1).id, temporary.path())), second);
}

class SmallQuota : public Loopback {
    QString extraConfig() const override { return QStringLiteral("[limits]\nquota_mb=1\n"); }
};

TEST_F(SmallQuota, ACopyBeyondTheAccountsRoomIsRefusedAndNotListed)
{
    makeAccount(QStringLiteral("ana@primarie.ro"));
    RemoteClient c = client(QStringLiteral("ana@primarie.ro"));
    auto info = c.store(file(QStringLiteral("big.VRX"), bt::randomBytes(1024 * 1024 + 1, 3)), QStringLiteral("mare"));
    ASSERT_TRUE(info) << c.errorString().toStdString();
    ASSERT_FALSE(info->serverMessages.isEmpty());
    EXPECT_TRUE(info->serverMessages.front().contains(QStringLiteral("plin")));
    QTemporaryDir temporary;
    EXPECT_TRUE(c.list(temporary.path())->isEmpty());
}

class SmallInFlight : public Loopback {
    QString extraConfig() const override { return QStringLiteral("[limits]\nmax_inflight_mb=1\n"); }
};

TEST_F(SmallInFlight, ALargeRequestIsRefusedWhileAnotherHoldsTheRoomAndTakenAfter)
{
    makeAccount(QStringLiteral("ana@primarie.ro"));
    // another connection announces 700 KB and sends nothing yet
    QSslSocket holder;
    ASSERT_TRUE(connectRaw(holder)) << holder.errorString().toStdString();
    FrameReader reader;
    auto nextPacket = [&]() -> std::optional<Packet> {
        for (int i = 0; i < 100; ++i) {
            if (auto p = reader.next())
                return p;
            if (!holder.waitForReadyRead(300) && holder.state() != QAbstractSocket::ConnectedState)
                return std::nullopt;
            reader.feed(holder.readAll());
        }
        return std::nullopt;
    };
    ASSERT_EQ(nextPacket()->type, IdentityAsked);
    holder.write(encodePacket(Identity, encodeIdentity(*buildIdentity(QStringLiteral("ana@primarie.ro"), kPassword, {}, {}))));
    ASSERT_EQ(nextPacket()->type, IdentityAccepted);
    holder.write(encodePacket(StreamAnnounce, encodeAnnouncement(700 * 1024, QLatin1String(kRequestDescription))));
    ASSERT_EQ(nextPacket()->type, StreamAccepted);

    const QString archive = file(QStringLiteral("a.VRX"), bt::randomBytes(600 * 1024, 5));
    RemoteClient c = client(QStringLiteral("ana@primarie.ro"));
    EXPECT_FALSE(c.store(archive, QStringLiteral("x")));
    EXPECT_EQ(c.errorString(), kTransferError);

    holder.disconnectFromHost();
    if (holder.state() != QAbstractSocket::UnconnectedState)
        holder.waitForDisconnected(10000);
    const auto info = c.store(archive, QStringLiteral("x"));
    ASSERT_TRUE(info) << c.errorString().toStdString();
    EXPECT_EQ(info->stored.size(), 1);
}

TEST(ServerProgram, HelpAndConfigurationMistakes)
{
    app();
    QProcess help;
    help.start(QStringLiteral(VATRIX_SERVER_PATH), {QStringLiteral("--help")});
    ASSERT_TRUE(help.waitForFinished(30000));
    EXPECT_EQ(help.exitCode(), 0);
    EXPECT_TRUE(help.readAllStandardOutput().contains("mail_command"));

    QTemporaryDir dir;
    const struct {
        const char *what;
        QByteArray config;
        const char *complaint;
    } cases[] = {
        {"no certificate and not plain", "[server]\nstorage=s\n[codes]\noutbox=o\n", "server/certificate"},
        {"no way for the codes", "[server]\nstorage=s\nplain=true\n", "codes/outbox"},
        {"a port that is no port", "[server]\nstorage=s\nplain=true\nport=70000\n[codes]\noutbox=o\n", "server/port"},
        {"a listen address that is none", "[server]\nstorage=s\nplain=true\nlisten=nowhere\n[codes]\noutbox=o\n", "server/listen"},
    };
    for (const auto &c : cases) {
        const QString path = dir.filePath(QStringLiteral("bad.conf"));
        bt::writeFile(path, c.config);
        QProcess p;
        p.start(QStringLiteral(VATRIX_SERVER_PATH), {QStringLiteral("--config"), path});
        ASSERT_TRUE(p.waitForFinished(30000)) << c.what;
        EXPECT_EQ(p.exitCode(), 1) << c.what;
        EXPECT_TRUE(p.readAllStandardError().contains(c.complaint)) << c.what;
    }
}

TEST(RemoteClientSettings, RememberedPasswordNeverGoesOverPlainTcp)
{
    app();
    ServerAddress plain;
    plain.host = QStringLiteral("127.0.0.1");
    plain.port = 1;  // nothing listens: the refusal must come before any connection
    plain.plain = true;
    RemoteClient c(plain, Login{QStringLiteral("ana@primarie.ro"), kPassword, {}, {}, true});
    EXPECT_FALSE(c.login());
    EXPECT_TRUE(c.errorString().contains(QStringLiteral("parola memorata"))) << c.errorString().toStdString();

    ServerAddress none;
    RemoteClient noAddress(none, Login{QStringLiteral("ana@primarie.ro"), kPassword, {}, {}});
    EXPECT_FALSE(noAddress.login());
    EXPECT_EQ(noAddress.errorString(), kNoAddress);
}

}  // namespace
