#include "core/dbf/dbf_format.h"

#include "core/dbf/codepages.h"
#include "core/dbf/os_file.h"
#include "core/platform/lock_wait.h"

#include <QFileInfo>

#include <QSet>
#include <QStringDecoder>
#include "core/text/clock.h"

namespace vatrix::dbf::detail {
namespace {

// Put together byte by byte, so neither the machine's byte order nor alignment matters: 61 00
// gives 0x0061, which is 97.
quint16 le16(const unsigned char *p) { return quint16(p[0] | (p[1] << 8)); }
quint32 le32(const unsigned char *p) { return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24); }

// The flavor decides the descriptor layout and whether NULL marks are looked for; an unlisted
// version byte yields nullopt, which readHeader refuses.
std::optional<Flavor> flavorOf(unsigned char version)
{
    switch (version) {
    case 0x03: case 0x83: case 0x8B: case 0xCB: case 0x43: case 0x63: case 0xE5:
        return Flavor::DBase;
    case 0x04: case 0x8C:
        return Flavor::DBase7;
    case 0x30: case 0x31: case 0x32: case 0xF5: case 0xFB:
        return Flavor::FoxPro;
    default:
        return std::nullopt;
    }
}

// Field names in a table whose language-driver byte names no code page: the engine's default is
// code page 1250, the one this office's programs write; a table whose names are UTF-8 (some
// newer writers do that) is read as UTF-8.
const CodePage &guessCodePage(const QList<QByteArray> &rawNames)
{
    // Names in plain ASCII read the same in both pages and prove nothing, so they fall to 1250.
    // UTF-8 is chosen only if at least one name has a high byte and all names are well formed.
    bool nonAscii = false;
    for (const QByteArray &n : rawNames) {
        for (char c : n)
            nonAscii |= (static_cast<unsigned char>(c) >= 0x80);
    }
    if (nonAscii) {
        bool allUtf8 = true;
        for (const QByteArray &n : rawNames) {
            // The decoder converts only when its result is turned into a QString, so the discarded
            // cast is what sets hasError(). Stateless makes a sequence cut off at the end of a
            // name count as an error instead of waiting for more bytes.
            auto toUtf16 = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            (void)QString(toUtf16(n));
            allUtf8 &= !toUtf16.hasError();
        }
        if (allUtf8)
            return utf8();
    }
    return cp1250();
}

// Ten characters at most, because the descriptor gives a name 11 bytes and the last stays zero.
bool validName(const QString &name)
{
    if (name.isEmpty() || name.size() > 10 || !(name[0].isLetter() && name[0].unicode() < 0x80))
        return false;
    for (QChar c : name) {
        if (c.unicode() >= 0x80 || !(c.isLetterOrNumber() || c == u'_'))
            return false;
    }
    return true;
}

}  // namespace

QString fileError(const QString &path, const QString &reason) { return QStringLiteral("%1: %2").arg(path, reason); }

// Each attempt asks for the lock without waiting; WaitForLock does the waiting. The file name
// without its folder is what the user sees as the resource, and error may be null.
bool waitForLock(OsFile &file, qint64 offset, qint64 length, OsFile::Lock kind, const QString &path, QString *error)
{
    const QString resource = QFileInfo(path).fileName();
    if (platform::WaitForLock([&] { return file.lock(offset, length, kind, false); }, resource))
        return true;
    if (error)
        *error = platform::LockTimeoutError(resource);
    return false;
}

qint64 storedRecordCount(const unsigned char *header) { return qint64(le32(header + 4)); }

