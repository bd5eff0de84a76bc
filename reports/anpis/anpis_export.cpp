#include "reports/anpis/anpis_export.h"

#include "core/dbf/sql_database.h"
#include "core/file_utils.h"
#include "core/month_records.h"
#include "documents/xml_writer.h"
#include "core/office_settings.h"
#include "core/session.h"
#include "core/text/formats.h"
#include "core/text/month_key.h"

#include <QDir>
#include <QHash>

namespace vatrix {

namespace {

// Characters that XML 1.0 cannot carry at all (control codes from tables of other programs)
// would make the whole file unreadable; they become blanks.
QString xmlSafe(const QString &value)
{
    QString result = value;
    for (QChar &c : result) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0xFFFE || u == 0xFFFF)
            c = u' ';
    }
    return result;
}

class Writer {
public:
    void start(const char *name) { xml_.startElement(QLatin1StringView(name)); }
    void empty(const char *name) { xml_.emptyElement(QLatin1StringView(name)); }
    void end() { xml_.endElement(); }
    void attribute(const char *name, const QString &value) { xml_.attribute(QLatin1StringView(name), xmlSafe(value)); }
    void finish() { xml_.endDocument(); }
    /// The bytes written since the last take.
    QByteArray &bytes() { return xml_.bytes(); }

private:
    XmlWriter xml_;
};

struct Supplement {
    const char *kind;
    Currency amount;
    QString cnp, supplier, subscriber, place;
};

}  // namespace

QString anpisFileName(const QString &fiscalCode)
{
    return plainFileName(QStringLiteral("Date_") + fiscalCode.trimmed() + QStringLiteral("v2.xml"));
}

namespace {

// The columns of Cereri the export reads, looked up once.
struct ApplicationColumns {
    explicit ApplicationColumns(const MonthApplications &q)
        : key(q.column("NRCRT")), number(q.column("NR_CERE")), date(q.column("DATACERE")), cnp(q.column("CNP")),
          applicant(q.column("SUBSEMN")), under14(q.column("COPII14")), from14(q.column("COPII18")),
          members(q.column("NR_MEMBRI")), locality(q.column("LOCALIT")), address(q.column("ADRESA")),
          rooms(q.column("NRCAM")), income(q.column("TVENIT")), perMember(q.column("VENITM")),
          disposition(q.column("NR_DISP")), dispositionDate(q.column("DATADISP")), civil(q.column("STCIV")),
          occupation(q.column("SITPROF")), total(q.column("TOTAL")), wood(q.column("SUMAL")),
          electricity(q.column("SUMAE")), gas(q.column("SUMAG")), thermal(q.column("SUMAT")), cnpE(q.column("CNPE")),
          supplierE(q.column("FURNE")), placeE(q.column("PODE")), clientE(q.column("CODCLE")), cnpG(q.column("CNPG")),
          supplierG(q.column("FURNG")), placeG(q.column("PODG")), clientG(q.column("CODCLG")), cnpT(q.column("CNPT")),
          supplierT(q.column("FURNT")), clientT(q.column("CODCLT"))
    {
    }
    int key, number, date, cnp, applicant, under14, from14, members, locality, address, rooms, income, perMember,
        disposition, dispositionDate, civil, occupation, total, wood, electricity, gas, thermal, cnpE, supplierE, placeE,
        clientE, cnpG, supplierG, placeG, clientG, cnpT, supplierT, clientT;
};

// A blank numeric field stays blank in the file, as the table shows it.
QString numberText(const dbf::RecordCursor &q, int column)
{
    return q.isNull(column) ? QString() : q.currency(column).toString();
}

// What SQL's TOTAL > 0 keeps: an aid, not a blank.
bool hasAid(const dbf::RecordCursor &q, const ApplicationColumns &c)
{
    return !q.isNull(c.total) && q.currency(c.total) > Currency();
}

AnpisApplication applicationAt(const dbf::RecordCursor &q, const ApplicationColumns &c)
{
    AnpisApplication a;
    a.key = q.integer(c.key);
    a.number = numberText(q, c.number);
    a.applicationDate = q.date(c.date);
    a.cnp = q.text(c.cnp);
    a.applicant = q.text(c.applicant);
    a.childrenUnder14 = q.integer(c.under14);
    a.children14To18 = q.integer(c.from14);
    a.memberCount = q.integer(c.members);
    a.members = numberText(q, c.members);
    a.locality = q.text(c.locality);
    a.address = q.text(c.address);
    a.rooms = numberText(q, c.rooms);
    a.totalIncome = numberText(q, c.income);
    a.incomePerMember = numberText(q, c.perMember);
    a.dispositionNumber = q.text(c.disposition);
    a.dispositionDate = q.date(c.dispositionDate);
    a.civilStatus = q.text(c.civil);
    a.occupation = q.text(c.occupation);
    a.total = q.currency(c.total);
    a.wood = q.currency(c.wood);
    a.electricity = q.currency(c.electricity);
    a.gas = q.currency(c.gas);
    a.thermal = q.currency(c.thermal);
    a.cnpElectricity = q.text(c.cnpE);
    a.supplierElectricity = q.text(c.supplierE);
    a.placeElectricity = q.text(c.placeE);
    a.clientElectricity = q.text(c.clientE);
    a.cnpGas = q.text(c.cnpG);
    a.supplierGas = q.text(c.supplierG);
    a.placeGas = q.text(c.placeG);
    a.clientGas = q.text(c.clientG);
    a.cnpThermal = q.text(c.cnpT);
    a.supplierThermal = q.text(c.supplierT);
    a.clientThermal = q.text(c.clientT);
    return a;
}

// The members of the month's exported applications, read once: their records kept as they are
// in the file (a few dozen bytes each), found by application in the order of NROM.
class MonthsMembers {
public:
    MonthsMembers(dbf::Database &db, std::vector<qint64> applications)
    {
        MonthMembers q(db, std::move(applications));
        layout_ = q.layout();
        const int application = q.column("NRCRT"), order = q.column("NROM");
        cnp_ = q.column("CNP");
        name_ = q.column("TITULAR");
        relation_ = q.column("CALITATE");
        income_ = q.column("VENIT");
        const size_t length = size_t(layout_.recordLength());
        std::vector<Member> members;
        while (q.next()) {
            members.push_back({q.integer(application), q.isNull(order), q.currency(order), quint32(members.size())});
            records_.insert(records_.end(), q.record(), q.record() + length);
        }
        // SQL's ORDER BY NROM: blanks first, ties in the file's order.
        std::stable_sort(members.begin(), members.end(), [](const Member &a, const Member &b) {
            return std::tie(a.application, b.blank, a.order) < std::tie(b.application, a.blank, b.order);
        });
        for (size_t k = 0; k < members.size(); ++k) {
            if (k == 0 || members[k].application != members[k - 1].application)
                ranges_.insert(members[k].application, {k, k});
            ranges_[members[k].application].second = k + 1;
        }
        order_.reserve(members.size());
        for (const Member &m : members)
            order_.push_back(m.record);
    }

