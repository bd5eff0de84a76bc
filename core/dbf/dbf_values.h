#pragma once
// Field bytes <-> SQLite values. Internal to the table engine.

#include "core/dbf/dbf_format.h"
#include "core/dbf/field_decoding.h"

#include <cstring>
#include <string>

struct sqlite3_context;
struct sqlite3_value;

namespace vatrix::dbf::detail {

/// A numeric field's value as SQLite sees it.
struct Number {
    enum Kind { Null, Integer, Real } kind = Null;
    qint64 i = 0;
    double d = 0;
};

/// Reads an N or F field: blank or malformed gives Null; no decimals and no fraction give
/// Integer, anything else Real.
Number parseNumber(const unsigned char *bytes, int width, int decimals);
/// Compares two non-null numbers the way SQLite does (-1, 0, 1).
int compareNumbers(const Number &a, const Number &b);
/// The number a SQLite value stands for in a numeric column; Null when it is not one.
Number numberOfValue(sqlite3_value *value);

/// One field's value decoded without copies: a text points into the record.
struct FieldValue {
    enum Kind { Null, Integer, Real, Text, Date, DateTime } kind = Null;
    qint64 i = 0;                          // Integer; DateTime: the Julian day
    qint64 ms = 0;                         // DateTime: milliseconds of the day
    double d = 0;                          // Real
    const unsigned char *bytes = nullptr;  // Text: the table's code page, trailing blanks cut; Date: "YYYYMMDD"
    int size = 0;
};

/// The value of one field of `record`, as SQL sees it (see sql_database.h).
FieldValue decodeField(const Header &header, const Field &field, const unsigned char *record);
/// "YYYY-MM-DD HH:MM:SS" of a DateTime value into `buf` (32 bytes); returns its length.
int dateTimeText(qint64 julianDay, qint64 msOfDay, char *buf);

/// Sets the SQLite result of one field of `record`. `scratch` is reused between calls.
void resultField(sqlite3_context *ctx, const Header &header, const Field &field, const unsigned char *record,
                 std::string &scratch);

/// Writes `value` into the field's bytes of `record`. false with *error (naming the field and
/// the value) when the value does not fit or the field type is not writable.
bool encodeField(const Header &header, const Field &field, sqlite3_value *value, unsigned char *record,
                 QString *error);

/// "YYYYMMDD" of a date text ("YYYY-MM-DD", "dd.MM.yyyy" or "YYYYMMDD"); empty when not a date.
QByteArray dateBytesOf(QStringView text);

}  // namespace vatrix::dbf::detail
