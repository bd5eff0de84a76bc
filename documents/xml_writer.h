#pragma once
// XML of elements and attributes written straight into UTF-8 bytes, laid out to the byte as
// QXmlStreamWriter lays it out with automatic formatting (an indent of two): for documents of a
// hundred megabytes (a large month's export) that the stream writer makes several times slower.
// The caller takes the bytes written so far whenever it likes (to pass them to a file).

#include <QByteArray>
#include <QLatin1StringView>
#include <QStringView>

#include <vector>

namespace vatrix {

class XmlWriter {
public:
    /// Begins with the declaration <?xml version="1.0" encoding="UTF-8"?>.
    XmlWriter();
    void startElement(QLatin1StringView name);
    /// An element without content: the next call closes it with "/>".
    void emptyElement(QLatin1StringView name);
    /// An attribute of the element just begun; & < > " and the tab, line feed and carriage
    /// return are written as references.
    void attribute(QLatin1StringView name, QStringView value);
    void endElement();
    /// Closes every element still open and ends the last line.
    void endDocument();

    /// The bytes written since the last take.
    QByteArray &bytes() { return out_; }

private:
    void closeStartTag();
    void newLine(size_t depth);

    QByteArray out_;
    std::vector<QLatin1StringView> open_;
    bool inStartTag_ = false;  // the start tag of the last element begun is not closed yet
    bool inEmpty_ = false;     // and that element is an empty one
};

}  // namespace vatrix
