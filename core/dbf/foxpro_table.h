#pragma once
// Visual FoxPro tables (version 0x30) as other offices' programs expect them: the state
// treasury's payment files, say. Written whole into memory, so that the caller puts the bytes in
// place the way its output needs (a report folder written whole). The program's own tables stay
// dBase IV (dbf_table.h); the readers of the engine read these as any FoxPro table.

#include "core/dbf/dbf_table.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

namespace vatrix::dbf {

/// What sets a Visual FoxPro table apart beyond its fields.
struct FoxProLayout {
    QList<FieldSpec> fields;  ///< C, N and D fields
    int codePage = 1252;      ///< of the text fields; its code-page mark goes into byte 29
    QDate lastUpdate;         ///< bytes 1..3 (year within its century, month, day)
};

/// The code-page mark of byte 29 for a code page (0x03 for 1252, 0xC8 for 1250); 0 when the
/// engine knows no mark for it.
unsigned char foxProCodePageMark(int codePage);

/// A complete table: the 32-byte header, 32-byte descriptors with each field's offset in the
/// record, the 0x0D terminator, the 263-byte database-container link (empty: a free table),
/// the records and the 0x1A end mark. Each record is one value per field: text for C (in the
/// layout's code page), a decimal text ("1234.5") or an integer for N, a QDate for D; a null
/// value leaves the field blank. False with *error (naming the field and the value) when a
/// field cannot be written or a value does not fit; nothing is given then.
bool buildFoxProTable(const FoxProLayout &layout, const QList<QVariantList> &records, QByteArray *out,
                      QString *error);

}  // namespace vatrix::dbf
