#pragma once
// The byte layout of .dbf headers: reading every common variant, writing dBase IV ones.
// Internal to the table engine.

#include "core/dbf/dbf_table.h"
#include "core/dbf/os_file.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace vatrix::dbf::detail {

class CodePage;

enum class Flavor {
    DBase,   // III, IV, 5: 32-byte descriptors
    DBase7,  // 48-byte descriptors, big-endian binary fields
    FoxPro,  // FoxPro / Visual FoxPro: little-endian binary fields, backlink after the descriptors
};

struct Field {
    QString name;       // as in the file
    char type = 'C';
    int width = 0;
    int decimals = 0;
    int offset = 0;     // from the start of the record (byte 0 is the deletion flag)
    int nullBit = -1;   // Visual FoxPro: bit in _NullFlags that marks NULL
    int varLengthBit = -1;  // Visual FoxPro varchar/varbinary: bit in _NullFlags set when the
                            // value is shorter than the field (its length then in the last byte)
    bool system = false;
};

struct Header {
    unsigned char version = 0;
    Flavor flavor = Flavor::DBase;
    qint64 recordCount = 0;
    int headerLength = 0;
    int recordLength = 0;
    unsigned char languageDriver = 0;
    const CodePage *codePage = nullptr;
    bool codePageDeclared = false;  // the language driver names it (else a default or the caller's)
    QList<Field> fields;        // all fields, system ones included
    int nullFlagsField = -1;    // index of _NullFlags in fields
};

constexpr unsigned char kOurVersion = 0x03;
constexpr unsigned char kOurLanguageDriver = 0xC8;  // Windows code page 1250
constexpr char kDeletedFlag = '*';
constexpr char kEndMark = 0x1A;
// Header bytes 16..19 (reserved for multi-user use in dBase IV, ignored by readers): a counter
// of the statements that changed records in place, so that readers know their cached field
// values still hold.
constexpr int kChangeCounterOffset = 16;

/// "<path>: <reason>", the form of every error of the engine.
QString fileError(const QString &path, const QString &reason);

/// Takes a lock on the table at `path` within the process's bounded wait (and whatever the
/// clerk answers when it runs out); false with *error naming the table when it was given up.
bool waitForLock(OsFile &file, qint64 offset, qint64 length, OsFile::Lock kind, const QString &path, QString *error);

/// Reads and checks the header; with `checkSize` also that the file holds every record the
/// header counts. nullopt and *error (naming the file) when the table cannot be read.
/// `codePageIfUnknown` (a code page number, 0 for the engine's default) decodes the text of a
/// table whose language-driver byte names no code page.
std::optional<Header> readHeader(OsFile &file, const QString &path, QString *error, bool checkSize = true,
                                 int codePageIfUnknown = 0);

/// Before a change of the table: whether a file of `size` bytes holds exactly the `count`
/// records of `header`, the end mark after them optional. Bytes past the count (records of
/// another program's writer that died, a count written back by hand) would be overwritten by
/// the next append. false with *error naming the file.
bool sizeFitsCount(const QString &path, qint64 size, const Header &header, qint64 count, QString *error);

/// Field definitions the engine can write (C, N, F, D, L with valid widths and names);
/// false with *reason otherwise.
bool checkWritableFields(const QList<FieldSpec> &fields, QString *reason);

/// A complete dBase IV header (descriptors and terminator included) for `fields`.
QByteArray buildHeader(const QList<FieldSpec> &fields, qint64 recordCount, unsigned char languageDriver);

/// Writes the record count (bytes 4..7) and the last-update date (bytes 1..3) into a header.
void stampHeader(unsigned char *header, qint64 recordCount, QDate date);

/// Record count as stored in bytes 4..7.
qint64 storedRecordCount(const unsigned char *header);

}  // namespace vatrix::dbf::detail
