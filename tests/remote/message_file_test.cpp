// The request and reply layout: lines, "#ATTACH" lines, "/END", the attached bytes; the reading
// of replies as the client does it; the address file; the listing table and the note.

#include "backup/remote/copy_list.h"
#include "backup/remote/message_file.h"
#include "backup/remote/remote_client.h"
#include "core/text/clock.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace vatrix::remote;

TEST(MessageFile, LayoutIsLinesAttachLinesEndThenBytes)
{
    const Message m{{QStringLiteral("/PUT_FILE nota")}, {{QStringLiteral("Srv"), QByteArrayLiteral("ABCDE")}}};
    EXPECT_EQ(encodeMessage(m), QByteArrayLiteral("/PUT_FILE nota\r\n#ATTACH Srv : 5\r\n/END\r\nABCDE"));
    EXPECT_EQ(encodeMessage(Message{{QStringLiteral("/INFO")}, {}}), QByteArrayLiteral("/INFO\r\n/END\r\n"));
}

TEST(MessageFile, AttachmentsComeBackInOrderByteForByte)
{
    QByteArray binary;
    for (int i = 0; i < 5000; ++i)
        binary.append(char(i * 7));
    binary.append("\r\n/END\r\n");  // bytes that look like lines stay bytes
    const Message m{{QStringLiteral("/MSG_DLG x")},
                    {{QStringLiteral("Stoc.dbf"), binary}, {QStringLiteral("17"), QByteArrayLiteral("z")}}};
    QString error;
    const auto back = decodeMessage(encodeMessage(m), &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(back->lines, m.lines);
    ASSERT_EQ(back->attachments.size(), 2);
    EXPECT_EQ(back->attachments[0].name, QStringLiteral("Stoc.dbf"));
    EXPECT_EQ(back->attachments[0].bytes, binary);
    EXPECT_EQ(back->attachments[1].bytes, QByteArrayLiteral("z"));
}

TEST(MessageFile, AttachmentsMustAddUpToTheBytesAfterEnd)
{
    struct Case {
        const char *what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"fewer bytes than listed", "#ATTACH a : 10\r\n/END\r\n12345"},
        {"more bytes than listed", "#ATTACH a : 3\r\n/END\r\n12345"},
        {"bytes and no attachment", "/INFO\r\n/END\r\nxyz"},
        {"size not a number", "#ATTACH a : lots\r\n/END\r\n"},
        {"negative size", "#ATTACH a : -1\r\n/END\r\n"},
        {"no colon", "#ATTACH a 3\r\n/END\r\nabc"},
        {"sizes overflowing together", "#ATTACH a : 9223372036854775807\r\n#ATTACH b : 9223372036854775807\r\n/END\r\nx"},
        {"name reducing to nothing", "#ATTACH ../.. : 1\r\n/END\r\nx"},
        {"no /END", "/INFO\r\n"},
        {"garbage", "\x01\x02\x03"},
    };
    for (const Case &c : cases) {
        QString error;
        EXPECT_FALSE(decodeMessage(c.bytes, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
    }
}

TEST(MessageFile, BoundsOnLinesAndAttachments)
{
    QString error;
    EXPECT_FALSE(decodeMessage(QByteArray(kMaxLineLength + 1, 'a') + "\r\n/END\r\n", &error));
    EXPECT_FALSE(decodeMessage(QByteArray("/X\r\n").repeated(kMaxLines + kMaxAttachments + 2) + "/END\r\n", &error));
    EXPECT_FALSE(decodeMessage(QByteArray("#ATTACH a : 0\r\n").repeated(kMaxAttachments + 1) + "/END\r\n", &error));
    EXPECT_TRUE(decodeMessage(QByteArray("#ATTACH a : 0\r\n").repeated(kMaxAttachments) + "/END\r\n", &error));
}

TEST(MessageFile, AttachedNamesAreReducedToPlainFileNames)
{
    const struct {
        const char *sent;
        const char *kept;
    } cases[] = {
        {"../../etc/passwd", "passwd"},
        {"C:\\Windows\\win.ini", "win.ini"},
        {"D:Stoc.dbf", "Stoc.dbf"},
        {"  17  ", "17"},
        {"..", ""},
        {"dir/", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(attachmentFileName(QString::fromLatin1(c.sent)), QString::fromLatin1(c.kept)) << c.sent;
}

TEST(MessageFile, ReplyLinesSplitAtTheFirstBlank)
{
    EXPECT_EQ(splitReplyLine(QStringLiteral("  /msg_dlg   Salut  lume ")).command, QStringLiteral("/MSG_DLG"));
    EXPECT_EQ(splitReplyLine(QStringLiteral("  /msg_dlg   Salut  lume ")).value, QStringLiteral("Salut  lume"));
    EXPECT_EQ(splitReplyLine(QStringLiteral("/END")).value, QString());
    EXPECT_EQ(splitReplyLine(QStringLiteral("/MSG_DLG ") + QString(1500, u'x')).value.size(), kMaxValueLength);
}

TEST(MessageFile, WrongPasswordReplyKeepsNoAttachmentAndStopsReading)
{
    const Message reply{{QStringLiteral("/pass no"), QStringLiteral("/MSG_DLG ignored")},
                        {{QStringLiteral("Stoc.dbf"), QByteArrayLiteral("x")}}};
    const ReplyInfo info = interpretReply(reply);
    EXPECT_TRUE(info.wrongPassword);
    EXPECT_TRUE(info.attachments.isEmpty());
    EXPECT_TRUE(info.serverMessages.isEmpty());
}

TEST(MessageFile, ReplyFieldsAreRead)
{
    const Message reply{{QStringLiteral("/CODCONF NO"), QStringLiteral("/DATAIN 01.02.2003"),
                         QStringLiteral("/MSG_DLG Bine"), QStringLiteral("/DELETED 5"), QStringLiteral("fara blanc")},
                        {}};
    const ReplyInfo info = interpretReply(reply);
    EXPECT_FALSE(info.wrongPassword);
    EXPECT_TRUE(info.codeNotConfirmed);
    EXPECT_EQ(info.creationDate, QStringLiteral("01.02.2003"));
    EXPECT_EQ(info.serverMessages, QStringList{QStringLiteral("Bine")});
    EXPECT_EQ(info.deleted, QStringList{QStringLiteral("5")});
    // only exactly "NO" means not confirmed
    EXPECT_FALSE(interpretReply(Message{{QStringLiteral("/CODCONF no")}, {}}).codeNotConfirmed);
}

TEST(MessageFile, AddressFileRules)
{
    const struct {
        QByteArray text;
        const char *host;
    } cases[] = {
        {"backup.ro", "backup.ro"},
        {"  10.0.0.1 \r\n", "10.0.0.1"},
        {"abcde", "abcde"},                 // 5 + CR LF = 7: the shortest
        {"abcd", ""},                       // 4 characters: too short
        {"a-host-of-18-chars", "a-host-of-18-chars"},
        {"a-host-of-19-charss", ""},        // 19 + CR LF > 20
        {"h1\r\nh2", "h1"},                 // two short lines, 8 in all
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hostFromAddressFile(c.text), QString::fromLatin1(c.host)) << c.text.constData();
}

TEST(MessageFile, NoteIsCleanedCutTo120OrStars)
{
    EXPECT_EQ(noteForStoring(QString()), QStringLiteral("***"));
    EXPECT_EQ(noteForStoring(QStringLiteral("  \"  ")), QStringLiteral("***"));
    EXPECT_EQ(noteForStoring(QString(130, u'n')).size(), 120);
    EXPECT_EQ(noteForStoring(QStringLiteral(" luna  \"mai\" ")), QStringLiteral("luna mai"));
}

TEST(CopyList, TableRoundTripsThroughTheTableEngine)
{
    QTemporaryDir dir;
    const QDateTime when(vatrix::clock::today().addDays(-3), QTime(14, 5, 9));
    const QList<StoredCopy> copies{{7, when, QStringLiteral("Salvare la inchiderea programului.")},
                                   {12, when.addSecs(3600), QStringLiteral("tara: sat, ora")}};
    QString error;
    const QString path = dir.filePath(QStringLiteral("Stoc.dbf"));
    ASSERT_TRUE(writeCopyList(path, copies, &error)) << error.toStdString();
    const auto back = readCopyList(path, &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(*back, copies);
}

TEST(CopyList, DayNumberCountsFromThirtiethOfDecember1899)
{
    EXPECT_DOUBLE_EQ(dayNumber(QDateTime(QDate(1899, 12, 31), QTime(12, 0))), 1.5);
    const QDateTime t(vatrix::clock::today(), QTime(23, 59, 59));
    EXPECT_EQ(fromDayNumber(dayNumber(t)), t);
    EXPECT_FALSE(fromDayNumber(-1).isValid());
}
