/*
 * PrintTo overloads stand in Qt's own namespace because GoogleTest finds them by
 * argument-dependent lookup on the printed type.
 */
#pragma once
// Lets GoogleTest print Qt values in failure messages.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariant>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
// Hex, since code page 1250 bytes need not be valid UTF-8.
inline void PrintTo(const QByteArray &b, std::ostream *os) { *os << '"' << b.toHex(' ').toStdString() << '"'; }
inline void PrintTo(const QDate &d, std::ostream *os) { *os << d.toString(Qt::ISODate).toStdString(); }
inline void PrintTo(const QVariant &v, std::ostream *os) { *os << v.toString().toStdString(); }
QT_END_NAMESPACE
