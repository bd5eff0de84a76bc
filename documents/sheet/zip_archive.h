#pragma once
// The zip container of .xlsx packages: stored and deflated entries, read and written with zlib.
// Entries the program does not change are written back with their compressed bytes as they were.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace vatrix::sheet {

class ZipArchive {
public:
    /// Bounds for untrusted packages: one entry, and all entries together, once inflated.
    static constexpr qint64 MaxEntrySize = 64 * 1024 * 1024;
    static constexpr qint64 MaxTotalSize = 256 * 1024 * 1024;

    /// Reads the central directory and every entry (checking sizes and CRCs). False with
    /// errorString() for a damaged, encrypted or ZIP64 archive.
    bool read(const QByteArray &file);
    bool write(QByteArray *file) const;
    QString errorString() const { return m_error; }

    QStringList names() const;
    bool contains(const QString &name) const { return indexOf(name) >= 0; }
    /// The inflated bytes of an entry; empty when it is absent.
    QByteArray data(const QString &name) const;
    /// Replaces or adds an entry (deflated when written).
    void setData(const QString &name, const QByteArray &data);

private:
    struct Entry {
        QString name;
        QByteArray rawName;
        quint16 flags = 0, method = 8, time = 0, date = 0x21;
        quint32 crc = 0;
        QByteArray compressed;
        QByteArray data;
        bool changed = false;
    };
    int indexOf(const QString &name) const;
    bool fail(const QString &message);
    QList<Entry> m_entries;
    QString m_error;
};

}  // namespace vatrix::sheet