// codePageIfUnknown counts only when the driver byte names no page; 0 leaves the choice to the
// guess from the names. The path serves only for the messages.
std::optional<Header> readHeader(OsFile &file, const QString &path, QString *error, bool checkSize, int codePageIfUnknown)
{
    auto fail = [&](const QString &reason) -> std::optional<Header> {
        if (error)
            *error = fileError(path, reason);
        return std::nullopt;
    };
    unsigned char head[32];
    // A negative result is a read error and a short one a file below 32 bytes, hence two messages.
    const qint64 got = file.readAt(0, head, 32);
    if (got < 0)
        return fail(QStringLiteral("nu poate fi citit (%1)").arg(file.lastError()));
    if (got < 32)
        return fail(QStringLiteral("fisier prea scurt pentru un antet dBase"));
    Header h;
    h.version = head[0];
    // Tested ahead of flavorOf, which would report this version as no dBase table at all.
    if (h.version == 0x02)
        return fail(QStringLiteral("tabelele dBase II nu sunt suportate"));
    const auto flavor = flavorOf(h.version);
    if (!flavor)
        return fail(QStringLiteral("nu este o tabela dBase cunoscuta (octetul de versiune 0x%1)")
                        .arg(h.version, 2, 16, QLatin1Char('0')));
    h.flavor = *flavor;
    if (head[15] != 0)
        return fail(QStringLiteral("tabela este criptata; tabelele criptate nu sunt suportate"));
    h.recordCount = storedRecordCount(head);
    h.headerLength = le16(head + 8);
    h.recordLength = le16(head + 10);
    h.languageDriver = head[29];

    const int descriptorSize = h.flavor == Flavor::DBase7 ? 48 : 32;
    const int firstDescriptor = h.flavor == Flavor::DBase7 ? 68 : 32;
    if (h.headerLength < firstDescriptor + 1)
        return fail(QStringLiteral("antet invalid: lungimea antetului %1 este prea mica").arg(h.headerLength));
    // The smallest record is the deletion mark and one byte of data.
    if (h.recordLength < 2)
        return fail(QStringLiteral("antet invalid: lungimea inregistrarii %1 este prea mica").arg(h.recordLength));

    QByteArray headerBytes(h.headerLength, Qt::Uninitialized);
    // Read again from the start, now that the full length is known, so the positions below count
    // from the start of the file.
    const qint64 headerGot = file.readAt(0, headerBytes.data(), h.headerLength);
    if (headerGot < h.headerLength)
        return fail(QStringLiteral("fisier trunchiat: antetul declara %1 octeti, fisierul are %2")
                        .arg(h.headerLength).arg(qMax<qint64>(headerGot, 0)));
    const auto *bytes = reinterpret_cast<const unsigned char *>(headerBytes.constData());

    QList<QByteArray> rawNames;
    int pos = firstDescriptor;
    // Byte 0 of a record is the deletion mark. Fields of widths 8 and 30 get offsets 1 and 9, and
    // offset ends at 39.
    int offset = 1;
    for (;;) {
        // The end of the header also ends the list, so a table without the closing byte can still
        // be read. This test must come first, as it keeps bytes[pos] inside the buffer.
        if (pos >= h.headerLength || bytes[pos] == 0x0D || bytes[pos] == 0x0A)
            break;
        if (pos + descriptorSize > h.headerLength)
            return fail(QStringLiteral("antet invalid: descrierile campurilor depasesc antetul"));
        const unsigned char *d = bytes + pos;
        const int nameLength = h.flavor == Flavor::DBase7 ? 32 : 11;
        QByteArray rawName(reinterpret_cast<const char *>(d), nameLength);
        // Bytes after the first zero are not part of the name.
        if (const qsizetype zero = rawName.indexOf('\0'); zero >= 0)
            rawName.truncate(zero);
        Field f;
        // In dBase 7 the name takes 32 bytes and type, width and decimals follow at 32, 33 and 34;
        // in the others they are at 11, 16 and 17.
        f.type = char(d[h.flavor == Flavor::DBase7 ? 32 : 11]);
        f.width = d[h.flavor == Flavor::DBase7 ? 33 : 16];
        f.decimals = d[h.flavor == Flavor::DBase7 ? 34 : 17];
        f.offset = offset;
        if (f.width == 0)
            return fail(QStringLiteral("antet invalid: campul %1 are lungimea 0").arg(h.fields.size() + 1));
        // System fields stay in the list, since they take up room in the record and move the
        // offsets of those after them.
        if (h.flavor == Flavor::FoxPro && (d[18] & 0x01))
            f.system = true;
        if (f.type == '0')
            f.system = true;
        offset += f.width;
        rawNames.append(rawName);
        h.fields.append(f);
        pos += descriptorSize;
        if (h.fields.size() > 4096)
            return fail(QStringLiteral("antet invalid: prea multe campuri"));
    }
    if (h.fields.isEmpty())
        return fail(QStringLiteral("antet invalid: tabela nu are campuri"));
    // offset already counts the deletion mark, so it compares directly with the record length. A
    // longer record is accepted.
    if (offset > h.recordLength)
        return fail(QStringLiteral("antet invalid: lungimea inregistrarii %1 nu cuprinde campurile (%2 octeti)")
                        .arg(h.recordLength).arg(offset));

    // Three sources in order: the driver byte, the caller's number, the guess. codePageDeclared is
    // true for the first alone.
    const CodePage *page = codePageForDriver(h.languageDriver);
    h.codePageDeclared = page != nullptr;
    if (!page && codePageIfUnknown != 0) {
        page = codePageNumbered(codePageIfUnknown);
        if (!page)
            return fail(QStringLiteral("pagina de cod %1 nu este cunoscuta").arg(codePageIfUnknown));
    }
    h.codePage = page ? page : &guessCodePage(rawNames);
    // Names wait until here because they need the page; rawNames and h.fields were filled together
    // and share their indexes.
    for (qsizetype i = 0; i < h.fields.size(); ++i)
        h.fields[i].name = h.codePage->decode(rawNames[i]).trimmed();

    // Visual FoxPro keeps NULL marks in the hidden _NullFlags field, one bit per nullable field
    // (and one per variable-length field, ahead of it).
    if (h.flavor == Flavor::FoxPro) {
        for (qsizetype i = 0; i < h.fields.size(); ++i) {
            if (h.fields[i].type == '0' && h.fields[i].name.compare(u"_NullFlags", Qt::CaseInsensitive) == 0)
                h.nullFlagsField = int(i);
        }
        if (h.nullFlagsField >= 0) {
            // Bits are dealt out in field order, the length bit before the null bit. A nullable C
            // field followed by a nullable V field gives null bit 0, then length bit 1 and null
            // bit 2.
            int bit = 0;
            pos = firstDescriptor;
            for (Field &f : h.fields) {
                const unsigned char flags = bytes[pos + 18];
                // Moved on before the system fields are skipped, or the flags of the later fields
                // would be read from the wrong descriptor.
                pos += descriptorSize;
                if (f.system)
                    continue;
                if (f.type == 'V' || f.type == 'Q')
                    f.varLengthBit = bit++;
                if (flags & 0x02)
                    f.nullBit = bit++;
            }
            // More bits than the field can hold, such as 9 in one byte, mean the marks do not fit
            // this layout; all of them are dropped and the table is read without NULLs.
            if (bit > h.fields[h.nullFlagsField].width * 8) {
                h.nullFlagsField = -1;
                for (Field &f : h.fields)
                    f.nullBit = f.varLengthBit = -1;
            }
        }
    }

    if (checkSize) {
        const qint64 size = file.size();
        if (size < 0)
            return fail(QStringLiteral("nu poate fi citit (%1)").arg(file.lastError()));
        // Whole records only: with a header of 97, records of 39 and a size of 488, 391 / 39 gives
        // 10, and the odd byte at the end is ignored. More records than declared also pass.
        const qint64 held = size < h.headerLength ? 0 : (size - h.headerLength) / h.recordLength;
        if (held < h.recordCount)
            return fail(QStringLiteral("fisier trunchiat: antetul declara %1 inregistrari, fisierul cuprinde %2")
                            .arg(h.recordCount).arg(held));
    }
    return h;
}

