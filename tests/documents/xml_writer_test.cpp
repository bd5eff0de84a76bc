// The XML writer against QXmlStreamWriter with automatic formatting: random documents of
// nested, empty and bare elements whose attributes hold markup, white space, letters beyond
// ASCII and characters outside the basic plane come out the same to the byte.

#include "documents/xml_writer.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QXmlStreamWriter>

#include <random>

using namespace vatrix;

namespace {

TEST(XmlWriter, WritesWhatTheStreamWriterWrites)
{
    static const char16_t pool[] = {u'a', u'Z', u'0', u' ', u'<', u'>', u'&', u'"', u'\'', u'\t', u'\n', u'\r', u'=',
                                    u'/', u'\u00E9', u'\u0219', u'\u021B', u'\u20AC', u'\u00A0', u'\uFFFD', u'\u0800', u'\u07FF'};
    static const char *const names[] = {"date", "cereri", "x", "persoaneM", "drepturi"};
    std::mt19937 random(27);
    for (int document = 0; document < 200; ++document) {
        QByteArray expected;
        QBuffer buffer(&expected);
        buffer.open(QIODevice::WriteOnly);
        QXmlStreamWriter stream(&buffer);
        stream.setAutoFormatting(true);
        stream.setAutoFormattingIndent(2);
        stream.writeStartDocument(QStringLiteral("1.0"));
        XmlWriter ours;
        int depth = 0;
        const int steps = 1 + int(random() % 40);
        for (int s = 0; s < steps; ++s) {
            const QLatin1StringView name(names[random() % 5]);
            const unsigned kind = depth == 0 ? 0 : random() % 4;
            if (kind == 0 || kind == 1) {
                if (kind == 0) {
                    stream.writeStartElement(name);
                    ours.startElement(name);
                    ++depth;
                } else {
                    stream.writeEmptyElement(name);
                    ours.emptyElement(name);
                }
                for (unsigned a = random() % 4; a > 0; --a) {
                    QString value;
                    for (unsigned c = random() % 12; c > 0; --c) {
                        if (random() % 10 == 0)
                            value += QString::fromUcs4(U"\U0001F600", 1);  // a pair of surrogates
                        else
                            value += QChar(pool[random() % std::size(pool)]);
                    }
                    const QLatin1StringView attribute(names[random() % 5]);
                    stream.writeAttribute(attribute, value);
                    ours.attribute(attribute, value);
                }
            } else if (kind == 2) {
                stream.writeEndElement();
                ours.endElement();
                --depth;
            }
        }
        stream.writeEndDocument();
        ours.endDocument();
        ASSERT_EQ(ours.bytes(), expected) << "document " << document;
    }
}

}  // namespace
