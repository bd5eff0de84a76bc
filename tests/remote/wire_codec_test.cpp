// The framing of the remote-backup exchange: packets cut from arbitrary pieces, the strings and
// the identity of the connection, and the bounds that keep a hostile peer from making either
// side keep what it should not.

#include "backup/remote/wire_codec.h"

#include <gtest/gtest.h>

#include <QtEndian>

using namespace vatrix::remote;

namespace {

QByteArray header(quint32 length, quint32 type)
{
    QByteArray out(8, '\0');
    qToLittleEndian(length, out.data());
    qToLittleEndian(type, out.data() + 4);
    return out;
}

}  // namespace

TEST(WireCodec, PacketIsLengthTypePayloadLittleEndian)
{
    const QByteArray packet = encodePacket(StreamBlock, QByteArrayLiteral("abc"));
    EXPECT_EQ(packet, header(11, 19) + "abc");
}

TEST(WireCodec, PacketsAreCutFromPiecesOfAnySize)
{
    const QByteArray stream = encodePacket(Ping) + encodePacket(StreamBlock, QByteArray(70000 - 4465, 'x'))
                              + encodePacket(MoreRequest);
    FrameReader reader;
    QList<Packet> packets;
    for (qsizetype i = 0; i < stream.size(); i += 7) {
        reader.feed(stream.mid(i, 7));
        while (auto p = reader.next())
            packets.append(*p);
    }
    ASSERT_FALSE(reader.failed());
    ASSERT_EQ(packets.size(), 3);
    EXPECT_EQ(packets[0].type, Ping);
    EXPECT_EQ(packets[1].payload.size(), 70000 - 4465);
    EXPECT_EQ(packets[2].type, MoreRequest);
    EXPECT_EQ(reader.pending(), 0);
}

TEST(WireCodec, HostileHeadersStopTheReaderForGood)
{
    struct Case {
        const char *what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"length below the header", header(7, Ping)},
        {"payload above one block", header(8 + kMaxPayload + 1, StreamBlock)},
        {"length near 4 GiB", header(0xFFFFFFFFu, StreamBlock)},
        {"unknown type", header(8, 99)},
        {"negative type", header(8, 0x80000000u)},
    };
    for (const Case &c : cases) {
        FrameReader reader;
        reader.feed(c.bytes + encodePacket(Ping));
        EXPECT_FALSE(reader.next().has_value()) << c.what;
        EXPECT_TRUE(reader.failed()) << c.what;
        reader.feed(encodePacket(Ping));
        EXPECT_FALSE(reader.next().has_value()) << c.what << ": nothing is read after a bad header";
    }
}

TEST(WireCodec, TruncatedPacketWaitsAndDoesNotFail)
{
    FrameReader reader;
    const QByteArray packet = encodePacket(StreamBlock, QByteArray(100, 'y'));
    reader.feed(packet.left(50));
    EXPECT_FALSE(reader.next().has_value());
    EXPECT_FALSE(reader.failed());
    reader.feed(packet.mid(50));
    ASSERT_TRUE(reader.next().has_value());
}

TEST(WireCodec, ShortAndLongStringsRoundTrip)
{
    const QString shortText = QStringLiteral("094ana@primarie.ro");
    const QString longText(300, u'z');
    const QByteArray bytes = encodeString(shortText) + encodeString(longText);
    EXPECT_EQ(bytes[0], char(6));
    EXPECT_EQ(quint8(bytes[1]), shortText.size());
    EXPECT_EQ(bytes[2 + shortText.size()], char(12));
    const auto strings = decodeStrings(bytes, 2, 1024);
    ASSERT_TRUE(strings);
    EXPECT_EQ(*strings, (QStringList{shortText, longText}));
}

TEST(WireCodec, MalformedStringsAreRefused)
{
    QByteArray longHeader(1, char(12));
    longHeader += QByteArray(4, '\0');
    qToLittleEndian<quint32>(0x7FFFFFFF, longHeader.data() + 1);
    const QByteArray cases[] = {
        QByteArray("\x06\x05" "abc", 5),   // shorter than its length
        QByteArray("\x07\x01" "a", 3),     // unknown kind
        QByteArray("\x06", 1),             // length missing
        longHeader + "abc",                // 2 GiB announced
        QByteArray("\x0c\x01\x00", 3),     // long length cut short
    };
    for (const QByteArray &c : cases)
        EXPECT_FALSE(decodeStrings(c, 4, 1024).has_value()) << c.toHex().constData();
    // more strings than asked for
    EXPECT_FALSE(decodeStrings(encodeString(QStringLiteral("a")).repeated(3), 2, 1024).has_value());
}

