#include "months/working_months.h"

#include "core/file_utils.h"
#include "core/store.h"
#include "core/text/codepage.h"
#include "core/text/month_key.h"

#include <QFile>
#include <QFileInfo>

namespace vatrix {

bool WorkingMonths::exists() const
{
    return QFileInfo::exists(path_);
}

QStringList WorkingMonths::load() const
{
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList months;
    const QString content = text::fromCp1250(file.read(1 << 20));
    for (QString line : content.split(u'\n')) {
        line = line.trimmed();
        if (!line.isEmpty())
            months << line;
    }
    return months;
}

bool WorkingMonths::save(const QStringList &months, QString *error) const
{
    if (months.isEmpty()) {
        if (!QFileInfo::exists(path_) || QFile::remove(path_))
            return true;
        if (error)
            *error = QStringLiteral("Nu pot sterge fisierul %1").arg(path_);
        return false;
    }
    QByteArray bytes;
    for (const QString &m : months)
        bytes += text::toCp1250(m) + "\r\n";
    return writeFileAtomically(path_, bytes, error);
}

int WorkingMonths::deleteMonthData(Store &store, const QString &monthText)
{
    const int key = MonthKey(monthText);
    if (key == 0)
        return 0;
    // One transaction: a failure between the two never leaves applications without their members.
    int deleted = 0;
    store.db().transaction([&] {
        // Held before the members go: an application added meanwhile would lose its row but keep its members.
        store.db().holdForChange(QStringLiteral("Cereri"));
        store.db().exec(QStringLiteral("DELETE FROM Oameni WHERE NRCRT IN (SELECT NRCRT FROM Cereri WHERE LUNACRT=?)"), {key});
        deleted = store.db().exec(QStringLiteral("DELETE FROM Cereri WHERE LUNACRT=?"), {key});
    });
    return deleted;
}

QString WorkingMonths::newMonthText(int month, int year, QDate today)
{
    if (month < 1 || month > 12 || year < 2006 || year > today.year() + 1)
        return QString();
    return QStringLiteral("%1.%2").arg(month, 2, 10, QChar(u'0')).arg(year);
}

std::pair<QDate, QDate> heatingSeason(QDate today)
{
    const int startYear = today.month() >= 10 ? today.year() : today.year() - 1;
    return {QDate(startYear, 11, 1), QDate(startYear + 1, 3, 31)};
}

int seasonYearOf(int month, QDate today)
{
    const int first = heatingSeason(today).first.year();
    return month >= 10 ? first : first + 1;
}

std::pair<QString, int> proposedPayMonth(int workMonthKey, QDate today)
{
    const auto twoDigits = [](int month) { return QStringLiteral("%1").arg(month, 2, 10, QChar(u'0')); };
    if (workMonthKey <= kAsfMonthKey) {
        const int month = 11;
        return {twoDigits(month), seasonYearOf(month, today)};
    }
    const int month = workMonthKey % 12 + 1;
    const bool inSeason = month >= 11 || month <= 3;
    return {twoDigits(inSeason ? month : 11), workMonthKey / 12};
}

int lastPayYear(QDate today)
{
    return heatingSeason(today).second.year();
}

}  // namespace vatrix
