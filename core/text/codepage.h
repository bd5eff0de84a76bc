#pragma once
// Code page 1250 (Windows Central European) <-> UTF-16/UTF-8.
// Files shared with the office and its peers (.dbf text fields, INI files, RTF templates,
// archive entry names) keep this single-byte code page; inside the program texts are Unicode.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace vatrix::text {

/// Decodes code page 1250 bytes. The five bytes the code page leaves undefined
/// (0x81, 0x83, 0x88, 0x90, 0x98) map to the C1 control of the same value, as Windows does.
QString fromCp1250(QByteArrayView bytes);

/// Encodes to code page 1250. Romanian comma-below letters (ș ț Ș Ț) become their cedilla forms,
/// which the code page holds; other letters outside it lose their accent when that gives a
/// letter of the code page; anything else becomes '?'.
QByteArray toCp1250(QStringView text);

/// The Unicode character of one code page 1250 byte.
char16_t cp1250ToUnicode(unsigned char byte);

}  // namespace vatrix::text