TEST(WireCodec, IdentityPadsThePasswordToFortyAndTheRoomTo140)
{
    const auto identity = buildIdentity(QStringLiteral("ana@primarie.ro"), QStringLiteral("secret"),
                                        QStringLiteral("Comuna  \"Vatra\""), QStringLiteral("Suceava"));
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->userName, QStringLiteral("094ana@primarie.ro"));
    EXPECT_EQ(identity->room.size(), kRoomWidth);
    EXPECT_EQ(identity->room.left(40), QStringLiteral("secret").leftJustified(40, u' '));
    // the office part starts at character 41, cleaned: quotes to blanks, runs of blanks to one
    EXPECT_EQ(identity->room.mid(40).trimmed(), QStringLiteral("Comuna Vatra /Suceava"));

    const auto read = decodeIdentity(encodeIdentity(*identity));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->email, QStringLiteral("ana@primarie.ro"));
    EXPECT_EQ(read->password, QStringLiteral("secret"));
    EXPECT_EQ(read->office, QStringLiteral("Comuna Vatra /Suceava"));
}

TEST(WireCodec, PasswordLongerThanItsPlaceIsRefusedNotCut)
{
    EXPECT_TRUE(buildIdentity(QStringLiteral("a@b.ro"), QString(40, u'p'), {}, {}));
    EXPECT_FALSE(buildIdentity(QStringLiteral("a@b.ro"), QString(41, u'p'), {}, {}));
}

TEST(WireCodec, IdentityWithoutProductNumberOrShortRoomIsRefused)
{
    EXPECT_FALSE(decodeIdentity(encodeString(QStringLiteral("095a@b.ro")) + encodeString(QString(140, u' '))));
    EXPECT_FALSE(decodeIdentity(encodeString(QStringLiteral("094a@b.ro")) + encodeString(QString(39, u' '))));
    EXPECT_FALSE(decodeIdentity(encodeString(QStringLiteral("094a@b.ro"))));
}

TEST(WireCodec, AnnouncementRoundTripsAndRefusesGarbage)
{
    const auto a = decodeAnnouncement(encodeAnnouncement(123456, QLatin1String(kRequestDescription)));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->size, 123456u);
    EXPECT_EQ(a->description, QStringLiteral("\"trimit\""));
    EXPECT_EQ(a->description.size(), 8);
    EXPECT_FALSE(decodeAnnouncement(QByteArray(3, '\0')));
    EXPECT_FALSE(decodeAnnouncement(QByteArray(4, '\0') + "\x06\x09" "short"));
}

TEST(WireCodec, StreamGoesInBlocksOf65535)
{
    const QByteArray data(3 * kBlockSize + 10, 'q');
    StreamSender sender(data);
    StreamReceiver receiver;
    ASSERT_TRUE(receiver.begin(sender.size(), 10 * kBlockSize));
    QList<int> sizes;
    FrameReader reader;
    while (!sender.done()) {
        reader.feed(sender.nextBlock());
        const auto p = reader.next();
        ASSERT_TRUE(p);
        sizes.append(int(p->payload.size()));
        ASSERT_TRUE(receiver.append(p->payload));
    }
    EXPECT_EQ(sizes, (QList<int>{kBlockSize, kBlockSize, kBlockSize, 10}));
    ASSERT_TRUE(receiver.complete());
    EXPECT_EQ(receiver.take(), data);
}

TEST(WireCodec, ReceiverRefusesOversizedAnnouncementsAndExtraBytes)
{
    StreamReceiver receiver;
    EXPECT_FALSE(receiver.begin(1001, 1000));
    EXPECT_FALSE(receiver.active());
    ASSERT_TRUE(receiver.begin(10, 1000));
    EXPECT_TRUE(receiver.append(QByteArray(6, 'a')));
    EXPECT_FALSE(receiver.append(QByteArray(5, 'a')));  // one byte beyond what was announced
    EXPECT_FALSE(receiver.complete());
    EXPECT_TRUE(receiver.append(QByteArray(4, 'a')));
    EXPECT_TRUE(receiver.complete());
}
