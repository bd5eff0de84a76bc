#include "documents/rtf/rtf_replace.h"

#include "core/text/codepage.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QList>
#include <QUrl>

using vatrix::text::fromCp1250;
using vatrix::text::toCp1250;

namespace {

constexpr QByteArrayView kPard("\\pard");
constexpr QByteArrayView kLineEnd("\r\n");
// "\pard" first: a body that ends in a table leaves the table paragraph state open, and a page
// break inside it is lost by word processors (LibreOffice drops it and runs the records together).
constexpr QByteArrayView kPageBreak("\\pard\\par \\page");

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Where the header ends: the first "\pard" at the document's top level. A "\pard" inside a group
// (a page header or footer "{\header \pard ...}") belongs to the header, "\pardeftab" is another
// word and "\\pard" is text. Scans `line` from `depth` and returns the position of that "\pard",
// or -1 with `depth` carried to the end of the line; `closed` tells that the document ended first.
qsizetype findTopLevelPard(QByteArrayView line, int &depth, bool &closed)
{
    closed = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\\') {
            const qsizetype after = i + kPard.size();
            if (depth == 1 && line.sliced(i).startsWith(kPard)
                && (after >= line.size() || !isAsciiLetter(line[after])))
                return i;
            ++i;  // the escaped character, whatever it is
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth <= 0) {
            depth = 0;
            closed = true;
            return -1;
        }
    }
    return -1;
}

// Follows the group nesting through `text`, starting from `depth`. Escaped braces ("\{", "\}")
// are text, not groups. Returns the index of the brace that brings the depth to 0 (the document's
// closing brace), or -1 when the text does not close the document.
qsizetype trackDepth(QByteArrayView text, int &depth)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            ++i;  // the escaped character, whatever it is
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth <= 0) {
                depth = 0;
                return i;
            }
        }
    }
    return -1;
}

// True when the character at `pos` follows an odd run of backslashes (an RTF escape).
bool escapedAt(const QString &line, qsizetype pos)
{
    qsizetype slashes = 0;
    while (pos - slashes > 0 && line[pos - slashes - 1] == u'\\')
        ++slashes;
    return slashes % 2 == 1;
}

// Unescaped "{" minus unescaped "}" of a line.
int braceBalance(QByteArrayView text)
{
    int balance = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '{')
            ++balance;
        else if (text[i] == '}')
            --balance;
    }
    return balance;
}

// Trims blanks and control characters at both ends, as the templates' line ends may carry them.
QByteArrayView trimControl(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ')
        --end;
    return text.sliced(begin, end - begin);
}

}  // namespace

// Reads a template line by line (CR LF, LF or a lone CR end a line), never past kMaxTemplateSize.
class TRTFReplace::TemplateReader
{
public:
    bool open(const QString &path)
    {
        auto file = std::make_unique<QFile>(path);
        if (!file->open(QIODevice::ReadOnly))
            return false;
        m_device = std::move(file);
        return true;
    }
    bool open(const QByteArray &bytes)
    {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(bytes);
        buffer->open(QIODevice::ReadOnly);
        m_device = std::move(buffer);
        return true;
    }

    /// Next line without its end; false at the end of the template or on an error (see failed()).
    bool next(QByteArray &line)
    {
        if (!m_pending.isEmpty()) {
            line = m_pending.takeFirst();
            return true;
        }
        if (m_failed || m_device->atEnd())
            return false;
        QByteArray raw = m_device->readLine();
        if (raw.isEmpty()) {
            m_failed = !m_device->atEnd();
            return false;
        }
        m_read += raw.size();
        if (m_read > kMaxTemplateSize) {
            m_failed = true;
            return false;
        }
        if (raw.endsWith('\n'))
            raw.chop(1);
        if (raw.endsWith('\r'))
            raw.chop(1);
        if (raw.contains('\r')) {
            m_pending = raw.split('\r');
            line = m_pending.takeFirst();
        } else {
            line = std::move(raw);
        }
        return true;
    }

    bool failed() const { return m_failed; }

private:
    std::unique_ptr<QIODevice> m_device;
    QList<QByteArray> m_pending;
    qint64 m_read = 0;
    bool m_failed = false;
};

