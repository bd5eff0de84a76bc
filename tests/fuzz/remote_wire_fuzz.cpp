// libFuzzer target for the remote-backup framing: the bytes are what a hostile server or client
// may send. They are cut into packets, each payload is read as an identity, an announcement and
// a string list, and the whole input is read as a request/reply message; a message that reads
// must read back the same after it is written again.

#include "backup/remote/message_file.h"
#include "backup/remote/wire_codec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vatrix::remote;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    FrameReader reader;
    // fed in two pieces, as a socket may deliver them
    reader.feed(bytes.left(bytes.size() / 2));
    reader.feed(bytes.mid(bytes.size() / 2));
    while (std::optional<Packet> p = reader.next()) {
        if (p->payload.size() > kMaxPayload)
            std::abort();
        (void)decodeIdentity(p->payload);
        (void)decodeAnnouncement(p->payload);
        (void)decodeStrings(p->payload, 4, 1024);
    }

    QString error;
    if (const std::optional<Message> m = decodeMessage(bytes, &error)) {
        for (const Attachment &a : m->attachments)
            if (a.name.isEmpty() || a.name.contains(u'/') || a.name.contains(u'\\') || a.name == QLatin1String(".."))
                std::abort();
        const std::optional<Message> again = decodeMessage(encodeMessage(*m), &error);
        if (!again || again->attachments.size() != m->attachments.size())
            std::abort();
        for (qsizetype i = 0; i < m->attachments.size(); ++i)
            if (again->attachments[i].bytes != m->attachments[i].bytes || again->attachments[i].name != m->attachments[i].name)
                std::abort();
        (void)interpretReply(*m);
    }
    return 0;
}
