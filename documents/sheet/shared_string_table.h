#pragma once
// The shared string table (SST) of a BIFF8 workbook: read from SST + CONTINUE records, and
// rebuilt at save from the strings the cells use, with its EXTSST index.

#include "documents/sheet/biff_stream.h"

#include <QHash>

namespace vatrix::sheet {

class SharedStringTable {
public:
    struct Entry {
        QString text;
        QByteArray runs;  // rich-text formatting runs, 4 bytes each, as in the file
        bool operator==(const Entry &o) const { return text == o.text && runs == o.runs; }
    };

    /// Parses the SST record at `index` of `records` and its CONTINUE records.
    bool read(const QList<Record> &records, qsizetype index, QString *error);
    int size() const { return int(m_entries.size()); }
    const Entry &at(int i) const { return m_entries[i]; }

    /// Makes room for `count` more strings.
    void reserve(qsizetype count);
    /// Adds one use of a string; returns its index (equal strings share one entry).
    quint32 add(const QString &text, const QByteArray &runs = QByteArray());
    /// The SST and CONTINUE records followed by EXTSST, for a table that starts at `streamOffset`.
    QByteArray write(qsizetype streamOffset) const;
    /// The same records appended to the workbook stream being written.
    void appendTo(QByteArray &stream) const;

private:
    /// Appends the records to `out`, whose first byte lies at `outOffset` in the stream.
    void writeInto(QByteArray &out, qsizetype outOffset) const;

    QList<Entry> m_entries;
    // The first entry of each text, plus one (0: none yet); entries of one text with other runs
    // are chained through m_nextSame (plus one as well).
    QHash<QString, quint32> m_firstByText;
    QList<quint32> m_nextSame;
    quint32 m_uses = 0;
};

}  // namespace vatrix::sheet