TRTFReplace::TRTFReplace() = default;

TRTFReplace::~TRTFReplace()
{
    abandonDocument();
}

bool TRTFReplace::fail(const QString &message)
{
    m_error = message;
    return false;
}

void TRTFReplace::abandonDocument()
{
    if (m_out) {
        m_out->cancel();
        m_out.reset();  // the temporary file is gone; RTFDest stays as it was
    }
    m_cleanedTemplate.clear();
    m_useCleaned = false;
}

bool TRTFReplace::PickDest(const QString &folder, const QString &prefix, const QString &extension)
{
    m_error.clear();
    const QDir dir(folder);
    for (int n = 0; n < 100; ++n) {
        const QString path = dir.filePath(prefix + QString::number(n) + extension);
        const QFileInfo info(path);
        if ((!info.exists() && !info.isSymLink()) || (!info.isDir() && QFile::remove(path))) {
            m_dest = path;
            return true;
        }
    }
    m_dest.clear();
    return fail(QStringLiteral("Nu gasesc un nume liber pentru %1 in %2!").arg(prefix + extension, folder));
}

bool TRTFReplace::openTemplate(TemplateReader &reader)
{
    if (m_useCleaned ? reader.open(m_cleanedTemplate) : reader.open(m_source))
        return true;
    return fail(QStringLiteral("Nu pot citi modelul %1!").arg(m_source));
}

bool TRTFReplace::StartDoc(bool cleanTemplate)
{
    abandonDocument();
    m_error.clear();

    if (m_source.isEmpty())
        return fail(QStringLiteral("Nu este ales modelul documentului!"));
    const QFileInfo source(m_source);
    if (!source.isFile())
        return fail(QStringLiteral("Nu exista modelul %1!").arg(m_source));
    if (source.size() == 0)
        return fail(QStringLiteral("Modelul %1 este gol!").arg(m_source));
    if (source.size() > kMaxTemplateSize)
        return fail(QStringLiteral("Modelul %1 este prea mare!").arg(m_source));
    if (m_dest.isEmpty())
        return fail(QStringLiteral("Nu este ales fisierul documentului!"));
    const QFileInfo dest(m_dest);
    if (dest.isDir())
        return fail(QStringLiteral("Nu pot scrie fisierul %1!").arg(m_dest));
    // Writing a document over its own template would destroy the office's template.
    if (dest.exists() && dest.canonicalFilePath() == source.canonicalFilePath())
        return fail(QStringLiteral("Documentul %1 nu poate inlocui propriul model!").arg(m_dest));

    if (cleanTemplate) {
        QFile file(m_source);
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("Nu pot citi modelul %1!").arg(m_source));
        const QByteArray whole = file.read(kMaxTemplateSize + 1);
        if (whole.size() > kMaxTemplateSize)
            return fail(QStringLiteral("Modelul %1 este prea mare!").arg(m_source));
        m_cleanedTemplate = CleanTemplate(whole);
        m_useCleaned = true;
    }

    TemplateReader reader;
    if (!openTemplate(reader)) {
        abandonDocument();
        return false;
    }
    m_out = std::make_unique<vatrix::AtomicFile>(m_dest);
    if (!m_out->open()) {
        const QString reason = m_out->errorString();
        abandonDocument();
        return fail(reason);
    }

    // The header: every line before the first top-level paragraph, then what precedes its "\pard".
    int depth = 0;
    bool first = true;
    QByteArray line;
    while (reader.next(line)) {
        if (first && !trimControl(line).isEmpty()) {
            if (!trimControl(line).startsWith("{\\rtf")) {
                abandonDocument();
                return fail(QStringLiteral("Modelul %1 nu este un document RTF!").arg(m_source));
            }
            first = false;
        }
        bool closed = false;
        const qsizetype pard = findTopLevelPard(line, depth, closed);
        if (closed)
            break;  // the document ended before its first paragraph
        if (pard < 0) {
            if (!writeLine(line)) {
                abandonDocument();
                return false;
            }
            continue;
        }
        const QByteArrayView rest = trimControl(QByteArrayView(line).first(pard));
        if (!rest.isEmpty() && !writeLine(rest)) {
            abandonDocument();
            return false;
        }
        ClearPairs();
        return true;
    }
    const bool readFailed = reader.failed();
    abandonDocument();
    if (readFailed)
        return fail(QStringLiteral("Nu pot citi modelul %1!").arg(m_source));
    if (first)
        return fail(QStringLiteral("Modelul %1 este gol!").arg(m_source));
    return fail(QStringLiteral("Modelul %1 nu are niciun paragraf (\\pard)!").arg(m_source));
}

