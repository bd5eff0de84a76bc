#include "reports/suppliers/eon_report.h"

#include "core/dbf/sql_database.h"
#include "core/embedded_files.h"
#include "core/session.h"
#include "core/settings.h"
#include "core/text/month_key.h"
#include "documents/sheet/workbook.h"
#include "reports/report_folder.h"

#include <QDir>
#include <QFileInfo>

namespace vatrix {

namespace {

const QString kTitle = QStringLiteral("Raport E-ON");

// The columns of one supplement kind: the same layout, its own fields.
struct EonKind {
    const char *supplier, *amount, *client, *holder, *point;
    double clientType;
    const char *fileName;
};
const EonKind kGas{"FURNG", "SUMAG", "CODCLG", "TITG", "PODG", 1010, kEonGasName};
const EonKind kElectricity{"FURNE", "SUMAE", "CODCLE", "TITE", "PODE", 8010, kEonElectricityName};

// Column numbers of the layout (A = 1).
enum Column {
    Primarie = 2, NrDispozitie, AjutorTotal, AjutorStat, AjutorLocal, CodAbonat, NumeTitular, PrenumeTitular, TipClient,
    NumeBeneficiar, PrenumeBeneficiar, CnpBeneficiar, Judet, CodLoc, Localitate, Strada = 18, PunctConsum = 23,
    NumarMembri = 25, VenitMembru, LunaAjutor,
};

bool fillWorkbook(Session &session, int monthKey, const QString &supplier, const EonKind &kind,
                  const QHash<QString, QString> &postalCodes, QByteArray *bytes, int *rows, QString *error)
{
    auto book = sheet::Workbook::openData(resourceBytes(QStringLiteral("MODEL"), QStringLiteral("EONGaz")),
                                          QStringLiteral("EONGaz"), error);
    if (!book)
        return false;
    book->setActiveSheet(0);
    // the field names come from the two kinds above, never from outside
    const QString sql = QStringLiteral("SELECT NR_DISP, %1, %2, %3, SUBSEMN, CNP, LOCALIT, ADRESA, %4, NR_MEMBRI, VENITM "
                                       "FROM Cereri WHERE LUNACRT=? AND STATUT<>? AND STATUT<>? AND %1>0 AND %5=? "
                                       "ORDER BY SUBSEMN COLLATE RO, NRCRT")
                            .arg(QLatin1String(kind.amount), QLatin1String(kind.client), QLatin1String(kind.holder),
                                 QLatin1String(kind.point), QLatin1String(kind.supplier));
    dbf::Query query(session.store().db(), sql,
                     {monthKey, QStringLiteral("RESPINS"), QStringLiteral("INCETAT"), supplier});
    const OfficeSettings &office = session.office();
    const QString month = QStringLiteral("%1%2").arg(monthKey / 12).arg(monthKey % 12 + 1, 2, 10, QChar(u'0'));
    using sheet::CellValue;
    int row = 1;
    while (query.next()) {
        ++row;
        const double amount = query.currency(1).toDouble();
        const auto [holderFamily, holderGiven] = splitEonName(query.text(3));
        const auto [family, given] = splitEonName(query.text(4));
        const QString locality = query.text(6);
        const std::pair<int, CellValue> cells[] = {
            {Primarie, CellValue::text(office.uatName)},
            {NrDispozitie, CellValue::text(query.text(0))},
            {AjutorTotal, CellValue::number(amount)},
            {AjutorStat, CellValue::number(amount)},
            {AjutorLocal, CellValue::number(0)},
            {CodAbonat, CellValue::text(query.text(2))},
            {NumeTitular, CellValue::text(holderFamily)},
            {PrenumeTitular, CellValue::text(holderGiven)},
            {TipClient, CellValue::number(kind.clientType)},
            {NumeBeneficiar, CellValue::text(family)},
            {PrenumeBeneficiar, CellValue::text(given)},
            {CnpBeneficiar, CellValue::text(query.text(5))},
            {Judet, CellValue::text(office.county)},
            {CodLoc, CellValue::text(postalCodes.value(locality))},
            {Localitate, CellValue::text(locality)},
            {Strada, CellValue::text(query.text(7))},
            {PunctConsum, CellValue::text(query.text(8))},
            {NumarMembri, CellValue::number(double(query.integer(9)))},
            {VenitMembru, CellValue::number(query.currency(10).toDouble())},
            {LunaAjutor, CellValue::text(month)},
        };
        for (const auto &[column, value] : cells)
            book->setCell(row, column, value);
    }
    *rows = row - 1;
    return book->serialize(bytes, error);
}

}  // namespace

std::pair<QString, QString> splitEonName(const QString &name)
{
    const qsizetype blank = name.indexOf(u' ');
    if (blank < 0)
        return {name, QString()};
    return {name.left(blank), name.mid(blank + 1)};
}

QStringList eonSupplierNames(dbf::Database &db, int monthKey)
{
    // STATUT holds seven characters: a modified application reads "MODIFIC"
    QStringList names;
    dbf::Query query(db, QStringLiteral("SELECT DISTINCT FURNG FROM Cereri WHERE LUNACRT=? AND STATUT IN (?,?) "
                                        "AND (TOTAL>0 OR SUMAG>0) AND TRIM(FURNG)<>'' ORDER BY FURNG"),
                     {monthKey, QStringLiteral("APROBAT"), QStringLiteral("MODIFICAT").left(7)});
    while (query.next())
        names << query.text(0);
    return names;
}

QList<std::pair<QString, QString>> eonPostalCodes(dbf::Database &db, const Settings &settings, int monthKey)
{
    QList<std::pair<QString, QString>> codes;
    dbf::Query query(db, QStringLiteral("SELECT DISTINCT LOCALIT FROM Cereri WHERE LUNACRT=? ORDER BY LOCALIT"), {monthKey});
    while (query.next()) {
        const QString locality = query.text(0);
        codes.append({locality, settings.ReadSetting(QLatin1String(kPostalCodesSection), locality).trimmed()});
    }
    return codes;
}

void saveEonPostalCodes(Settings &settings, const QList<std::pair<QString, QString>> &codes)
{
    for (const auto &[locality, code] : codes)
        settings.WriteSetting(QLatin1String(kPostalCodesSection), locality, code.trimmed());
}

std::optional<QString> eonMissingPostalCode(const QList<std::pair<QString, QString>> &codes)
{
    for (const auto &[locality, code] : codes)
        if (code.trimmed().isEmpty())
            return locality;
    return std::nullopt;
}

EonOutcome writeEonReport(Session &session, int monthKey, const QString &supplier, const QString &folder)
{
    EonOutcome outcome;
    const QList<std::pair<QString, QString>> codes = eonPostalCodes(session.store().db(), session.settings(), monthKey);
    if (const auto missing = eonMissingPostalCode(codes)) {
        outcome.error = QStringLiteral("Nu ati scris Codul postal pentru localitatea \"%1\"!").arg(*missing);
        return outcome;
    }
    QHash<QString, QString> postalCodes;
    for (const auto &[locality, code] : codes)
        postalCodes.insert(locality, code);
    const QString target = QDir(folder).filePath(QString::fromLatin1(kEonFolder));
    const QStringList previous = QDir(target).entryList(QDir::Files);
    FileSet set(target);
    if (!set.open()) {
        outcome.error = set.errorString();
        return outcome;
    }
    for (const EonKind *kind : {&kGas, &kElectricity}) {
        QByteArray bytes;
        int *rows = kind == &kGas ? &outcome.gasRows : &outcome.electricityRows;
        if (!fillWorkbook(session, monthKey, supplier, *kind, postalCodes, &bytes, rows, &outcome.error))
            return outcome;
        if (!set.write(QString::fromLatin1(kind->fileName), bytes)) {
            outcome.error = set.errorString();
            return outcome;
        }
    }
    if (!set.commit(previous)) {
        outcome.error = set.errorString();
        return outcome;
    }
    for (const QString &name : set.names())
        outcome.files << QDir(target).filePath(name);
    return outcome;
}

QString eonNameNote(const QString &supplier)
{
    return QStringLiteral("Ambele fisiere (gaz si electrica) cauta furnizorul \"%1\".").arg(supplier);
}

QString eonDoneMessage(const EonOutcome &outcome)
{
    return QStringLiteral("\rRaportul a fost creat!\r%1: %2 randuri\r%3: %4 randuri")
        .arg(QLatin1String(kEonGasName))
        .arg(outcome.gasRows)
        .arg(QLatin1String(kEonElectricityName))
        .arg(outcome.electricityRows);
}

EonReport::EonReport()
    : Report([] {
          ReportInfo info;
          info.name = QLatin1String(kEonReport);
          info.menuCaption = QStringLiteral("Format E-On Gaz Tg.Mures");
          info.summary = QStringLiteral("suplimentele de gaz si electrica ale clientilor E.ON, doua fisiere XLSX");
          info.description = QStringLiteral(
              "Suplimentele de gaz si de energie electrica ale clientilor furnizorului NUME, in cele 27 de coloane "
              "E.ON: FOLDER/EON_TERMICA_RAPORT/Suplimente_Gaz.xlsx si Suplimente_Electrica.xlsx. Ambele cauta acelasi "
              "nume de furnizor. Codurile postale ale localitatilor se iau din sectiunea CODURIP a Vatrix.set.");
          info.needs = WorkMonth | Folder;
          info.target = {QStringLiteral("FOLDER"), QStringLiteral("Folderul in care se face EON_TERMICA_RAPORT."),
                         QStringLiteral("folderul EON_TERMICA_RAPORT")};
          info.messageTitle = kTitle;
          info.options = {{QStringLiteral("furnizor"), QStringLiteral("Numele dat furnizorului E.ON in cereri."),
                           QStringLiteral("NUME")}};
          return info;
      }())
{
}

const EonReport &eonReport()
{
    static const EonReport report;
    return report;
}

QString EonReport::optionsProblem(const QHash<QString, QString> &options) const
{
    if (options.value(QStringLiteral("furnizor")).trimmed().isEmpty())
        return QStringLiteral("Dati numele furnizorului cu --furnizor NUME");
    return {};
}

void EonReport::build(const ReportRequest &request, ReportOutcome *outcome) const
{
    outcome->title = kTitle;
    Session &session = *request.session;
    if (const QString problem = session.office().identityProblem(); !problem.isEmpty()) {
        outcome->error = problem;
        return;
    }
    const QString supplier = request.options.value(QStringLiteral("furnizor")).trimmed();
    const QString target = QDir(request.target).filePath(QString::fromLatin1(kEonFolder));
    if (QFileInfo::exists(target) && !request.mayReplace(target, kTitle)) {
        outcome->refused = true;
        return;
    }
    request.phase(QStringLiteral("Creez Raport Suplimente Gaz..."));
    const EonOutcome written = writeEonReport(session, MonthKey(request.month), supplier, request.target);
    if (!written.ok()) {
        outcome->error = u'\r' + written.error;
        return;
    }
    for (const QString &file : written.files)
        outcome->lines.append({true, QDir::toNativeSeparators(file)});
    outcome->lines.append({false, eonNameNote(supplier)});
    outcome->lines.append({false, QStringLiteral("%1 randuri de gaz, %2 randuri de electrica.").arg(written.gasRows).arg(written.electricityRows)});
}

}  // namespace vatrix
