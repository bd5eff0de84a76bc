#pragma once
// The bytes this process has read so far, every read call counted (cached or not); -1 where the
// system does not say (no /proc/self/io).

#include <QFile>

namespace vatrix::test {

inline qint64 bytesReadSoFar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

}  // namespace vatrix::test