void TRTFReplace::AddPair(const QString &name, const QString &value)
{
    m_names.append(name);
    m_values.append(value);
    m_upperNames.append(name.toUpper());
}

void TRTFReplace::ClearPairs()
{
    m_names.clear();
    m_values.clear();
    m_upperNames.clear();
    m_repeat = -1;
}

bool TRTFReplace::requireDocument()
{
    if (m_out)
        return true;
    return fail(QStringLiteral("Documentul %1 nu a fost inceput!").arg(m_dest));
}

bool TRTFReplace::writeLine(QByteArrayView line)
{
    if (!m_out)
        return requireDocument();
    if (!m_out->write(line) || !m_out->write(kLineEnd)) {
        const QString reason = m_out->errorString();
        m_out->cancel();  // EndDoc must not put a torn document in place
        return fail(reason);
    }
    return true;
}

bool TRTFReplace::writeReplaced(QByteArrayView line)
{
    if (line.isEmpty())
        return true;
    // A line is written once per value of its repeated name. Only a line whose braces balance can
    // be repeated: copies of "{\b [M]" would each open a group that the template closes once.
    // No repetition can need more passes than there are pairs, so a template that would keep one
    // going is cut off there.
    qsizetype passes = braceBalance(line) == 0 ? m_names.size() + 1 : 1;
    do {
        if (!writeLine(ReplaceLine(line)))
            return false;
    } while (m_repeat != -1 && --passes > 0);
    m_repeat = -1;
    return true;
}

// Copies the body from the first paragraph. It ends at the document's closing brace (not copied);
// with `stopAtMarker`, the placeholders are replaced only up to the line holding the marker, and
// the rest of the body goes out unchanged.
bool TRTFReplace::writeBody(const QByteArray &marker, bool stopAtMarker)
{
    TemplateReader reader;
    if (!openTemplate(reader))
        return false;

    QByteArray line;
    int depth = 0;
    bool found = false;
    bool closed = false;
    while (!found && !closed && reader.next(line)) {
        const qsizetype pard = findTopLevelPard(line, depth, closed);
        if (pard >= 0) {
            line.remove(0, pard);
            found = true;
        }
    }
    if (!found)
        return fail(QStringLiteral("Modelul %1 nu are niciun paragraf (\\pard)!").arg(m_source));
    depth = 1;  // the body starts at the document's top level

    bool replacing = true;
    while (true) {
        if (replacing && stopAtMarker && line.contains(marker)) {
            line.remove(line.indexOf(marker), marker.size());
            replacing = false;
        }
        // The closing brace is EndDoc's to write, after the marker as before it.
        const qsizetype close = trackDepth(line, depth);
        if (close >= 0) {
            const QByteArrayView last = trimControl(QByteArrayView(line).first(close));
            if (!(replacing ? writeReplaced(last) : last.isEmpty() || writeLine(last)))
                return false;
            break;
        }
        if (!(replacing ? writeReplaced(line) : writeLine(line)))
            return false;
        if (!reader.next(line)) {
            // A template cut short: close the groups it left open so that each body stays whole.
            for (int i = 1; i < depth; ++i) {
                if (!writeLine("}"))
                    return false;
            }
            break;
        }
    }
    if (reader.failed())
        return fail(QStringLiteral("Nu pot citi modelul %1!").arg(m_source));
    return true;
}

bool TRTFReplace::bodyFailed()
{
    // A document with a missing or torn body must not be put in place by EndDoc.
    if (m_out)
        m_out->cancel();
    return false;
}

