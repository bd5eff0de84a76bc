#include "applications/application_record.h"

#include "core/text/month_key.h"
#include "applications/aid_computation.h"
#include "core/action_log.h"
#include "core/file_utils.h"
#include "core/office_settings.h"
#include "core/store.h"
#include "core/text/birthday.h"
#include "core/text/codepage.h"
#include "core/validators/cnp.h"

#include <QFile>

#include <algorithm>
#include <stdexcept>

namespace vatrix {

// Built on the first call and shared afterwards, so the returned reference stays valid for the
// rest of the run. A code added here needs its text at the same index in CivilStatusTexts: "UC" at
// index 2 goes with "Uniune consensuala ".
const QStringList &CivilStatusCodes()
{
    static const QStringList codes{"C", "N", "UC", "DF", "V", "D"};
    return codes;
}

const QStringList &CivilStatusTexts()
{
    // Some of these texts end in a space, which is part of the string: an exact comparison with a
    // trimmed text fails.
    static const QStringList texts{"Casatorit /a",         "Necasatorit /a ", "Uniune consensuala ",
                                   "Despartit /a in fapt", "Vaduv /a",        "Divortat /a"};
    return texts;
}

// Index 2 pairs "M" with "Studii medii"; inserting a code in the middle without its text would
// shift every later pair.
const QStringList &EducationCodes()
{
    static const QStringList codes{"FS", "G", "M", "S", "C"};
    return codes;
}

const QStringList &EducationTexts()
{
    static const QStringList texts{"Fara studii ", "Studii generale", "Studii medii", "Studii superioare", "Calificari"};
    return texts;
}

const QStringList &ProfessionSuggestions()
{
    static const QStringList texts{"salariat",  "pensionar",          "somer",
                                   "student",   "independent",        "lucrator agricol",
                                   "lucrator ocazional", "elev",      "indemnizatie handicap",
                                   "fara venituri"};
    return texts;
}

// The same two words are written out as literals in CheckApplicationInputs, ComputeStoredAmounts
// and storedValues, so changing a text here alone would break the approval and rejection rules.
const QStringList &StatusTexts()
{
    static const QStringList texts{"APROBAT", "RESPINS"};
    return texts;
}

namespace {

// Yes/no columns hold "X" for yes and an empty text for no; recordFrom reads exactly "X" as true
// and anything else as false.
QString flag(bool set)
{
    return set ? QStringLiteral("X") : QString();
}

// Amounts are bound as text with four decimals, so no binary floating point value comes between
// Currency and the table.
QString money(Currency value)
{
    return value.toFixed(4);
}

// The columns every store writes, in the order of the stored application's statement, with their
// values; `key`, `LUNACRT` and the disposition are added by the insert only.
QList<std::pair<const char *, QVariant>> storedValues(const ApplicationRecord &r)
{
    // Insert and update share this list, so the two cannot drift apart in what they write. VENITM,
    // CUANTUM, VALMAX and TOTAL are taken from the record as they stand, which is why
    // ComputeStoredAmounts has to run before this. An invalid date is stored as null, and a
    // rejection reason is kept only with the status "RESPINS": switching an application back to
    // "APROBAT" clears MOTIVR at the next store.
    return {
        {"LUNADEC", r.startMonthKey},
        {"SUBSEMN", r.applicant},
        {"CNP", r.cnp},
        {"ADRESA", r.address},
        {"LOCALIT", r.locality},
        {"NR_MEMBRI", r.members},
        {"TVENIT", money(r.totalIncome)},
        {"VENITM", money(r.incomePerMember)},
        {"L416", flag(r.socialAid)},
        {"ASF", flag(r.familyAllowance)},
        {"ASOC", r.association},
        {"NRCONT", r.contract},
        {"CUAJUT", flag(r.thermalAid)},
        {"SUMAL", money(r.solidFuel)},
        {"TITG", r.gasHolder},
        {"CNPG", r.gasHolderCnp},
        {"FURNG", r.gasSupplier},
        {"CODCLG", r.gasClientCode},
        {"PODG", r.gasPod},
        {"SUMAG", money(r.gas)},
        {"TITE", r.powerHolder},
        {"CNPE", r.powerHolderCnp},
        {"FURNE", r.powerSupplier},
        {"CODCLE", r.powerClientCode},
        {"PODE", r.powerPod},
        {"SUMAE", money(r.electricity)},
        {"TITT", r.titular},
        {"CNPT", r.titularCnp},
        {"FURNT", r.thermalSupplier},
        {"CODCLT", r.thermalClientCode},
        {"SUMAT", money(r.thermal)},
        {"CUANTUM", money(r.percentage)},
        {"NR_LUNI", r.months},
        {"NR_CERE", r.number},
        {"DATACERE", r.date.isValid() ? QVariant(r.date) : QVariant()},
        {"STATUT", r.status},
        {"CUMODIF", flag(r.modified)},
        {"MOTIVR", r.status == QLatin1String("RESPINS") ? r.rejectionReason : QString()},
        {"STCIV", r.civilStatus},
        {"SITSCOL", r.education},
        {"NRCAM", r.rooms},
        {"TARIF", money(r.tariff)},
        {"VALMAX", money(r.monthlyMaximum)},
        {"TOTAL", money(r.total)},
        {"ASIG", flag(r.insured)},
        {"COPII14", r.children14},
        {"COPII18", r.children18},
        {"SITPROF", r.profession},
    };
}

// The member table names are the program's own ("Oameni" or a temporary table it attached);
// anything else never reaches a statement.
const QString &checkedTable(const QString &table)
{
    // A table name cannot be bound as a parameter and is joined into the SQL text, so only ASCII
    // letters, digits and underscores pass: "Oameni" is accepted, while a name with a space, quote
    // or dot throws. The result is the argument itself by reference, valid as long as the caller's
    // string.
    const bool plain = !table.isEmpty() && std::all_of(table.begin(), table.end(), [](QChar c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
    });
    if (!plain)
        throw std::invalid_argument("member table name");
    return table;
}

// Reads the row the query stands on, so next() must have returned true before. Columns are found
// by name, which makes their order in the table irrelevant. The four computed amounts come back as
// they were stored and are not recalculated from the inputs.
ApplicationRecord recordFrom(const dbf::Query &q)
{
    ApplicationRecord r;
    r.key = q.integer("NRCRT");
    r.startMonthKey = int(q.integer("LUNADEC"));
    r.monthKey = int(q.integer("LUNACRT"));
    r.applicant = q.text("SUBSEMN");
    r.cnp = q.text("CNP");
    r.locality = q.text("LOCALIT");
    r.address = q.text("ADRESA");
    r.members = int(q.integer("NR_MEMBRI"));
    r.totalIncome = q.currency("TVENIT");
    r.association = q.text("ASOC");
    r.contract = q.text("NRCONT");
    r.socialAid = q.text("L416") == QLatin1String("X");
    r.familyAllowance = q.text("ASF") == QLatin1String("X");
    r.thermalAid = q.text("CUAJUT") == QLatin1String("X");
    r.solidFuel = q.currency("SUMAL");
    r.gas = q.currency("SUMAG");
    r.electricity = q.currency("SUMAE");
    r.thermal = q.currency("SUMAT");
    r.gasHolder = q.text("TITG");
    r.gasHolderCnp = q.text("CNPG");
    r.gasSupplier = q.text("FURNG");
    r.gasClientCode = q.text("CODCLG");
    r.gasPod = q.text("PODG");
    r.powerHolder = q.text("TITE");
    r.powerHolderCnp = q.text("CNPE");
    r.powerSupplier = q.text("FURNE");
    r.powerClientCode = q.text("CODCLE");
    r.powerPod = q.text("PODE");
    r.titular = q.text("TITT");
    r.titularCnp = q.text("CNPT");
    r.thermalSupplier = q.text("FURNT");
    r.thermalClientCode = q.text("CODCLT");
    r.months = int(q.integer("NR_LUNI"));
    r.number = q.integer("NR_CERE");
    r.date = q.date("DATACERE");
    r.status = q.text("STATUT");
    r.modified = q.text("CUMODIF") == QLatin1String("X");
    r.rejectionReason = q.text("MOTIVR");
    r.civilStatus = q.text("STCIV");
    r.education = q.text("SITSCOL");
    r.rooms = int(q.integer("NRCAM"));
    r.tariff = q.currency("TARIF");
    r.insured = q.text("ASIG") == QLatin1String("X");
    r.children14 = int(q.integer("COPII14"));
    r.children18 = int(q.integer("COPII18"));
    r.profession = q.text("SITPROF");
    r.incomePerMember = q.currency("VENITM");
    r.percentage = q.currency("CUANTUM");
    r.monthlyMaximum = q.currency("VALMAX");
    r.total = q.currency("TOTAL");
    return r;
}

}  // namespace

// Overwrites the four computed fields whatever they held, so values a caller put there are lost.
// Only the exact status "APROBAT" counts as approved.
void ComputeStoredAmounts(const OfficeSettings &office, ApplicationRecord &record)
{
    const AidAmounts aid =
        ComputeAid(office, record.members, record.totalIncome, record.status == QLatin1String("APROBAT"),
                   record.thermalAid, record.tariff, record.rooms, record.months);
    record.incomePerMember = aid.incomePerMember;
    record.percentage = aid.percentage;
    record.monthlyMaximum = aid.monthlyMaximum;
    record.total = aid.total;
}

std::optional<InputProblem> CheckApplicationInputs(const ApplicationRecord &r, bool thermalSupplement)
{
    using In = ApplicationInput;
    const auto problem = [](const char *message, In input) { return InputProblem{QString::fromLatin1(message), input}; };
    const QString tooLong = QStringLiteral("Numele are mai mult de %1 de caractere!").arg(kNameWidth);
    if (!validators::CheckCnp(r.cnp).corect)
        return problem("CNP incorect!", In::ApplicantCnp);
    if (r.number == 0)
        return problem("Numar de cerere incorect!", In::Number);
    const int year = r.startMonthKey / 12;
    if (year < 2021 || year > 2300)
        return problem("Anul este incorect!", In::Year);
    if (r.thermalAid && (r.months < 1 || r.months > 5))
        return problem("Perioada incorecta pentru Ajutor!", In::Period);
    if ((r.thermalAid || thermalSupplement) && r.thermalSupplier.size() < 4)
        return problem("Lipseste Furnziorul!", In::Supplier);
    // The tariff prices the thermal energy the aid compensates; a supplement is a fixed amount.
    if (r.thermalAid && r.tariff <= Currency())
        return problem("Lipseste Tariful GCal!", In::Tariff);
    if (r.applicant.trimmed().isEmpty())
        return problem("Lipseste numele si prenumele Subsemnatului!", In::Applicant);
    if (r.applicant.size() > kNameWidth)
        return InputProblem{tooLong, In::Applicant};
    if (r.titular.trimmed().isEmpty())
        return problem("Lipseste numele si prenumele titularului!", In::Titular);
    if (r.titular.size() > kNameWidth)
        return InputProblem{tooLong, In::Titular};
    if (!validators::CheckCnp(r.titularCnp, true).corect)
        return problem("CNP incorect!", In::TitularCnp);
    if (r.locality.trimmed().isEmpty())
        return problem("Lipseste Localitatea titularului!", In::Locality);
    if (r.members < 1)
        return problem("Numar de membri incorect!", In::Members);
    if (r.status == QLatin1String("RESPINS") && r.rejectionReason.trimmed().isEmpty())
        return problem("Nu ati scris motivul!", In::Reason);
    if (r.children14 + r.children18 > r.members - 1)
        return problem("Mai multi copii decat membri!", In::Children);
    if (r.rooms < 1)
        return problem("Trebuie sa exista macar o camera!", In::Rooms);
    if (r.monthKey == 0)
        return problem("Luna in lucru incorecta!", In::WorkMonth);
    return std::nullopt;
}

std::optional<ApplicationRecord> LoadApplication(Store &store, qint64 key)
{
    dbf::Query q(store.db(), QStringLiteral("SELECT * FROM Cereri WHERE NRCRT=?"), {key});
    if (!q.next())
        return std::nullopt;
    return recordFrom(q);
}

namespace {

// The log line of a stored application, from the row as stored (its number and cleaned name),
// written in the change that stores it.
void logStored(Store &store, ActionLog *log, const QString &what, qint64 key)
{
    if (!log)
        return;
    dbf::Query q(store.db(), QStringLiteral("SELECT NR_CERE, SUBSEMN FROM Cereri WHERE NRCRT=?"), {key});
    if (!q.next())
        return;
    log->LogAction(what + QString::number(q.integer(0)) + QStringLiteral(" - ") + q.text(1));
}

}  // namespace

qint64 InsertApplication(Store &store, const OfficeSettings &office, ApplicationRecord &record,
                         const QString &memberTable, ActionLog *log)
{
    ComputeStoredAmounts(office, record);
    record.key = store.NextKey(QStringLiteral("NRCRT"));
    QStringList columns{QStringLiteral("NRCRT"), QStringLiteral("LUNACRT"), QStringLiteral("NR_DISP")};
    QVariantList values{record.key, record.monthKey, QString()};
    for (const auto &[column, value] : storedValues(record)) {
        columns << QLatin1String(column);
        values << value;
    }
    const QString insert = QStringLiteral("INSERT INTO Cereri (") + columns.join(u',') + QStringLiteral(") VALUES (")
                           + QString(QStringLiteral("?,")).repeated(columns.size()).chopped(1) + u')';
    const QString members = checkedTable(memberTable);
    if (members.compare(QLatin1String("Oameni"), Qt::CaseInsensitive) == 0)
        throw std::invalid_argument("a new application's members come from its own table");
    store.db().transaction([&] {
        store.db().exec(insert, values);
        store.db().exec(QStringLiteral("UPDATE ") + members + QStringLiteral(" SET NRCRT=?"), {record.key});
        store.db().exec(QStringLiteral("INSERT INTO Oameni (NROM, NRCRT, TITULAR, CNP, VENIT, CALITATE) "
                                       "SELECT NROM, NRCRT, TITULAR, CNP, VENIT, CALITATE FROM ")
                        + members);
        logStored(store, log, QStringLiteral("Adaugare Cerere "), record.key);
    });
    return record.key;
}

void UpdateApplication(Store &store, const OfficeSettings &office, ApplicationRecord &record, ActionLog *log)
{
    ComputeStoredAmounts(office, record);
    QStringList assignments;
    QVariantList values;
    for (const auto &[column, value] : storedValues(record)) {
        assignments << QLatin1String(column) + QStringLiteral("=?");
        values << value;
    }
    values << record.key;
    store.db().transaction([&] {
        store.db().exec(QStringLiteral("UPDATE Cereri SET ") + assignments.join(u',') + QStringLiteral(" WHERE NRCRT=?"),
                        values);
        logStored(store, log, QStringLiteral("Modificare Cerere "), record.key);
    });
}

bool ApplicantHasApplicationInMonth(Store &store, int monthKey, const QString &cnp, std::optional<qint64> exceptKey)
{
    // Without an exception the key -2 is bound, the one an application not yet stored carries. A
    // null would not do: in SQL NRCRT<>NULL is never true, and the query would find no duplicate
    // at all.
    dbf::Query q(store.db(),
                 QStringLiteral("SELECT NRCRT FROM Cereri WHERE CNP=? AND LUNACRT=? AND NRCRT<>?"),
                 {cnp, monthKey, exceptKey ? QVariant(*exceptKey) : QVariant(qint64(-2))});
    return q.next();
}

bool NumberUsedInMonth(Store &store, int monthKey, qint64 number, std::optional<qint64> exceptKey)
{
    dbf::Query q(store.db(), QStringLiteral("SELECT NR_CERE FROM Cereri WHERE LUNACRT=? AND NR_CERE=? AND NRCRT<>?"),
                 {monthKey, number, exceptKey ? QVariant(*exceptKey) : QVariant(qint64(-2))});
    return q.next();
}

std::optional<MemberOfApplication> ApplicantAsMemberInMonth(Store &store, int monthKey, const QString &cnp)
{
    // The few members with this CNP first, then their applications: the other way round reads
    // the members once for every application of the month.
    dbf::Query q(store.db(),
                 QStringLiteral("SELECT B.NR_CERE, A.TITULAR FROM Oameni A CROSS JOIN Cereri B WHERE A.CNP=? "
                                "AND A.CALITATE<>'beneficiar' AND B.NRCRT=A.NRCRT AND B.LUNACRT=? ORDER BY A.NROM"),
                 {cnp, monthKey});
    // With several matches, the member row with the lowest NROM wins.
    if (!q.next())
        return std::nullopt;
    return MemberOfApplication{q.integer(0), q.text(1)};
}

std::optional<ApplicationRecord> LatestApplicationOf(Store &store, const QString &cnp)
{
    // Within one month the highest NRCRT wins: keys 12 and 15 in the same month give 15.
    dbf::Query q(store.db(), QStringLiteral("SELECT * FROM Cereri WHERE CNP=? ORDER BY LUNACRT DESC, NRCRT DESC LIMIT 1"),
                 {cnp});
    if (!q.next())
        return std::nullopt;
    return recordFrom(q);
}

// The supplier text must match the stored one in full. nullopt means that no such application
// exists, while a stored tariff of 0 comes back as a value.
std::optional<Currency> LatestTariff(Store &store, int monthKey, const QString &supplier)
{
    dbf::Query q(store.db(),
                 QStringLiteral("SELECT NRCRT, TARIF FROM Cereri WHERE LUNACRT=? AND FURNT=? ORDER BY NRCRT DESC LIMIT 1"),
                 {monthKey, supplier});
    if (!q.next())
        return std::nullopt;
    return q.currency(1);
}

QStringList DistinctApplicationTexts(Store &store, const QString &column)
{
    static const QStringList allowed{QStringLiteral("LOCALIT"), QStringLiteral("FURNT"), QStringLiteral("ASOC")};
    if (!allowed.contains(column))
        throw std::invalid_argument("suggestion column");
    dbf::Query q(store.db(), QStringLiteral("SELECT DISTINCT ") + column + QStringLiteral(" FROM Cereri WHERE ") + column
                                 + QStringLiteral("<>'' ORDER BY 1 COLLATE RO"));
    QStringList values;
    while (q.next()) {
        const QString value = q.text(0);
        if (!value.trimmed().isEmpty())
            values << value;
    }
    return values;
}

// The file has to exist with its columns before it can be attached. Detaching the table and
// deleting the file are left to the caller, who gets the path for that.
QString CreateTemporaryMemberTable(Store &store, const QString &temporaryFolder, const QString &name)
{
    const QString path = TempFileName(temporaryFolder, QStringLiteral("FOm"), QStringLiteral(".dbf"));
    if (path.isEmpty())
        throw std::runtime_error(("Nu pot crea un fisier temporar in " + temporaryFolder).toStdString());
    CreateMembersTable(path);
    store.db().attach(checkedTable(name), path);
    return path;
}

QList<MemberRow> ReadMembers(Store &store, const QString &table, qint64 applicationKey)
{
    dbf::Query q(store.db(),
                 QStringLiteral("SELECT NROM, TITULAR, CNP, VENIT, CALITATE FROM ") + checkedTable(table)
                     + QStringLiteral(" WHERE NRCRT=? ORDER BY NROM"),
                 {applicationKey});
    QList<MemberRow> rows;
    while (q.next())
        rows << MemberRow{q.integer(0), q.text(1), q.text(2), q.currency(3), q.text(4)};
    return rows;
}

// The memberKey in `member` is ignored; the caller needs the returned key to change or delete the
// row later.
qint64 AddMember(Store &store, const QString &table, qint64 applicationKey, const MemberRow &member)
{
    const qint64 key = store.NextKey(QStringLiteral("NROM"));
    store.db().exec(QStringLiteral("INSERT INTO ") + checkedTable(table)
                        + QStringLiteral(" (NROM, NRCRT, TITULAR, CNP, VENIT, CALITATE) VALUES (?,?,?,?,?,?)"),
                    {key, applicationKey, member.name, member.cnp, money(member.income), member.role});
    return key;
}

// The row is found by NROM alone and its NRCRT is left as it is, so a member cannot change
// application this way.
void UpdateMember(Store &store, const QString &table, const MemberRow &member)
{
    store.db().exec(QStringLiteral("UPDATE ") + checkedTable(table)
                        + QStringLiteral(" SET TITULAR=?, CNP=?, VENIT=?, CALITATE=? WHERE NROM=?"),
                    {member.name, member.cnp, money(member.income), member.role, member.memberKey});
}

void DeleteMember(Store &store, const QString &table, qint64 memberKey)
{
    store.db().exec(QStringLiteral("DELETE FROM ") + checkedTable(table) + QStringLiteral(" WHERE NROM=?"), {memberKey});
}

void RestoreMembers(Store &store, qint64 applicationKey, const QList<MemberRow> &members)
{
    // Deleting and reinserting in one transaction means that a failure halfway leaves the rows as
    // they were instead of an application without members. An empty list simply removes them all.
    store.db().transaction([&] {
        store.db().exec(QStringLiteral("DELETE FROM Oameni WHERE NRCRT=?"), {applicationKey});
        for (const MemberRow &member : members)
            store.db().exec(QStringLiteral("INSERT INTO Oameni (NROM, NRCRT, TITULAR, CNP, VENIT, CALITATE) "
                                           "VALUES (?,?,?,?,?,?)"),
                            {member.memberKey, applicationKey, member.name, member.cnp, money(member.income),
                             member.role});
    });
}

void CopyMembersFrom(Store &store, qint64 fromKey, const QString &table, qint64 applicationKey)
{
    // The source is read completely, and the query closed by the inner block, before anything is
    // deleted: `table` may be Oameni itself, and the rows to copy could otherwise go first. The
    // key 0 is only a filler, since AddMember assigns its own.
    QList<MemberRow> source;
    {
        dbf::Query q(store.db(), QStringLiteral("SELECT TITULAR, CNP, VENIT, CALITATE FROM Oameni WHERE NRCRT=? ORDER BY NROM"),
                     {fromKey});
        while (q.next())
            source << MemberRow{0, q.text(0), q.text(1), q.currency(2), q.text(3)};
    }
    store.db().exec(QStringLiteral("DELETE FROM ") + checkedTable(table) + QStringLiteral(" WHERE NRCRT=?"),
                    {applicationKey});
    for (const MemberRow &member : source)
        AddMember(store, table, applicationKey, member);
}

ProposedStart ProposeStart(const QString &lunaI, const QString &anulI, const QString &perI, int workMonthKey, QDate today)
{
    // An application of January starts in January, for the three months left of the season.
    const bool workMonthKnown = MonthStart(workMonthKey).isValid();
    ProposedStart out;
    const int fallbackIndex = workMonthKnown ? workMonthKey % 12 : 10;
    const int monthIndex = lunaI.trimmed().isEmpty() ? fallbackIndex : lunaI.trimmed().toInt();
    out.monthIndex = monthIndex >= 0 && monthIndex < 12 ? monthIndex : fallbackIndex;
    const int fallbackYear = workMonthKnown ? workMonthKey / 12 : today.year();
    out.year = anulI.trimmed().isEmpty() ? QString::number(fallbackYear) : anulI.trimmed();
    const int monthsLeft = workMonthKnown ? SeasonMonthsLeft(workMonthKey) : 0;
    out.period = !perI.trimmed().isEmpty() ? perI.trimmed() : QString::number(monthsLeft > 0 ? monthsLeft : 5);
    return out;
}

ChildrenCount CountChildren(const QList<QDate> &birthDates, QDate applicationDate)
{
    ChildrenCount count;
    // By birthday, not by months back from the application date: 18 × 12 months back from
    // 29 February is 28 February, which kept one who turned 18 on the 28th a child.
    for (const QDate &born : birthDates) {
        if (!born.isValid() || text::dayTurning(born, 18) < applicationDate)
            continue;  // 18 before the application date: an adult (on the birthday still a child)
        if (text::dayTurning(born, 14) > applicationDate)
            ++count.upTo14;
        else
            ++count.over14;
    }
    return count;
}

QStringList ReadReasons(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList reasons;
    // At most 4 MiB are read (4 << 20 = 4194304 bytes).
    for (const QString &line : text::fromCp1250(file.read(4 << 20)).split(u'\n')) {
        QString reason = line;
        // The split is on the line feed alone, so lines ending in CR LF still carry the CR, and it
        // must not become part of the reason.
        if (reason.endsWith(u'\r'))
            reason.chop(1);
        if (!reason.trimmed().isEmpty())
            reasons << reason;
    }
    return reasons;
}

// Each reason becomes one line ended by CR LF, the form ReadReasons takes apart again, so a reason
// must not contain a line break itself. An empty list writes an empty file.
bool WriteReasons(const QString &path, const QStringList &reasons, QString *error)
{
    QByteArray bytes;
    for (const QString &reason : reasons)
        bytes += text::toCp1250(reason) + "\r\n";
    return writeFileAtomically(path, bytes, error);
}

}  // namespace vatrix