bool sizeFitsCount(const QString &path, qint64 size, const Header &header, qint64 count, QString *error)
{
    const qint64 expected = header.headerLength + count * header.recordLength;
    if (size >= expected && size <= expected + 1)
        return true;
    if (error) {
        if (size < expected)
            *error = fileError(path, QStringLiteral("fisier trunchiat: antetul declara %1 inregistrari, fisierul cuprinde %2")
                                         .arg(count)
                                         .arg(qMax<qint64>(size - header.headerLength, 0) / header.recordLength));
        else
            *error = fileError(path, QStringLiteral("tabela nu poate fi modificata: antetul declara %1 inregistrari, dar "
                                                    "fisierul are %2 octeti in plus")
                                         .arg(count)
                                         .arg(size - expected));
    }
    return false;
}

// Stops at the first broken rule; reason may be null.
bool checkWritableFields(const QList<FieldSpec> &fields, QString *reason)
{
    auto fail = [&](const QString &text) {
        if (reason)
            *reason = text;
        return false;
    };
    if (fields.isEmpty())
        return fail(QStringLiteral("tabela trebuie sa aiba cel putin un camp"));
    QSet<QString> seen;
    int recordLength = 1;
    for (const FieldSpec &f : fields) {
        if (!validName(f.name))
            return fail(QStringLiteral("nume de camp invalid: \"%1\"").arg(f.name));
        // Compared in upper case because buildHeader writes the names that way, so "Nume" and
        // "NUME" would collide.
        if (seen.contains(f.name.toUpper()))
            return fail(QStringLiteral("campul %1 apare de doua ori").arg(f.name));
        seen.insert(f.name.toUpper());
        bool ok = false;
        switch (f.type) {
        case 'C': ok = f.width >= 1 && f.width <= 254 && f.decimals == 0; break;
        case 'N': case 'F':
            // Decimals need room for the point and one digit before it: width 10 with 2 decimals
            // passes, width 3 with 2 does not.
            ok = f.width >= 1 && f.width <= 20 && f.decimals >= 0 && f.decimals <= 15
                && (f.decimals == 0 || f.decimals <= f.width - 2);
            break;
        case 'D': ok = f.width == 8 && f.decimals == 0; break;
        case 'L': ok = f.width == 1 && f.decimals == 0; break;
        default: break;
        }
        if (!ok)
            return fail(QStringLiteral("campul %1: tip sau lungime invalida (%2 %3,%4)")
                            .arg(f.name, QString(QChar(f.type))).arg(f.width).arg(f.decimals));
        recordLength += f.width;
    }
    // The header keeps the record length in two bytes.
    if (recordLength > 65535)
        return fail(QStringLiteral("inregistrarea ar depasi 65535 octeti"));
    return true;
}

