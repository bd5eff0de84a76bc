#pragma once
// A strict reader of RTF syntax for the tests: stricter than a word processor, which shrugs off
// an extra "}" or a broken escape and prints whatever it guesses. It checks that
//   - the file is one group "{\rtf..." that closes exactly at its end (only blanks after it),
//   - group depth never drops below zero and every group opened is closed,
//   - each control word is letters (at most 32) with an optional signed number (at most 10
//     digits), a "-" always followed by a digit, and each control symbol is one character,
//   - each \'hh escape has two hexadecimal digits.
// strictRtfError() returns the first fault with its byte offset, empty for a well-formed file.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace vatrix::testing {

inline QString strictRtfError(const QByteArray &rtf)
{
    auto at = [](qsizetype i, const char *what) { return QStringLiteral("%1 at byte %2").arg(QLatin1String(what)).arg(i); };
    auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    auto isHex = [&](char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    auto isBlank = [](char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; };
    // Moves `i` past the run of characters that `belongs` takes and returns its length.
    auto skipRun = [&rtf](qsizetype &i, auto belongs) {
        const qsizetype from = i;
        while (i < rtf.size() && belongs(rtf[i]))
            ++i;
        return i - from;
    };

    qsizetype i = 0;
    while (i < rtf.size() && isBlank(rtf[i]))
        ++i;
    if (!rtf.mid(i).startsWith("{\\rtf"))
        return at(i, "the file does not begin with {\\rtf");
    int depth = 0;
    for (; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth < 0)
                return at(i, "a } closes a group that was never opened");
            if (depth == 0) {
                for (qsizetype j = i + 1; j < rtf.size(); ++j)
                    if (!isBlank(rtf[j]))
                        return at(j, "text after the document's closing brace");
                return {};
            }
        } else if (c == '\\') {
            if (++i >= rtf.size())
                return at(i - 1, "a backslash ends the file");
            const char next = rtf[i];
            if (next == '\'') {
                if (i + 2 >= rtf.size() || !isHex(rtf[i + 1]) || !isHex(rtf[i + 2]))
                    return at(i - 1, "a \\' escape without two hexadecimal digits");
                i += 2;
            } else if (isLetter(next)) {
                const qsizetype letters = skipRun(i, isLetter);
                if (letters > 32)
                    return at(i - letters, "a control word longer than 32 letters");
                if (i < rtf.size() && rtf[i] == '-') {
                    if (i + 1 >= rtf.size() || !isDigit(rtf[i + 1]))
                        return at(i, "a control word's '-' without a number");
                    ++i;
                }
                const qsizetype digits = skipRun(i, isDigit);
                if (digits > 10)
                    return at(i - digits, "a control word's number longer than 10 digits");
                if (i >= rtf.size() || rtf[i] != ' ')
                    --i;  // the delimiter is not part of the word: read it again
            }
            // any other character after the backslash is a control symbol of one character
        }
    }
    return depth > 0 ? QStringLiteral("%1 group(s) left open at the end of the file").arg(depth)
                     : QStringLiteral("the file holds no group");
}

/// strictRtfError() of a file; a file that cannot be read says so.
inline QString strictRtfFileError(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read ") + path;
    return strictRtfError(file.readAll());
}

}  // namespace vatrix::testing
