#pragma once
// Shared by the backup tests: files in scratch folders, hand-made archives (so the reader is
// tested on bytes our writer would never produce) and snapshots of folder trees.

#include "core/dbf/dbf_table.h"
#include "core/store.h"
#include "qt_printers.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QString>
#include <QTemporaryDir>
#include <QtEndian>

#include <zlib.h>

#include <random>

namespace vatrix::backup::testing {

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write test file %s", qPrintable(path));
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline QByteArray randomBytes(qsizetype n, unsigned seed)
{
    std::mt19937 rng(seed);
    QByteArray bytes(n, '\0');
    for (char &c : bytes)
        c = static_cast<char>(rng() & 0xFF);
    return bytes;
}

// Text-like content that compresses well, as tables and templates do.
inline QByteArray tableLikeBytes(qsizetype n, unsigned seed)
{
    std::mt19937 rng(seed);
    QByteArray bytes;
    bytes.reserve(n);
    while (bytes.size() < n)
        bytes += QByteArray("POPESCU ION         ") + QByteArray::number(static_cast<int>(rng() % 100000)) + " 0012.50 ";
    bytes.truncate(n);
    return bytes;
}

inline QByteArray le32(qint64 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian<qint32>(static_cast<qint32>(value), bytes.data());
    return bytes;
}

inline QByteArray zlibStream(const QByteArray &data, int level = 9)
{
    uLongf length = compressBound(data.size());
    QByteArray out(static_cast<qsizetype>(length), '\0');
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &length, reinterpret_cast<const Bytef *>(data.constData()),
                  data.size(), level) != Z_OK)
        qFatal("compress2 failed");
    out.truncate(static_cast<qsizetype>(length));
    return out;
}

// One entry as raw bytes: name length, name (already code page 1250), stated size, stream.
inline QByteArray rawEntry(const QByteArray &name, qint64 statedSize, const QByteArray &stream)
{
    return le32(name.size()) + name + le32(statedSize) + stream;
}

inline QByteArray rawEntry(const QByteArray &name, const QByteArray &content)
{
    return rawEntry(name, content.size(), zlibStream(content));
}

// The program's three tables as the store creates them, empty; with `extraField`, Cereri has
// one more column, so that two sets of tables differ byte for byte.
inline QMap<QString, QByteArray> programTables(const QString &extraField = {})
{
    QTemporaryDir dir;
    const QString cereri = dir.filePath(QStringLiteral("Cereri.dbf"));
    QList<dbf::FieldSpec> fields = applicationsTableFields();
    if (!extraField.isEmpty())
        fields << dbf::Char(extraField, 4);
    QString error;
    if (!dbf::createTable(cereri, fields, &error))
        qFatal("cannot create a test table: %s", qPrintable(error));
    CreateMembersTable(dir.filePath(QStringLiteral("Oameni.dbf")));
    CreateLogTable(dir.filePath(QStringLiteral("Log.dbf")));
    QMap<QString, QByteArray> tables;
    for (const QString &name : {QStringLiteral("Cereri.dbf"), QStringLiteral("Oameni.dbf"), QStringLiteral("Log.dbf")})
        tables.insert(name, readFile(dir.filePath(name)));
    return tables;
}

// An archive's bytes holding `files` in their order (values: content).
inline QByteArray rawArchive(const QList<std::pair<QByteArray, QByteArray>> &files)
{
    QByteArray bytes = le32(files.size());
    for (const auto &[name, content] : files)
        bytes += rawEntry(name, content);
    return bytes;
}

// Every file and folder below `root`: relative path -> content ("<dir>" for folders).
inline QMap<QString, QByteArray> snapshot(const QString &root)
{
    QMap<QString, QByteArray> tree;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        const QString path = it.next();
        tree.insert(base.relativeFilePath(path), it.fileInfo().isDir() ? QByteArray("<dir>") : readFile(path));
    }
    return tree;
}

}  // namespace vatrix::backup::testing

QT_BEGIN_NAMESPACE
inline void PrintTo(const QMap<QString, QByteArray> &tree, std::ostream *os)
{
    *os << "{";
    for (auto it = tree.cbegin(); it != tree.cend(); ++it)
        *os << " " << it.key().toStdString() << "(" << it.value().size() << " bytes)";
    *os << " }";
}
QT_END_NAMESPACE
