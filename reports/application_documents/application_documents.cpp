#include "reports/application_documents/application_documents.h"

#include "core/validators/cnp.h"
#include "core/dbf/dbf_table.h"
#include "core/dbf/sql_database.h"
#include "core/file_utils.h"
#include "core/office_settings.h"
#include "core/store.h"
#include "core/text/formats.h"
#include "documents/rtf/rtf_replace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace vatrix {

namespace {

QString mark(bool on) { return on ? QStringLiteral("X") : QStringLiteral(" "); }
QString money2(Currency c) { return c.toFixed(2); }
// Cents and beyond cut off, as the referat prints the supplements.
QString integerPart(Currency c) { return QString::number(c.raw() / Currency::kScale); }
QString numberText(qint64 n) { return text::formatGeneral(double(n)); }
bool positive(Currency c) { return c.raw() > 0; }

bool asked(const ApplicationFacts &a) { return !a.withAid.trimmed().isEmpty(); }

// The boxes of the heating system: thermal energy when the heating aid or its supplement is asked,
// the others by their supplements.
void addHeatingBoxes(DocumentPairs &pairs, const ApplicationFacts &a)
{
    pairs.append({QStringLiteral("[HT]"), mark(asked(a) || positive(a.thermal))});
    pairs.append({QStringLiteral("[HG]"), mark(positive(a.gas))});
    pairs.append({QStringLiteral("[HE]"), mark(positive(a.electricity))});
    pairs.append({QStringLiteral("[HL]"), mark(positive(a.wood))});
}

// One line per member, repeated by the engine; one dash when the program holds none, so the
// placeholder never stays in the document.
void addMembers(DocumentPairs &pairs, const ApplicationFacts &a)
{
    for (qsizetype i = 0; i < a.members.size(); ++i) {
        const MemberFacts &m = a.members[i];
        QString line = QString::number(i + 1) + QStringLiteral(". ") + m.name;
        if (!m.cnp.isEmpty())
            line += QStringLiteral(", CNP ") + m.cnp;
        if (!m.role.isEmpty())
            line += QStringLiteral(", ") + m.role;
        line += QStringLiteral(", venit net ") + money2(m.income) + QStringLiteral(" lei");
        pairs.append({QStringLiteral("[Membru]"), line});
    }
    if (a.members.isEmpty())
        pairs.append({QStringLiteral("[Membru]"), QStringLiteral("-")});
}

// The family table of the full form, one template row repeated: a row per member, then blank
// rows (blank, not dotted) up to the form's usual length for the ones the office adds by hand.
// Each column's values go in a run of their own, as the engine repeats a row.
void addFamilyTable(DocumentPairs &pairs, const ApplicationFacts &a)
{
    const qsizetype rows = std::max<qsizetype>(a.members.size(), kFamilyTableRows);
    const std::pair<QString, QString (*)(const MemberFacts &)> columns[] = {
        {QStringLiteral("[MNUME]"), [](const MemberFacts &m) { return m.name; }},
        {QStringLiteral("[MCNP]"), [](const MemberFacts &m) { return m.cnp; }},
        {QStringLiteral("[MREL]"), [](const MemberFacts &m) { return m.role; }},
        {QStringLiteral("[MVENIT]"), [](const MemberFacts &m) { return money2(m.income); }},
    };
    for (qsizetype i = 0; i < rows; ++i)
        pairs.append({QStringLiteral("[MNR]"), QString::number(i + 1)});
    for (const auto &[name, value] : columns)
        for (qsizetype i = 0; i < rows; ++i)
            pairs.append({name, i < a.members.size() ? value(a.members[i]) : QStringLiteral(" ")});
}

// The application's number once it has one; dots for the office to write otherwise.
QString registrationNumber(const ApplicationFacts &a) { return a.number > 0 ? numberText(a.number) : QString(); }

const QString NotAsked = QStringLiteral("nesolicitat");
QString supplementText(Currency amount) { return positive(amount) ? integerPart(amount) + QStringLiteral(" lei") : NotAsked; }

QString roomsText(const ApplicationFacts &a) { return a.rooms > 0 ? QString::number(a.rooms) : QString(); }

bool fillBody(TRTFReplace &rtf, const DocumentPairs &pairs)
{
    for (const auto &[name, value] : pairs)
        rtf.AddPair(name, value);
    return true;
}

bool failWith(TRTFReplace &rtf, QString *error)
{
    if (error)
        *error = rtf.errorString();
    return false;
}

// Template body up to the end marker filled, the rest copied; nothing replaces `dest` unless
// the whole document was written.
bool writeUntilMarker(const QString &templatePath, const QString &dest, const DocumentPairs &pairs, QString *error)
{
    TRTFReplace rtf;
    rtf.setRTFSursa(templatePath);
    rtf.setRTFDest(dest);
    if (!rtf.StartDoc())
        return failWith(rtf, error);
    fillBody(rtf, pairs);
    if (!rtf.AddBodyUntil(QByteArray(kBodyEndMarker)) || !rtf.EndDoc())
        return failWith(rtf, error);
    return true;
}

}  // namespace