    QList<AnpisMember> of(qint64 application) const
    {
        QList<AnpisMember> people;
        const auto range = ranges_.constFind(application);
        if (range == ranges_.cend())
            return people;
        for (size_t k = range->first; k < range->second; ++k) {
            const unsigned char *record = records_.data() + size_t(order_[k]) * size_t(layout_.recordLength());
            AnpisMember member;
            member.cnp = layout_.text(record, cnp_);
            member.name = layout_.text(record, name_);
            member.relation = layout_.text(record, relation_);
            member.income = layout_.currency(record, income_);
            member.incomeText = layout_.isNull(record, income_) ? QString() : member.income.toString();
            people << member;
        }
        return people;
    }

private:
    struct Member {
        qint64 application;
        bool blank;
        Currency order;
        quint32 record;
    };
    dbf::RecordLayout layout_;
    int cnp_ = -1, name_ = -1, relation_ = -1, income_ = -1;
    std::vector<unsigned char> records_;
    std::vector<quint32> order_;
    QHash<qint64, std::pair<size_t, size_t>> ranges_;
};

// The keys of the month's applications with an aid, in the file's order.
std::vector<qint64> applicationsWithAid(dbf::Database &db, int monthKey)
{
    MonthApplications q(db, monthKey);
    const ApplicationColumns c(q);
    std::vector<qint64> keys;
    while (q.next())
        if (hasAid(q, c))
            keys.push_back(q.integer(c.key));
    return keys;
}

// Calls `visit` for each application of the month with an aid, in the order of NR_CERE, with
// its members; returns how many.
qsizetype forEachApplication(dbf::Database &db, int monthKey, const MonthsMembers &members,
                             const std::function<void(const AnpisApplication &)> &visit)
{
    MonthApplications q(db, monthKey);
    // A month of 50 000 applications is some 50 MB of records: past a few, they are read again
    // in the export's order rather than kept.
    q.keepAtMost(4u << 20);
    q.orderBy(QStringLiteral("NR_CERE"));
    q.orderBy(QStringLiteral("NRCRT"));
    const ApplicationColumns c(q);
    qsizetype count = 0;
    while (q.next()) {
        if (!hasAid(q, c))
            continue;
        AnpisApplication a = applicationAt(q, c);
        a.people = members.of(a.key);
        visit(a);
        ++count;
    }
    return count;
}

void writeHead(Writer &w, const OfficeSettings &office, const QString &workMonth, qsizetype count)
{
    w.start("date");
    w.attribute("judet", office.county);
    w.attribute("cifuat", office.fiscalCode);
    w.attribute("primaria", office.uatName);
    w.attribute("nrCereri", QString::number(count));
    w.attribute("anul", workMonth.mid(3, 4));
    w.attribute("luna", workMonth.left(2));
}

void writeApplication(Writer &w, const AnpisApplication &a, int id, const Currency &percentage, const QString &previousMonth);

const QString kZeroPercentage = QStringLiteral("\rProcentul de compensare Cu1 de la Administrare este 0!");

QString previousMonthOf(const QString &workMonth)
{
    const int monthKey = MonthKey(workMonth);
    return QStringLiteral("%1").arg((monthKey + 11) % 12 + 1, 2, 10, QChar(u'0'));
}

}  // namespace

