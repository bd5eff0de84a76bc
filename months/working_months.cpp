#include "months/working_months.h"

#include "core/file_utils.h"
#include "core/platform/file_sync.h"
#include "core/session.h"
#include "core/store.h"
#include "core/text/codepage.h"
#include "core/text/month_key.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <stdexcept>

namespace vatrix {
namespace {

QByteArray listBytes(const QStringList &months)
{
    QByteArray bytes;
    for (const QString &m : months)
        bytes += text::toCp1250(m) + "\r\n";
    return bytes;
}

// A deletion's waiting list: the month it deletes and, when it changed the work month, the one
// before.
struct PendingList {
    QString path;
    int month = 0;
    std::optional<int> workMonthBefore;
};

QString pendingPath(const QString &listPath, int month, std::optional<int> workMonthBefore)
{
    QString path = listPath + QString::fromLatin1(WorkingMonths::kPendingInfix) + QString::number(month);
    if (workMonthBefore)
        path += QStringLiteral("-lucru-") + QString::number(*workMonthBefore);
    return path;
}

QList<PendingList> pendingLists(const QString &listPath)
{
    const QFileInfo list(listPath);
    static const QRegularExpression form(QStringLiteral("-([0-9]{1,9})(?:-lucru-([0-9]{1,9}))?$"));
    QList<PendingList> found;
    const QString prefix = list.fileName() + QString::fromLatin1(WorkingMonths::kPendingInfix);
    for (const QString &name : QDir(list.absolutePath()).entryList({prefix + u'*'}, QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch m = form.match(name.mid(prefix.size() - 1));
        if (!m.hasMatch() || m.capturedStart() != 0)
            continue;
        PendingList p{list.absolutePath() + u'/' + name, m.captured(1).toInt(), std::nullopt};
        if (m.hasCaptured(2))
            p.workMonthBefore = m.captured(2).toInt();
        found << p;
    }
    return found;
}

// The waiting list takes the place of Luni.lst; an empty one means no list. A waiting list that
// is gone was put in place (or undone) by whoever found it first.
bool putInPlace(const QString &pending, const QString &listPath, QString *error)
{
    const QFileInfo waiting(pending);
    if (!waiting.exists())
        return true;
    QString reason;
    if (waiting.size() == 0) {
        if (QFileInfo::exists(listPath) && !QFile::remove(listPath)) {
            *error = QStringLiteral("Nu pot sterge fisierul %1").arg(QDir::toNativeSeparators(listPath));
            return false;
        }
        QFile::remove(pending);
    } else if (!platform::RenameReplacing(pending, listPath, &reason)) {
        *error = QStringLiteral("Nu pot scrie fisierul %1: %2").arg(QDir::toNativeSeparators(listPath), reason);
        return false;
    }
    platform::SyncFolder(waiting.absolutePath());
    return true;
}

}  // namespace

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
        // Splitting at the line feed leaves the carriage return on each line; trimming removes it,
        // and the empty piece after the last line is skipped.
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
    return writeFileAtomically(path_, listBytes(months), error);
}

bool WorkingMonths::hasInterruptedDeletion() const
{
    return !pendingLists(path_).isEmpty();
}

int WorkingMonths::deleteMonth(Session &session, const MonthDeletion &deletion)
{
    finishInterruptedDeletion(session);
    const WorkingMonths list(session.folders().data);
    dbf::Database &db = session.store().db();
    const int key = MonthKey(deletion.month);
    const QString workMonthBefore = session.workMonth();
    const bool movesWorkMonth = deletion.workMonth && *deletion.workMonth != workMonthBefore;
    const QString pending = pendingPath(list.path(), key, movesWorkMonth ? std::optional<int>(MonthKey(workMonthBefore)) : std::nullopt);
    int deleted = 0;
    try {
        db.transaction([&] {
            // Held before the waiting list exists: a recovery elsewhere waits for this change to
            // end instead of taking its list for a dead one's. Held before the members go, too:
            // an application added meanwhile would lose its row but keep its members.
            db.holdForChange(QStringLiteral("Cereri"));
            // Everything besides the tables is written before they change: a disk that cannot
            // take the list or the settings stops the deletion here.
            QString error;
            if (!writeFileAtomically(pending, listBytes(deletion.remaining), &error))
                throw std::runtime_error(error.toStdString());
            if (key != 0) {
                db.exec(QStringLiteral("DELETE FROM Oameni WHERE NRCRT IN (SELECT NRCRT FROM Cereri WHERE LUNACRT=?)"), {key});
                deleted = db.exec(QStringLiteral("DELETE FROM Cereri WHERE LUNACRT=?"), {key});
            }
            if (!deletion.logText.isEmpty())
                session.log().LogAction(deletion.logText);
            if (movesWorkMonth)
                session.setWorkMonth(*deletion.workMonth);
        });
    } catch (...) {
        QFile::remove(pending);
        if (movesWorkMonth && session.workMonth() != workMonthBefore) {
            try {
                session.setWorkMonth(workMonthBefore);
            } catch (const std::exception &) {
                // the failure that stopped the deletion is the one to report
            }
        }
        throw;
    }
    // The tables have changed: the list follows. Should the system refuse even this rename, the
    // waiting list stays for the next opening of the data folder, which puts it in place.
    QString error;
    putInPlace(pending, list.path(), &error);
    return deleted;
}

bool WorkingMonths::finishInterruptedDeletion(Session &session)
{
    const WorkingMonths list(session.folders().data);
    const QList<PendingList> found = pendingLists(list.path());
    dbf::Database &db = session.store().db();
    for (const PendingList &p : found) {
        db.transaction([&] {
            // Waits for a live deletion to end; the tables' own recovery of a dead one runs first.
            db.holdForChange(QStringLiteral("Cereri"));
            if (!QFileInfo::exists(p.path))
                return;  // its deletion ended meanwhile and put it in place itself
            qint64 rows = 0;
            if (p.month != 0) {
                dbf::Query q(db, QStringLiteral("SELECT COUNT(*) FROM Cereri WHERE LUNACRT=?"), {p.month});
                rows = q.next() ? q.integer(0) : 0;
            }
            if (rows == 0) {
                // the tables' change was kept: the list and the work month go with it
                QString error;
                if (!putInPlace(p.path, list.path(), &error))
                    throw std::runtime_error(error.toStdString());
                return;
            }
            // the tables' change was taken back: so are the list and the work month
            QFile::remove(p.path);
            if (p.workMonthBefore && session.workMonthKey() != *p.workMonthBefore)
                session.setWorkMonth(*p.workMonthBefore != 0 ? MonthText(*p.workMonthBefore) : QString());
        });
    }
    return !found.isEmpty();
}

QString WorkingMonths::newMonthText(int month, int year, QDate today)
{
    // The upper limit moves with today: during 2024, month 3 of 2025 gives "03.2025", while 2026
    // gives an empty text.
    if (month < 1 || month > 12 || year < 2006 || year > today.year() + 1)
        return QString();
    return QStringLiteral("%1.%2").arg(month, 2, 10, QChar(u'0')).arg(year);
}

std::pair<QDate, QDate> heatingSeason(QDate today)
{
    // From October on, the coming season counts: 1 October 2024 gives 1 November 2024 to 31 March
    // 2025. Before that it is the one begun the previous year: 10 April 2024 gives 1 November 2023
    // to 31 March 2024.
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
