#include "reports/f2201/f2201_export.h"

#include "core/dbf/sql_database.h"
#include "core/file_utils.h"
#include "core/month_records.h"
#include "core/text/birthday.h"
#include "core/validators/cnp.h"
#include "reports/report_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamWriter>

#include <algorithm>
#include <limits>
#include <tuple>

namespace vatrix {

namespace {

// A new file begins at every multiple of this position: the first file holds at most 500
// records, every later one at most 501.
constexpr qsizetype kFileBreak = 501;

// Characters XML 1.0 cannot carry at all (control characters, lone surrogates, U+FFFE/FFFF)
// are dropped: a stray byte in a table must not make the whole file unreadable.
QString xmlSafe(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            out += text[i];
            out += text[++i];
            continue;
        }
        if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || QChar::isSurrogate(c) || c == 0xFFFE || c == 0xFFFF)
            continue;
        out += text[i];
    }
    return out;
}

}  // namespace

QList<F2201Person> f2201People(dbf::Database &db, int monthKey)
{
    // The month's approved applications, then their members in one pass through the key index
    // of the members' application (reading every member of every month costs more).
    struct Application {
        QString number;
        QDate date;
    };
    QHash<qint64, Application> approved;
    std::vector<qint64> keys;
    {
        MonthApplications q(db, monthKey);
        q.whereEquals(QStringLiteral("STATUT"), QStringLiteral("APROBAT"));
        const int key = q.column("NRCRT"), number = q.column("NR_CERE"), date = q.column("DATACERE");
        while (q.next()) {
            approved.insert(q.integer(key), {q.isNull(number) ? QString() : QString::number(q.integer(number)), q.date(date)});
            keys.push_back(q.integer(key));
        }
    }
    QList<F2201Person> people;
    if (approved.isEmpty())
        return people;
    MonthMembers q(db, std::move(keys));
    const int application = q.column("NRCRT"), name = q.column("TITULAR"), cnp = q.column("CNP");
    while (q.next()) {
        const auto found = approved.constFind(q.integer(application));
        if (found == approved.cend())
            continue;
        people.append({q.text(name), q.text(cnp).trimmed(), found->number, found->date});
    }
    // Ordered by application number, then name; a member listed twice under one application
    // (same name, CNP, number and date) counts once.
    auto number = [](const F2201Person &p) {
        return p.applicationNumber.isEmpty() ? std::numeric_limits<qint64>::min() : p.applicationNumber.toLongLong();
    };
    auto key = [&](const F2201Person &p) {
        return std::make_tuple(number(p), p.name, p.cnp, p.applicationDate.toJulianDay());
    };
    std::stable_sort(people.begin(), people.end(), [&](const F2201Person &a, const F2201Person &b) { return key(a) < key(b); });
    people.erase(std::unique(people.begin(), people.end(), [&](const F2201Person &a, const F2201Person &b) { return key(a) == key(b); }),
                 people.end());
    return people;
}

qint64 f2201RequestBase(const QDateTime &now)
{
    // Whole milliseconds since 30.12.1899 00:00 (local), less 2017 days; 10 000 000 a day is
    // 10 000 / 86 400 a millisecond. Integers keep the truncation exact.
    const qint64 days = QDate(1899, 12, 30).daysTo(now.date()) - 2017;
    const qint64 ms = days * 86400000 + now.time().msecsSinceStartOfDay();
    return ms * 10000 / 86400;
}

bool f2201IsAdult(const QString &cnp, const QDate &today)
{
    // The century of a resident's code is read on `today` too; the 18th birthday by the day and
    // month, not 216 months back, which from 29 February left out one who turned 18 on the 28th.
    const QDate born = validators::CnpBirthDate(cnp, today);
    return !born.isValid() || text::dayTurning(born, 18) < today;
}

QString f2201FileName(const QString &folder, int n)
{
    return QDir(folder).filePath(QStringLiteral("F2201_%1.xml").arg(n));
}

int f2201FileCount(qsizetype records)
{
    return int(1 + records / kFileBreak);
}