QList<AnpisApplication> anpisApplications(dbf::Database &db, int monthKey)
{
    QList<AnpisApplication> applications;
    std::vector<qint64> keys = applicationsWithAid(db, monthKey);
    if (keys.empty())
        return applications;
    const MonthsMembers members(db, std::move(keys));
    forEachApplication(db, monthKey, members, [&](const AnpisApplication &a) { applications << a; });
    return applications;
}

namespace {

void writeApplication(Writer &w, const AnpisApplication &a, int id, const Currency &percentage, const QString &previousMonth)
{
    const QString applicationDate = text::formatDate(a.applicationDate);
    const QString dispositionDate = text::formatDate(a.dispositionDate);
    w.start("cereri");
    w.attribute("idCerere", QString::number(id));
    w.attribute("nrinreg", a.number);
    w.attribute("datareg", applicationDate);
    w.attribute("cnpt", a.cnp);
    w.attribute("titcont", a.applicant);
    w.attribute("iban", {});
    w.attribute("banca", {});
    w.attribute("datacer", applicationDate);
    w.attribute("nrcop", QString::number(a.childrenUnder14 + a.children14To18));
    w.attribute("nrmaj", QString::number(a.memberCount - a.childrenUnder14 - a.children14To18));

    w.empty("cereriAdr");
    w.attribute("localitate", a.locality);
    w.attribute("strada", a.address);
    for (const char *blank : {"numar", "bl", "sc", "et", "ap", "sector", "email", "telefon"})
        w.attribute(blank, {});
    w.attribute("modloc", QStringLiteral("casa cu curte"));
    w.attribute("nrcam", a.rooms);
    w.attribute("rjloc", QStringLiteral("proprietate personala"));
    w.attribute("provloc", QStringLiteral("mostenire"));
    w.attribute("tiploc", QStringLiteral("TIP B"));

    w.empty("cereriAprb");
    w.attribute("nrmembri", a.members);
    w.attribute("vt", a.totalIncome);
    w.attribute("vm", a.incomePerMember);

    w.start("drepturi");
    w.empty("drepturiAI");
    w.attribute("cnpctr", a.cnp);
    w.attribute("tipaj", QStringLiteral("termica"));
    w.attribute("furnizor", a.supplierThermal);
    w.attribute("codabonat", {});
    w.attribute("codloc", a.clientThermal);
    // multiplied first: TOTAL 30 of Cu1 90 is 33.3333, not 33.33 from a rounded quotient
    w.attribute("procent", ((a.total * 100) / percentage).toString());
    w.attribute("valref", a.total.toString());
    w.attribute("nrdisp", a.dispositionNumber);
    w.attribute("datadisp", dispositionDate);
    const Supplement supplements[] = {
        {"lemne", a.wood, a.cnp, {}, {}, {}},
        {"electric", a.electricity, a.cnpElectricity, a.supplierElectricity, a.placeElectricity, a.clientElectricity},
        {"gaz", a.gas, a.cnpGas, a.supplierGas, a.placeGas, a.clientGas},
        {"termica", a.thermal, a.cnpThermal, a.supplierThermal, {}, a.clientThermal},
    };
    for (const Supplement &s : supplements) {
        if (s.amount.roundHalfEven() <= 0)
            continue;
        w.empty("drepturiSup");
        w.attribute("cnpctr", s.cnp);
        w.attribute("tipaj", QString::fromLatin1(s.kind));
        w.attribute("furnizor", s.supplier);
        w.attribute("codabonat", s.subscriber);
        w.attribute("codloc", s.place);
        w.attribute("suma", s.amount.toString());
        w.attribute("nrdisp", a.dispositionNumber);
        w.attribute("datadisp", dispositionDate);
    }
    w.end();  // drepturi

    qint64 incomes = 0;
    for (const AnpisMember &m : a.people)
        incomes += m.income.roundHalfEven();
    w.start("persoane");
    w.attribute("nrpersoane", QString::number(a.people.size()));
    w.attribute("venitpers", QString::number(incomes));
    for (const AnpisMember &m : a.people) {
        const bool applicant = m.relation == QLatin1String("beneficiar");
        const qsizetype blank = m.name.indexOf(u' ');
        w.empty("persoaneM");
        w.attribute("cnp", m.cnp);
        w.attribute("nume", blank < 0 ? QString() : m.name.left(blank));
        w.attribute("prenume", blank < 0 ? m.name : m.name.mid(blank + 1));
        w.attribute("tipci", QStringLiteral("CI"));
        w.attribute("serie", QStringLiteral("."));
        w.attribute("nrci", QStringLiteral("."));
        w.attribute("elibci", QStringLiteral("SPCLEP"));
        // the applicant's own civil status and occupation: no other member carries them,
        // not even empty
        if (applicant) {
            w.attribute("stareciv", a.civilStatus);
            w.attribute("sprof", a.occupation);
        }
        w.attribute("hand", QStringLiteral("NU"));
        w.attribute("reltit", applicant ? QStringLiteral("Titular") : m.relation);
        w.attribute("venit", m.incomeText);
    }
    w.end();  // persoane

    w.start("venituri");
    w.attribute("lunav", previousMonth);
    w.attribute("vt", a.totalIncome);
    w.empty("venituriC");
    w.attribute("codv", QStringLiteral("31"));
    w.attribute("sumav", a.totalIncome);
    w.end();  // venituri

    w.end();  // cereri
}

}  // namespace

