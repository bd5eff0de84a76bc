#include "reports/anpis/anpis_export.h"

#include "core/dbf/sql_database.h"
#include "core/file_utils.h"
#include "core/office_settings.h"
#include "core/session.h"
#include "core/text/formats.h"
#include "core/text/month_key.h"

#include <QBuffer>
#include <QDir>
#include <QXmlStreamWriter>

namespace vatrix {

namespace {

// A blank numeric field stays blank in the file, as the table shows it.
QString numberText(const dbf::Query &q, const char *field)
{
    const int column = q.columnIndex(QLatin1String(field));
    return q.isNull(column) ? QString() : q.currency(column).toString();
}

QString fieldText(const dbf::Query &q, const char *field) { return q.text(QLatin1String(field)); }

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
    explicit Writer(QByteArray *bytes) : buffer_(bytes), xml_(&buffer_)
    {
        buffer_.open(QIODevice::WriteOnly);
        xml_.setAutoFormatting(true);
        xml_.setAutoFormattingIndent(2);
        xml_.writeStartDocument(QStringLiteral("1.0"));
    }
    void start(const char *name) { xml_.writeStartElement(QLatin1String(name)); }
    void empty(const char *name) { xml_.writeEmptyElement(QLatin1String(name)); }
    void end() { xml_.writeEndElement(); }
    void attribute(const char *name, const QString &value) { xml_.writeAttribute(QLatin1String(name), xmlSafe(value)); }
    void finish() { xml_.writeEndDocument(); }

private:
    QBuffer buffer_;
    QXmlStreamWriter xml_;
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

QList<AnpisApplication> anpisApplications(dbf::Database &db, int monthKey)
{
    QList<AnpisApplication> applications;
    dbf::Query q(db, QStringLiteral("SELECT * FROM Cereri WHERE LUNACRT=? AND TOTAL>0 ORDER BY NR_CERE, NRCRT"), {monthKey});
    while (q.next()) {
        AnpisApplication a;
        a.key = q.integer(QStringLiteral("NRCRT"));
        a.number = numberText(q, "NR_CERE");
        a.applicationDate = q.date(QStringLiteral("DATACERE"));
        a.cnp = fieldText(q, "CNP");
        a.applicant = fieldText(q, "SUBSEMN");
        a.childrenUnder14 = q.integer(QStringLiteral("COPII14"));
        a.children14To18 = q.integer(QStringLiteral("COPII18"));
        a.memberCount = q.integer(QStringLiteral("NR_MEMBRI"));
        a.members = numberText(q, "NR_MEMBRI");
        a.locality = fieldText(q, "LOCALIT");
        a.address = fieldText(q, "ADRESA");
        a.rooms = numberText(q, "NRCAM");
        a.totalIncome = numberText(q, "TVENIT");
        a.incomePerMember = numberText(q, "VENITM");
        a.dispositionNumber = fieldText(q, "NR_DISP");
        a.dispositionDate = q.date(QStringLiteral("DATADISP"));
        a.civilStatus = fieldText(q, "STCIV");
        a.occupation = fieldText(q, "SITPROF");
        a.total = q.currency(QStringLiteral("TOTAL"));
        a.wood = q.currency(QStringLiteral("SUMAL"));
        a.electricity = q.currency(QStringLiteral("SUMAE"));
        a.gas = q.currency(QStringLiteral("SUMAG"));
        a.thermal = q.currency(QStringLiteral("SUMAT"));
        a.cnpElectricity = fieldText(q, "CNPE");
        a.supplierElectricity = fieldText(q, "FURNE");
        a.placeElectricity = fieldText(q, "PODE");
        a.clientElectricity = fieldText(q, "CODCLE");
        a.cnpGas = fieldText(q, "CNPG");
        a.supplierGas = fieldText(q, "FURNG");
        a.placeGas = fieldText(q, "PODG");
        a.clientGas = fieldText(q, "CODCLG");
        a.cnpThermal = fieldText(q, "CNPT");
        a.supplierThermal = fieldText(q, "FURNT");
        a.clientThermal = fieldText(q, "CODCLT");
        applications << a;
    }
    if (applications.isEmpty())
        return applications;

    // One look-up per application through the table's key index: reading the whole members
    // table for a month's few thousand applications costs more.
    dbf::Query m(db, QStringLiteral("SELECT CNP, TITULAR, CALITATE, VENIT FROM Oameni WHERE NRCRT=? ORDER BY NROM"));
    for (AnpisApplication &a : applications) {
        m.bind(1, a.key);
        while (m.next()) {
            AnpisMember member;
            member.cnp = m.text(0);
            member.name = m.text(1);
            member.relation = m.text(2);
            member.income = m.currency(3);
            member.incomeText = m.isNull(3) ? QString() : member.income.toString();
            a.people << member;
        }
    }
    return applications;
}

QByteArray anpisXml(const QList<AnpisApplication> &applications, const OfficeSettings &office, const QString &workMonth,
                    QString *error, const std::function<void()> &step)
{
    const Currency percentage = office.percentages[0];
    if (percentage.isZero()) {
        *error = QStringLiteral("\rProcentul de compensare Cu1 de la Administrare este 0!");
        return {};
    }
    const int monthKey = MonthKey(workMonth);
    const QString previousMonth = QStringLiteral("%1").arg((monthKey + 11) % 12 + 1, 2, 10, QChar(u'0'));

    QByteArray bytes;
    Writer w(&bytes);
    w.start("date");
    w.attribute("judet", office.county);
    w.attribute("cifuat", office.fiscalCode);
    w.attribute("primaria", office.uatName);
    w.attribute("nrCereri", QString::number(applications.size()));
    w.attribute("anul", workMonth.mid(3, 4));
    w.attribute("luna", workMonth.left(2));

    int running = 0;
    for (const AnpisApplication &a : applications) {
        const QString applicationDate = text::formatDate(a.applicationDate);
        const QString dispositionDate = text::formatDate(a.dispositionDate);
        w.start("cereri");
        w.attribute("idCerere", QString::number(++running));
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
        if (step)
            step();
    }
    w.end();  // date
    w.finish();
    return bytes;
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
    QList<AnpisApplication> applications;
    try {
        applications = anpisApplications(session.store().db(), MonthKey(workMonth));
    } catch (const dbf::DbError &e) {
        *error = e.message();
        return AnpisOutcome::Failed;
    }
    if (applications.isEmpty())
        return AnpisOutcome::NoApplications;
    if (begin)
        begin(int(applications.size()));
    const QByteArray xml = anpisXml(applications, session.office(), workMonth, error, step);
    if (xml.isEmpty())
        return AnpisOutcome::Failed;
    return writeFileAtomically(target, xml, error) ? AnpisOutcome::Written : AnpisOutcome::Failed;
}

}  // namespace vatrix