bool TRTFReplace::AddBody(int copies)
{
    bool ok = requireDocument();
    for (int i = 0; ok && i < copies; ++i) {
        if (i > 0)
            ok = writeLine(kPageBreak);
        m_repeat = -1;
        ok = ok && writeBody(QByteArray(), false);
    }
    ClearPairs();
    return ok || bodyFailed();
}

bool TRTFReplace::AddBodyUntil(const QByteArray &marker)
{
    const bool ok = requireDocument() && writeBody(marker, !marker.isEmpty());
    ClearPairs();
    return ok || bodyFailed();
}

bool TRTFReplace::AddPageBreak()
{
    return requireDocument() && writeLine(kPageBreak);
}

bool TRTFReplace::EndDoc()
{
    ClearPairs();
    if (!requireDocument())
        return false;
    const QString earlier = m_error;  // errors are cleared by StartDoc: this one hit this document
    const bool committed = writeLine("}") && m_out->commit();
    const QString reason = m_out->errorString();
    abandonDocument();
    if (committed)
        return true;
    if (!earlier.isEmpty())
        return fail(earlier);  // the first reason names the real fault
    return fail(reason);
}

QByteArray TRTFReplace::EscapeValue(QStringView value)
{
    static constexpr char kHex[] = "0123456789abcdef";
    const QByteArray bytes = toCp1250(value);
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 2);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '{') {
            out += '(';
        } else if (c == '}') {
            out += ')';
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c == '[') {
            out += "\\'5b";  // a value never forms a placeholder that a later pair would replace
        } else if (c == '\t') {
            out += "\\tab ";
        } else if (c == '\n') {
            out += "\\line ";
        } else if (b < 0x20) {
            out += ' ';
        } else if (b >= 0x80) {
            out += "\\'";
            out += kHex[b >> 4];
            out += kHex[b & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray TRTFReplace::ReplaceLine(QByteArrayView lineBytes)
{
    // The line is decoded one byte to one character, so positions and the round trip are exact.
    QString line = fromCp1250(lineBytes);
    const qsizetype count = m_names.size();
    bool matched = false;
    // The repetition is steered by the first repeated name met on this line; a second repeated
    // name on the same line goes in step with it (its k-th value on the k-th copy, the empty value
    // once its own run is used up) without moving the repeat index, which would otherwise swing
    // between the two and repeat the line without end. So a table row on one line repeats whole.
    QString steeringName;
    const int entryRepeat = m_repeat;
    qsizetype entryStep = 0;  // which copy of the line this is: the steering value's place in its run
    if (entryRepeat > 0 && entryRepeat < count)
        while (entryStep < entryRepeat && m_names[entryRepeat - entryStep - 1] == m_names[entryRepeat])
            ++entryStep;
    // Last guard for names that are not bracketed (values cannot form bracketed ones): no line
    // takes more replacements than this.
    qsizetype budget = (count + 1) * (lineBytes.size() + 1);

    // A quick look for each name before the slow case-insensitive search: a bracketed name is
    // either one of the line's bracketed words or nowhere, since a value cannot form one.
    QStringList bracketed;
    for (qsizetype open = line.indexOf(u'['); open >= 0; open = line.indexOf(u'[', open + 1)) {
        const qsizetype close = line.indexOf(u']', open);
        if (close < 0)
            break;
        bracketed << line.mid(open, close - open + 1).toUpper();
    }
    for (qsizetype n = 0; n < count; ++n) {
        if (m_names[n].isEmpty())
            continue;
        const QString &upperName = m_upperNames[n];
        if (upperName.startsWith(u'[') && upperName.indexOf(u']') == upperName.size() - 1
            && upperName.lastIndexOf(u'[') == 0 && !bracketed.contains(upperName))
            continue;
        const qsizetype first = n;
        qsizetype ownRun = 1;
        while (first + ownRun < count && m_names[first + ownRun] == m_names[first])
            ++ownRun;
        const bool inStep = entryRepeat >= 0 && entryRepeat < count && ownRun > 1
                         && m_names[entryRepeat] != m_names[first];
        qsizetype p = line.indexOf(m_names[n], 0, Qt::CaseInsensitive);
        while (p >= 0 && budget-- > 0) {
            if (escapedAt(line, p)) {
                // "\[NAME]" is an escaped character followed by text; a value there would be read
                // with its first character escaped, and could swallow a brace of the template.
                p = line.indexOf(m_names[n], p + 1, Qt::CaseInsensitive);
                continue;
            }
            matched = true;
            bool usedUp = false;
            if (inStep) {
                usedUp = entryStep >= ownRun;
                n = usedUp ? first + ownRun - 1 : first + entryStep;
            } else if (m_repeat >= 0 && m_repeat < count && m_names[m_repeat] == m_names[n]) {
                n = m_repeat;
            }
            const QString &name = m_names[n];
            const QString written = line.mid(p, name.size());
            const bool capitals = written.size() > 4 && written == written.toUpper();
            const QString value = usedUp ? QString() : m_values[n];
            const QString inserted = value.isEmpty()
                ? QString::fromLatin1(kEmptyValue)
                : QString::fromLatin1(EscapeValue(capitals ? value.toUpper() : value));
            line.replace(p, name.size(), inserted);
            // Search on after the value, so that a value holding its own placeholder ends.
            p = line.indexOf(name, p + inserted.size(), Qt::CaseInsensitive);

            qsizetype run = 1;
            while (n + run < count && m_names[n + run] == name)
                ++run;
            if (run > 1 || m_repeat >= 0) {
                int next = m_repeat;
                if (run == 1 && m_repeat >= 0 && m_repeat < count && m_names[m_repeat] == name)
                    next = -1;
                if (run > 1) {
                    next = int(n + 1);
                    n = n + run - 1;
                }
                if (next != m_repeat && (steeringName.isNull() || steeringName == name)) {
                    steeringName = name;
                    m_repeat = next;
                }
            }
        }
    }
    if (!matched)
        m_repeat = -1;
    return toCp1250(line);
}

QByteArray TRTFReplace::CleanTemplate(const QByteArray &rtf)
{
    static const QByteArray kEscape("\\'aa");
    QByteArray result;
    result.reserve(rtf.size());
    qsizetype rest = 0;       // start of what is left to copy
    qsizetype scanned = -1;   // last position found by the forward scan (reused: the scan is linear)
    bool scanEnded = false;   // the scan reached the end of the text without finding one
    qsizetype at;
    while ((at = rtf.indexOf(kEscape, rest)) >= 0) {
        result.append(rtf.constData() + rest, at - rest);
        const qsizetype from = at + kEscape.size();
        // First blank or line feed from `from` on that is not followed by CR, "\", "{" or "}".
        if (!scanEnded && scanned < from) {
            scanned = -1;
            for (qsizetype q = from; q + 1 < rtf.size(); ++q) {
                const char c = rtf[q];
                const char after = rtf[q + 1];
                if ((c == '\n' || c == ' ') && after != '\r' && after != '\\' && after != '{' && after != '}') {
                    scanned = q;
                    break;
                }
            }
            scanEnded = scanned < 0;
        }
        // Never drop a brace: that would unbalance the template's groups.
        if (!scanEnded && rtf[scanned + 1] == '['
            && !QByteArrayView(rtf).sliced(from, scanned - from).contains('{')
            && !QByteArrayView(rtf).sliced(from, scanned - from).contains('}')) {
            rest = scanned + 1;
        } else {
            result += kEscape;
            rest = from;
        }
    }
    result.append(rtf.constData() + rest, rtf.size() - rest);
    return result;
}

bool TRTFReplace::OpenResult()
{
    m_error.clear();
    const QFileInfo info(m_dest);
    if (m_dest.isEmpty() || info.fileName() == m_dest || !info.isFile())
        return fail(QStringLiteral("Nu exista documentul %1!").arg(m_dest));
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return fail(QStringLiteral("Nu pot deschide documentul %1!").arg(m_dest));
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath())))
        return fail(QStringLiteral("Nu pot deschide documentul %1!").arg(m_dest));
    return true;
}
