#pragma once
// INI files as Windows writes them: "[section]" lines, "key=value" lines, CRLF line ends,
// code page 1250, section and key names compared without regard to case.
//
// Nothing is cached: every read opens the file, every write rewrites it. A write locks the file,
// re-reads it, changes one key and replaces the file atomically, so several processes that write
// different keys of one shared file never lose each other's keys. Other sections, keys, comments
// and their order are kept as they stand. A file larger than kMaxSize is refused: a settings file
// is a few kilobytes, and a huge one would be read whole on every key with the lock held.

#include <QString>

#include <functional>

namespace vatrix {

class IniFile {
public:
    explicit IniFile(QString path) : path_(std::move(path)) {}
    const QString &path() const { return path_; }

    static constexpr qint64 kMaxSize = 1024 * 1024;

    /// The value, or an empty text when the file, the section or the key is missing. Throws
    /// std::runtime_error (the text names the file) when the file is larger than kMaxSize.
    QString read(const QString &section, const QString &key) const;
    /// Sets the key (an empty value keeps the key with nothing after "="). Creates the file,
    /// the section or the key as needed. False, with *error set, when the file cannot be written.
    bool write(const QString &section, const QString &key, const QString &value, QString *error = nullptr);

    /// Reads the key, lets `change` compute the new value from the old one and writes it, all under
    /// the file's lock: no other writer can slip in between (used for counters).
    bool update(const QString &section, const QString &key, const std::function<QString(const QString &)> &change,
                QString *error = nullptr);

    /// The general form: under the file's lock, `edit` gets the whole text and may change it
    /// (or answer false, with *error set, to write nothing); the changed text is written
    /// atomically. False when the lock cannot be had in the bounded wait, the file cannot be
    /// read whole, is too large or cannot be written; the file is then left as it was.
    bool change(const std::function<bool(QString &content, QString *error)> &edit, QString *error = nullptr);

    /// The same operations on an INI text in memory (used by the file operations and by tests).
    static QString valueIn(const QString &content, const QString &section, const QString &key);
    static QString withValue(const QString &content, const QString &section, const QString &key, const QString &value);

private:
    QString path_;
};

}  // namespace vatrix