ApplicationFacts applicationFromRow(const dbf::Query &row)
{
    ApplicationFacts a;
    a.key = row.integer(QStringLiteral("NRCRT"));
    a.number = row.integer(QStringLiteral("NR_CERE"));
    a.date = row.date(QStringLiteral("DATACERE"));
    a.name = row.text(QStringLiteral("SUBSEMN"));
    a.cnp = row.text(QStringLiteral("CNP")).trimmed();
    a.address = row.text(QStringLiteral("ADRESA"));
    a.locality = row.text(QStringLiteral("LOCALIT"));
    a.withAid = row.text(QStringLiteral("CUAJUT"));
    a.status = row.text(QStringLiteral("STATUT"));
    a.totalIncome = row.currency(QStringLiteral("TVENIT"));
    a.averageIncome = row.currency(QStringLiteral("VENITM"));
    a.percent = row.currency(QStringLiteral("CUANTUM"));
    a.total = row.currency(QStringLiteral("TOTAL"));
    a.tariff = row.currency(QStringLiteral("TARIF"));
    a.maxAid = row.currency(QStringLiteral("VALMAX"));
    a.wood = row.currency(QStringLiteral("SUMAL"));
    a.gas = row.currency(QStringLiteral("SUMAG"));
    a.electricity = row.currency(QStringLiteral("SUMAE"));
    a.thermal = row.currency(QStringLiteral("SUMAT"));
    a.gasSupplier = row.text(QStringLiteral("FURNG"));
    a.gasClient = row.text(QStringLiteral("CODCLG"));
    a.gasPlace = row.text(QStringLiteral("PODG"));
    a.electricitySupplier = row.text(QStringLiteral("FURNE"));
    a.electricityClient = row.text(QStringLiteral("CODCLE"));
    a.electricityPlace = row.text(QStringLiteral("PODE"));
    a.thermalSupplier = row.text(QStringLiteral("FURNT"));
    a.thermalClient = row.text(QStringLiteral("CODCLT"));
    a.rooms = row.integer(QStringLiteral("NRCAM"));
    return a;
}

std::optional<ApplicationFacts> readApplication(Store &store, qint64 key)
{
    dbf::Query q(store.db(), QStringLiteral("SELECT * FROM Cereri WHERE NRCRT=?"), {key});
    if (!q.next())
        return std::nullopt;
    ApplicationFacts a = applicationFromRow(q);
    dbf::Query m(store.db(), QStringLiteral("SELECT TITULAR, CNP, CALITATE, VENIT FROM Oameni WHERE NRCRT=? ORDER BY NROM"),
                 {key});
    while (m.next())
        a.members.append({m.text(0).trimmed(), m.text(1).trimmed(), m.text(2).trimmed(), m.currency(3)});
    return a;
}

ApplicantName splitApplicantName(const QString &fullName)
{
    const qsizetype blank = fullName.indexOf(u' ');
    if (blank < 0)
        return {fullName, {}};
    return {fullName.left(blank), fullName.mid(blank + 1)};
}

QString domicileOf(const QString &address, const QString &locality)
{
    QString text = address.trimmed();
    if (!locality.trimmed().isEmpty())
        text += QStringLiteral(", ") + locality.trimmed();
    return text;
}

bool isMaleCnp(const QString &cnp)
{
    return validators::CnpNamesAMan(cnp);
}

