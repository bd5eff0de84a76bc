#pragma once
// OLE2 compound file ([MS-CFB]): the container of .xls workbooks. Reading takes every directory
// entry with its stream; writing lays the same tree out again (version 3, 512-byte sectors),
// so streams the engine does not touch (SummaryInformation, CompObj, VBA storages) survive.

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace vatrix::sheet {

class CompoundFile {
public:
    /// One directory entry. Tree links (left, right, child) are entry indexes as in the file.
    struct Entry {
        QString name;
        quint8 type = 0;  // 0 unused, 1 storage, 2 stream, 5 root
        quint8 color = 1;
        quint32 left = 0xFFFFFFFF, right = 0xFFFFFFFF, child = 0xFFFFFFFF;
        QByteArray clsid = QByteArray(16, 0);
        quint32 stateBits = 0;
        QByteArray times = QByteArray(16, 0);
        QByteArray data;  // streams only
    };

    /// Largest file the reader accepts; templates are a few hundred kilobytes.
    static constexpr qint64 MaxFileSize = 256 * 1024 * 1024;

    /// Parses a compound file held in memory. False with errorString() when it is damaged.
    bool read(const QByteArray &file);
    /// Takes the file's bytes piece by piece, in order; false stops the writing.
    using Sink = std::function<bool(const char *data, qsizetype size)>;

    /// Serialises the entries. False when the tree is not valid or too large.
    bool write(QByteArray *file) const;
    /// The same bytes handed to `sink`; the streams go to it as they are, not copied into a
    /// buffer of the whole file. False when the tree is not valid or too large, or `sink` failed.
    bool write(const Sink &sink) const;
    QString errorString() const { return m_error; }

    /// A minimal tree: the root storage alone.
    void clear();
    QList<Entry> &entries() { return m_entries; }
    const QList<Entry> &entries() const { return m_entries; }
    /// Index of the stream or storage named so (case-insensitive) directly under the root; -1 when absent.
    int find(const QString &name) const;
    /// Adds a stream under the root and links it into the root's tree.
    int addStream(const QString &name, const QByteArray &data);

    static bool hasSignature(const QByteArray &file);

private:
    bool fail(const QString &message);
    QList<quint32> rootChildren() const;
    QList<Entry> m_entries;
    QString m_error;
};

}  // namespace vatrix::sheet
