#include "core/ini_file.h"

#include "core/file_utils.h"
#include "core/platform/file_lock.h"
#include "core/text/codepage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <stdexcept>

namespace vatrix {
namespace {

QString tooLarge(const QString &path)
{
    return QStringLiteral("Fisierul de setari %1 este prea mare (peste %2 KB); nu il folosesc. Verificati fisierul.")
        .arg(QDir::toNativeSeparators(path))
        .arg(IniFile::kMaxSize / 1024);
}

// The whole text of the file; a missing file is an empty text. False, with *error, when the file
// exists but cannot be read whole or is larger than the bound.
bool readContent(const QString &path, QString *content, QString *error)
{
    content->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (!file.exists())
            return true;
        if (error)
            *error = QStringLiteral("Nu pot citi fisierul %1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    // read one byte past the bound rather than trusting the size: the file may grow meanwhile
    const QByteArray bytes = file.read(IniFile::kMaxSize + 1);
    if (bytes.size() > IniFile::kMaxSize) {
        if (error)
            *error = tooLarge(path);
        return false;
    }
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("Nu pot citi fisierul %1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    *content = text::fromCp1250(bytes);
    return true;
}

QStringList splitLines(const QString &content)
{
    QStringList lines = content.split(u'\n');
    for (QString &line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool isSectionLine(const QString &trimmed) { return trimmed.startsWith(u'[') && trimmed.contains(u']'); }

QString sectionName(const QString &trimmed)
{
    return trimmed.mid(1, trimmed.indexOf(u']') - 1).trimmed();
}

bool isComment(const QString &trimmed) { return trimmed.startsWith(u';'); }

// The key of a "key=value" line, or an empty text for other lines.
QString keyOf(const QString &trimmed)
{
    const qsizetype eq = trimmed.indexOf(u'=');
    if (eq <= 0 || isComment(trimmed))
        return QString();
    return trimmed.left(eq).trimmed();
}

QString valueOf(const QString &line)
{
    QString value = line.mid(line.indexOf(u'=') + 1).trimmed();
    // GetPrivateProfileString drops one pair of quotes around a value
    if (value.size() >= 2 && ((value.startsWith(u'"') && value.endsWith(u'"')) || (value.startsWith(u'\'') && value.endsWith(u'\''))))
        value = value.mid(1, value.size() - 2);
    return value;
}

}  // namespace

QString IniFile::valueIn(const QString &content, const QString &section, const QString &key)
{
    bool inSection = false;
    for (const QString &line : splitLines(content)) {
        const QString trimmed = line.trimmed();
        if (isSectionLine(trimmed)) {
            inSection = sectionName(trimmed).compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (inSection && keyOf(trimmed).compare(key, Qt::CaseInsensitive) == 0 && !keyOf(trimmed).isEmpty())
            return valueOf(trimmed);
    }
    return QString();
}

QString IniFile::withValue(const QString &content, const QString &section, const QString &key, const QString &rawValue)
{
    QStringList lines = splitLines(content);
    // a line break inside a value would open a new line of the file
    const QString value = QString(rawValue).replace(u'\r', u' ').replace(u'\n', u' ');
    const QString newLine = key + u'=' + value;
    qsizetype sectionStart = -1;
    qsizetype lastKeyLine = -1;  // where a new key of the section goes (after its last key line)
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString trimmed = lines[i].trimmed();
        if (isSectionLine(trimmed)) {
            if (sectionStart >= 0)
                break;
            if (sectionName(trimmed).compare(section, Qt::CaseInsensitive) == 0) {
                sectionStart = i;
                lastKeyLine = i;
            }
            continue;
        }
        if (sectionStart < 0)
            continue;
        const QString k = keyOf(trimmed);
        if (!k.isEmpty() && k.compare(key, Qt::CaseInsensitive) == 0) {
            lines[i] = k + u'=' + value;  // keep the key's spelling as the file has it
            return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        }
        if (!trimmed.isEmpty())
            lastKeyLine = i;
    }
    if (sectionStart >= 0) {
        lines.insert(lastKeyLine + 1, newLine);
    } else {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines.append(QString());
        lines.append(u'[' + section + u']');
        lines.append(newLine);
    }
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QString IniFile::read(const QString &section, const QString &key) const
{
    if (QFileInfo(path_).size() > kMaxSize)
        throw std::runtime_error(tooLarge(path_).toStdString());
    QString content;
    readContent(path_, &content, nullptr);  // an unreadable file reads as empty, as a missing one
    return valueIn(content, section, key);
}

bool IniFile::write(const QString &section, const QString &key, const QString &value, QString *error)
{
    return update(section, key, [&](const QString &) { return value; }, error);
}

bool IniFile::update(const QString &section, const QString &key, const std::function<QString(const QString &)> &change,
                     QString *error)
{
    return this->change(
        [&](QString &content, QString *) {
            content = withValue(content, section, key, change(valueIn(content, section, key)));
            return true;
        },
        error);
}

bool IniFile::change(const std::function<bool(QString &content, QString *error)> &edit, QString *error)
{
    platform::FileLock lock;
    if (!lock.lockExclusive(path_, error))
        return false;
    QString content;
    // a file we cannot read whole must not be replaced by the one key we were about to write
    if (!readContent(path_, &content, error))
        return false;
    const QString before = content;
    if (!edit(content, error))
        return false;
    if (content == before && QFileInfo(path_).size() > 0)
        return true;
    return writeFileAtomically(path_, text::toCp1250(content), error);
}

}  // namespace vatrix