QString inquiryFilePath(const QString &dataFolder, const QString &cnp)
{
    const QString c = cnp.trimmed();
    if (c.isEmpty())
        return {};
    for (QChar ch : c)
        if (!((ch >= u'0' && ch <= u'9') || (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z')))
            return {};
    return QDir(dataFolder).filePath(plainFileName(u'A' + c + QStringLiteral(".rtf")));
}

DocumentPairs applicationFormPairs(const ApplicationFacts &a, const OfficeSettings &office)
{
    const ApplicantName n = splitApplicantName(a.name);
    const bool gas = positive(a.gas);
    auto gasValue = [gas](const QString &v) { return gas ? u' ' + v : QStringLiteral("-"); };
    DocumentPairs pairs = {
        {QStringLiteral("[UAT]"), office.uatName},
        {QStringLiteral("[NUME]"), n.surname},
        {QStringLiteral("[PRENUME]"), n.firstName},
        {QStringLiteral("[CNP]"), a.cnp},
        {QStringLiteral("[TVENIT]"), money2(a.totalIncome)},
        {QStringLiteral("[VENITM]"), money2(a.averageIncome)},
        {QStringLiteral("[NUMEP]"), a.name},
        // a box like the others: " " when the heating aid is not asked (an empty value prints dots)
        {QStringLiteral("[AI]"), mark(asked(a))},
        {QStringLiteral("[SU]"), mark(positive(a.wood + a.gas + a.electricity + a.thermal))},
        {QStringLiteral("[SL]"), mark(positive(a.wood))},
        {QStringLiteral("[SG]"), mark(gas)},
        {QStringLiteral("[FURNG]"), gasValue(a.gasSupplier)},
        {QStringLiteral("[CODCLG]"), gasValue(a.gasClient)},
        {QStringLiteral("[PODG]"), gasValue(a.gasPlace)},
        {QStringLiteral("[SE]"), mark(positive(a.electricity))},
        {QStringLiteral("[ST]"), mark(positive(a.thermal))},
        {QStringLiteral("[FURNTI]"), a.thermalSupplier},
        {QStringLiteral("[CODCLTI]"), a.thermalClient},
        {QStringLiteral("[FURNT]"), u' ' + a.thermalSupplier},
        {QStringLiteral("[FURNE]"), u' ' + a.electricitySupplier},
        {QStringLiteral("[CODCLT]"), u' ' + a.thermalClient},
        {QStringLiteral("[CODCLE]"), u' ' + a.electricityClient},
        {QStringLiteral("[PODE]"), u' ' + a.electricityPlace},
        {QStringLiteral("[NR_CERE]"), registrationNumber(a)},
        {QStringLiteral("[DATACERE]"), text::formatDate(a.date)},
        // the applicant's own domicile (the town hall is [UAT]), rooms and household
        {QStringLiteral("[LOCALITATE]"), a.locality.trimmed()},
        {QStringLiteral("[ADRESA]"), a.address.trimmed()},
        {QStringLiteral("[NRCAM]"), roomsText(a)},
    };
    addHeatingBoxes(pairs, a);
    addMembers(pairs, a);
    addFamilyTable(pairs, a);
    return pairs;
}

DocumentPairs inquiryPairs(const ApplicationFacts &a, const OfficeSettings &office, QDate today)
{
    const ApplicantName n = splitApplicantName(a.name);
    // The holder's name once: a name added twice in a row would make the engine write every
    // template line holding it twice.
    DocumentPairs pairs = {
        {QStringLiteral("[UAT]"), office.uatName},
        {QStringLiteral("[TITULAR]"), a.name},
        {QStringLiteral("[NUME]"), n.surname},
        {QStringLiteral("[PRENUME]"), n.firstName},
        {QStringLiteral("[NR_CERE]"), registrationNumber(a)},
        {QStringLiteral("[DATAAZI]"), text::formatDate(today)},
        {QStringLiteral("[DATACERE]"), text::formatDate(a.date)},
        {QStringLiteral("[CNP]"), a.cnp},
        {QStringLiteral("[TVENIT]"), money2(a.totalIncome)},
        {QStringLiteral("[VENITM]"), money2(a.averageIncome)},
        {QStringLiteral("[INTOCMIT]"), office.preparedBy},
        {QStringLiteral("[Domiciliu]"), domicileOf(a.address, a.locality)},
        {QStringLiteral("[NRCAM]"), roomsText(a)},
    };
    addHeatingBoxes(pairs, a);
    addMembers(pairs, a);
    return pairs;
}

DocumentPairs referatPairs(const ApplicationFacts &a, const OfficeSettings &office)
{
    return {
        {QStringLiteral("[JUDET]"), office.county},
        {QStringLiteral("[Dlui]"), isMaleCnp(a.cnp) ? QStringLiteral("domnului ") : QStringLiteral("doamnei ")},
        {QStringLiteral("[NUME]"), a.name},
        {QStringLiteral("[NRREF]"), numberText(a.number)},
        {QStringLiteral("[DATAREF]"), text::formatDate(a.date)},
        {QStringLiteral("[NRCERERE]"), numberText(a.number)},
        {QStringLiteral("[DATACERERE]"), text::formatDate(a.date)},
        {QStringLiteral("[Domiciliu]"), domicileOf(a.address, a.locality)},
        {QStringLiteral("[CNP]"), a.cnp},
        {QStringLiteral("[SUMA]"), QString::number(a.percent.roundHalfEven())},
        // An amount of money shown in whole lei: halves up, as everywhere in the program.
        {QStringLiteral("[TOTAL]"), QString::number(a.total.roundHalfUp())},
        {QStringLiteral("[TARIF]"), money2(a.tariff)},
        {QStringLiteral("[VALMAX]"), money2(a.maxAid)},
        {QStringLiteral("[INTOCMIT]"), office.preparedBy},
        {QStringLiteral("[SECRETAR]"), office.deputyMayor},
        {QStringLiteral("[DIRECTOR]"), office.director},
        {QStringLiteral("[LOCALIT]"), office.uatName},
        {QStringLiteral("[SUPL]"), integerPart(a.wood)},
        {QStringLiteral("[SUPG]"), integerPart(a.gas)},
        {QStringLiteral("[SUPT]"), integerPart(a.thermal)},
        {QStringLiteral("[SUPE]"), integerPart(a.electricity)},
        // The proposal's rows say what was not asked instead of "0 %" or "0 lei".
        {QStringLiteral("[PROCENT]"), asked(a) ? QString::number(a.percent.roundHalfEven()) + QStringLiteral(" %") : NotAsked},
        {QStringLiteral("[TARIFLEI]"), asked(a) ? money2(a.tariff) + QStringLiteral(" lei") : NotAsked},
        {QStringLiteral("[VALMAXLEI]"), asked(a) ? money2(a.maxAid) + QStringLiteral(" lei") : NotAsked},
        {QStringLiteral("[TOTALLEI]"), asked(a) ? QString::number(a.total.roundHalfUp()) + QStringLiteral(" lei") : NotAsked},
        {QStringLiteral("[SUPLLEI]"), supplementText(a.wood)},
        {QStringLiteral("[SUPGLEI]"), supplementText(a.gas)},
        {QStringLiteral("[SUPELEI]"), supplementText(a.electricity)},
        {QStringLiteral("[SUPTLEI]"), supplementText(a.thermal)},
    };
}

bool writeApplicationForm(const QString &templatePath, const QString &dest, const ApplicationFacts &a,
                          const OfficeSettings &office, QString *error)
{
    return writeUntilMarker(templatePath, dest, applicationFormPairs(a, office), error);
}

bool writeInquiry(const QString &templatePath, const QString &dest, const ApplicationFacts &a,
                  const OfficeSettings &office, QDate today, QString *error)
{
    return writeUntilMarker(templatePath, dest, inquiryPairs(a, office, today), error);
}

QList<ApplicationFacts> approvedInRange(Store &store, int monthKey, qint64 first, qint64 last)
{
    dbf::Query q(store.db(),
                 QStringLiteral("SELECT * FROM Cereri WHERE LUNACRT=? AND NR_CERE>=? AND NR_CERE<=? AND STATUT=? "
                                "ORDER BY NR_CERE, NRCRT"),
                 {monthKey, first, last, QStringLiteral("APROBAT")});
    QList<ApplicationFacts> list;
    while (q.next())
        list << applicationFromRow(q);
    return list;
}

bool writeReferats(const QString &templatePath, const QString &dest, const QList<ApplicationFacts> &applications,
                   const OfficeSettings &office, QString *error)
{
    TRTFReplace rtf;
    rtf.setRTFSursa(templatePath);
    rtf.setRTFDest(dest);
    if (!rtf.StartDoc())
        return failWith(rtf, error);
    for (qsizetype i = 0; i < applications.size(); ++i) {
        fillBody(rtf, referatPairs(applications[i], office));
        if (!rtf.AddBody(1))
            return failWith(rtf, error);
        if (i + 1 < applications.size() && !rtf.AddPageBreak())
            return failWith(rtf, error);
    }
    if (!rtf.EndDoc())
        return failWith(rtf, error);
    return true;
}

ReferatsOutcome writeMonthReferats(Store &store, const OfficeSettings &office, int monthKey, qint64 first, qint64 last,
                                   const QString &dataFolder, const std::function<QString()> &destination)
{
    ReferatsOutcome outcome;
    const QList<ApplicationFacts> applications = approvedInRange(store, monthKey, first, last);
    if (applications.isEmpty()) {
        outcome.message = QStringLiteral("Nu exista nici o cerere in intervalul %1 - %2 !").arg(first).arg(last);
        return outcome;
    }
    QString error;
    const QString dest = destination();
    if (dest.isEmpty()
        || !writeReferats(QDir(dataFolder).filePath(QString::fromLatin1(kReferatTemplate)), dest, applications, office,
                          &error)) {
        outcome.message = QStringLiteral("Nu pot scrie pe harddisk!\r") + error;
        return outcome;
    }
    outcome.written = true;
    outcome.path = dest;
    outcome.count = int(applications.size());
    return outcome;
}

QList<dbf::FieldSpec> personsTableFields()
{
    return {dbf::Char(QStringLiteral("NUME"), 32), dbf::Char(QStringLiteral("CNP"), 13),
            dbf::Decimal(QStringLiteral("NR_CERE"), 10, 0), dbf::Char(QStringLiteral("TIPC"), 24)};
}

PersonsTableResult writePersonsTable(Store &store, int monthKey, const QString &target, const QString &temporaryFolder,
                                     QString *error)
{
    auto failed = [error](const QString &why) {
        if (error)
            *error = why;
        return PersonsTableResult::Failed;
    };
    const QString work = TempFileName(temporaryFolder, QStringLiteral("O"), QStringLiteral(".dbf"));
    if (work.isEmpty())
        return failed(QStringLiteral("Nu pot crea un fisier temporar in ") + temporaryFolder);
    QString why;
    if (!dbf::createTable(work, personsTableFields(), &why))
        return failed(why);

    // One row per person of an application; a member recorded twice keeps the larger role text.
    static const QString kWorkTable = QStringLiteral("PersoaneExport");
    dbf::Database &db = store.db();
    try {
        db.attach(kWorkTable, work);
        db.exec(QStringLiteral("INSERT INTO PersoaneExport (NUME, CNP, NR_CERE, TIPC) "
                               "SELECT A.TITULAR, A.CNP, B.NR_CERE, MAX(substr(? || A.CALITATE, 1, 24)) "
                               "FROM Oameni A JOIN Cereri B ON A.NRCRT=B.NRCRT WHERE B.LUNACRT=? "
                               "GROUP BY A.TITULAR, A.CNP, B.NR_CERE ORDER BY A.TITULAR COLLATE RO, A.CNP, B.NR_CERE"),
                {QStringLiteral("Termica "), monthKey});
        db.detach(kWorkTable);
    } catch (const dbf::DbError &e) {
        if (db.isAttached(kWorkTable))
            db.detach(kWorkTable);
        QFile::remove(work);
        return failed(e.message());
    }

    // The finished table takes the target's place in one step: a target held open elsewhere
    // stays whole, and so does the old table when anything else goes wrong. Only a target that
    // would not give way is "in use"; a copy that could not be written (a full disk) says so.
    const bool existed = QFileInfo::exists(target);
    bool refused = false;
    if (!moveFileReplacing(work, target, &why, &refused)) {
        QFile::remove(work);
        if (existed && refused)
            return PersonsTableResult::TargetInUse;
        return failed(why);
    }
    return PersonsTableResult::Written;
}

}  // namespace vatrix