QStringList f2201FilesIn(const QString &folder)
{
    static const QRegularExpression form(QStringLiteral("^F2201_[1-9][0-9]*\\.xml$"), QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    for (const QString &name : QDir(folder).entryList({QStringLiteral("F2201_*.xml")}, QDir::Files, QDir::Name))
        if (form.match(name).hasMatch())
            names << name;
    return names;
}

QByteArray f2201Document(const QList<const F2201Person *> &people, qint64 requestNumber, const F2201Options &options,
                         const QDateTime &created)
{
    QByteArray body;
    QXmlStreamWriter xml(&body);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartElement(QStringLiteral("F2201"));
    // Written as plain attributes so that they keep this order.
    xml.writeAttribute(QStringLiteral("xmlns"), QStringLiteral("mfp:anaf:dgti:primarii:formulare:v1"));
    xml.writeAttribute(QStringLiteral("xmlns:xsi"), QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"));
    // A list of namespace and URL pairs split at blanks: the folder goes in as a file:/// URL,
    // percent-encoded, so a blank or a letter beyond ASCII in it stays inside the URL.
    const QString schema = QFileInfo(QDir(options.folder), QStringLiteral("F2201_1.xsd")).absoluteFilePath();
    xml.writeAttribute(QStringLiteral("xsi:schemaLocation"),
                       QStringLiteral("mfp:anaf:dgti:primarii:formulare:v1 ")
                           + QUrl::fromLocalFile(schema).toString(QUrl::FullyEncoded));
    xml.writeAttribute(QStringLiteral("Req_id"), QString::number(requestNumber));
    xml.writeAttribute(QStringLiteral("Cui_primarie"), xmlSafe(options.fiscalCode.trimmed()));
    xml.writeAttribute(QStringLiteral("Data_creare_mesaj"), created.toString(QStringLiteral("yyyyMMddHHmm")));
    for (const F2201Person *p : people) {
        xml.writeEmptyElement(QStringLiteral("persoane"));
        xml.writeAttribute(QStringLiteral("cif"), xmlSafe(p->cnp));
        xml.writeAttribute(QStringLiteral("motiv"), QStringLiteral("2"));
        xml.writeAttribute(QStringLiteral("nr_dosar"), p->applicationNumber);
        xml.writeAttribute(QStringLiteral("data_dosar"),
                           p->applicationDate.isValid() ? p->applicationDate.toString(QStringLiteral("dd.MM.yyyy")) : QString());
        xml.writeAttribute(QStringLiteral("banci"), QStringLiteral("0"));
        xml.writeAttribute(QStringLiteral("venituri_cu_sume"), QStringLiteral("1"));
        xml.writeAttribute(QStringLiteral("venituri_fara_sume"), QStringLiteral("0"));
        xml.writeAttribute(QStringLiteral("bunuri"), QStringLiteral("1"));
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    // QXmlStreamWriter names the encoding in upper case; the form's files declare "utf-8". The
    // writer begins the root on a new line of its own.
    if (body.startsWith('\n'))
        body.remove(0, 1);
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n") + body;
}

F2201Outcome writeF2201(const QList<F2201Person> &people, const F2201Options &options)
{
    F2201Outcome outcome;
    const QDateTime start = options.clock();
    const QDate today = start.date();
    qint64 request = f2201RequestBase(start);

    // The files of one run are one set: the office uploads them together, so a run that fails
    // must leave the previous run's set whole rather than half of each.
    FileSet set(options.folder);
    if (!set.open()) {
        outcome.error = set.errorString();
        return outcome;
    }
    QList<const F2201Person *> current;
    qint64 currentRequest = 0;
    QDateTime currentCreated;
    int written = 0;
    auto begin = [&] {
        ++request;
        currentRequest = request;
        currentCreated = options.clock();
        current.clear();
    };
    auto save = [&]() -> bool {
        const QString name = QFileInfo(f2201FileName(options.folder, int(set.names().size()) + 1)).fileName();
        if (!set.write(name, f2201Document(current, currentRequest, options, currentCreated))) {
            outcome.error = set.errorString();
            return false;
        }
        written += int(current.size());
        return true;
    };

    begin();
    for (qsizetype i = 0; i < people.size(); ++i) {
        const qsizetype position = i + 1;
        if (position % kFileBreak == 0) {
            if (!save())
                return outcome;
            begin();
        }
        if (f2201IsAdult(people[i].cnp, today))
            current << &people[i];
        if (options.progress && (position + 1) % 10 == 0)
            options.progress(position, people.size());
    }
    if (!save())
        return outcome;
    if (!set.commit(f2201FilesIn(options.folder))) {
        outcome.error = set.errorString();
        return outcome;
    }
    for (const QString &name : set.names())
        outcome.files << QDir(options.folder).filePath(name);
    outcome.written = written;
    outcome.ok = true;
    return outcome;
}

}  // namespace vatrix
