#include "documents/xml_writer.h"

namespace vatrix {

XmlWriter::XmlWriter()
{
    out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
}

void XmlWriter::closeStartTag()
{
    if (!inStartTag_)
        return;
    out_ += inEmpty_ ? "/>" : ">";
    inStartTag_ = false;
    inEmpty_ = false;
}

void XmlWriter::newLine(size_t depth)
{
    out_ += '\n';
    out_.append(qsizetype(depth * 2), ' ');
}

void XmlWriter::startElement(QLatin1StringView name)
{
    closeStartTag();
    newLine(open_.size());
    out_ += '<';
    out_.append(name.data(), name.size());
    open_.push_back(name);
    inStartTag_ = true;
}

void XmlWriter::emptyElement(QLatin1StringView name)
{
    closeStartTag();
    newLine(open_.size());
    out_ += '<';
    out_.append(name.data(), name.size());
    inStartTag_ = true;
    inEmpty_ = true;
}

void XmlWriter::attribute(QLatin1StringView name, QStringView value)
{
    out_ += ' ';
    out_.append(name.data(), name.size());
    out_ += "=\"";
    const char16_t *p = value.utf16();
    const qsizetype n = value.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c < 0x80) {
            switch (c) {
            case u'<': out_ += "&lt;"; break;
            case u'>': out_ += "&gt;"; break;
            case u'&': out_ += "&amp;"; break;
            case u'"': out_ += "&quot;"; break;
            case u'\t': out_ += "&#9;"; break;
            case u'\n': out_ += "&#10;"; break;
            case u'\r': out_ += "&#13;"; break;
            default: out_ += char(c);
            }
        } else if (c < 0x800) {
            out_ += char(0xC0 | (c >> 6));
            out_ += char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            const char32_t u = QChar::surrogateToUcs4(c, p[++i]);
            out_ += char(0xF0 | (u >> 18));
            out_ += char(0x80 | ((u >> 12) & 0x3F));
            out_ += char(0x80 | ((u >> 6) & 0x3F));
            out_ += char(0x80 | (u & 0x3F));
        } else if (QChar::isSurrogate(c)) {
            out_ += "\xEF\xBF\xBD";  // what the UTF-8 encoder writes for half a pair
        } else {
            out_ += char(0xE0 | (c >> 12));
            out_ += char(0x80 | ((c >> 6) & 0x3F));
            out_ += char(0x80 | (c & 0x3F));
        }
    }
    out_ += '"';
}

void XmlWriter::endElement()
{
    if (inStartTag_ && inEmpty_)
        closeStartTag();
    if (open_.empty())
        return;
    const QLatin1StringView name = open_.back();
    open_.pop_back();
    if (inStartTag_) {
        // nothing inside: the start tag is the whole element
        out_ += "/>";
        inStartTag_ = false;
    } else {
        newLine(open_.size());
        out_ += "</";
        out_.append(name.data(), name.size());
        out_ += '>';
    }
}

void XmlWriter::endDocument()
{
    while (!open_.empty())
        endElement();
    closeStartTag();
    out_ += '\n';
}

}  // namespace vatrix