// Touches bytes 1 to 7 and nothing else. The year is stored as its distance from 1900, held within
// one byte: 2024 becomes 124.
void stampHeader(unsigned char *header, qint64 recordCount, QDate date)
{
    header[1] = static_cast<unsigned char>(qBound(0, date.year() - 1900, 255));
    header[2] = static_cast<unsigned char>(date.month());
    header[3] = static_cast<unsigned char>(date.day());
    const quint32 n = quint32(recordCount);
    header[4] = n & 0xFF;
    header[5] = (n >> 8) & 0xFF;
    header[6] = (n >> 16) & 0xFF;
    header[7] = (n >> 24) & 0xFF;
}

QByteArray buildHeader(const QList<FieldSpec> &fields, qint64 recordCount, unsigned char languageDriver)
{
    const int headerLength = 32 + 32 * int(fields.size()) + 1;
    int recordLength = 1;
    for (const FieldSpec &f : fields)
        recordLength += f.width;
    QByteArray out(headerLength, '\0');
    auto *h = reinterpret_cast<unsigned char *>(out.data());
    h[0] = kOurVersion;
    stampHeader(h, recordCount, vatrix::clock::today());
    h[8] = headerLength & 0xFF;
    h[9] = (headerLength >> 8) & 0xFF;
    h[10] = recordLength & 0xFF;
    h[11] = (recordLength >> 8) & 0xFF;
    h[29] = languageDriver;
    unsigned char *d = h + 32;
    for (const FieldSpec &f : fields) {
        const QByteArray name = f.name.toUpper().toLatin1();
        memcpy(d, name.constData(), size_t(qMin<qsizetype>(name.size(), 10)));
        d[11] = static_cast<unsigned char>(f.type);
        d[16] = static_cast<unsigned char>(f.width);
        d[17] = static_cast<unsigned char>(f.decimals);
        d += 32;
    }
    *d = 0x0D;
    return out;
}

}  // namespace vatrix::dbf::detail