QByteArray anpisXml(const QList<AnpisApplication> &applications, const OfficeSettings &office, const QString &workMonth,
                    QString *error, const std::function<void()> &step)
{
    const Currency percentage = office.percentages[0];
    if (percentage.isZero()) {
        *error = kZeroPercentage;
        return {};
    }
    const QString previousMonth = previousMonthOf(workMonth);
    Writer w;
    writeHead(w, office, workMonth, applications.size());
    int running = 0;
    for (const AnpisApplication &a : applications) {
        writeApplication(w, a, ++running, percentage, previousMonth);
        if (step)
            step();
    }
    w.end();  // date
    w.finish();
    return w.bytes();
}

AnpisOutcome exportAnpis(Session &session, const QString &workMonth, const QString &folder, QString *error,
                         const std::function<void(int count)> &begin, const std::function<void()> &step)
{
    // The file is named by the fiscal code: one that is not the office's digits names no file.
    if (const QString problem = session.office().identityProblem(); !problem.isEmpty()) {
        *error = problem.trimmed();
        return AnpisOutcome::Failed;
    }
    const QString target = QDir(folder).filePath(anpisFileName(session.office().fiscalCode));
    dbf::Database &db = session.store().db();
    const int monthKey = MonthKey(workMonth);
    try {
        std::vector<qint64> keys = applicationsWithAid(db, monthKey);
        if (keys.empty())
            return AnpisOutcome::NoApplications;
        const qsizetype count = qsizetype(keys.size());
        if (begin)
            begin(int(count));
        const Currency percentage = session.office().percentages[0];
        if (percentage.isZero()) {
            *error = kZeroPercentage;
            return AnpisOutcome::Failed;
        }
        const MonthsMembers members(db, std::move(keys));
        AtomicFile file(target);
        if (!file.open()) {
            *error = file.errorString();
            return AnpisOutcome::Failed;
        }
        {
            // The document goes to the file an application at a time.
            Writer w;
            writeHead(w, session.office(), workMonth, count);
            const QString previousMonth = previousMonthOf(workMonth);
            int running = 0;
            const qsizetype written = forEachApplication(db, monthKey, members, [&](const AnpisApplication &a) {
                writeApplication(w, a, ++running, percentage, previousMonth);
                file.write(w.bytes());
                w.bytes().clear();
                if (step)
                    step();
            });
            w.end();  // date
            w.finish();
            file.write(w.bytes());
            // Another PC changed the month between the two readings: the count at the head
            // would not be the file's.
            if (written != count) {
                file.cancel();
                *error = QStringLiteral("Cererile lunii s-au schimbat in timpul exportului; incercati din nou.");
                return AnpisOutcome::Failed;
            }
        }
        if (!file.commit()) {
            *error = file.errorString();
            return AnpisOutcome::Failed;
        }
    } catch (const dbf::DbError &e) {
        *error = e.message();
        return AnpisOutcome::Failed;
    }
    return AnpisOutcome::Written;
}

}  // namespace vatrix
