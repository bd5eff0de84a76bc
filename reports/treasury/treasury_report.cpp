#include "reports/treasury/treasury_report.h"

#include "core/dbf/sql_database.h"
#include "core/embedded_files.h"
#include "core/file_utils.h"
#include "core/session.h"
#include "core/text/clock.h"
#include "core/text/codepage.h"
#include "core/text/formats.h"
#include "core/text/month_key.h"
#include "documents/rtf/rtf_replace.h"
#include "documents/template_filler.h"
#include "reports/report_folder.h"
#include "reports/treasury/treasury_templates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace vatrix {

namespace {

const QString kTitle = QStringLiteral("Raport Trezorerie");

QString aidCode() { return QString::fromLatin1(kTreasuryAidCode); }
QString aidText() { return QString::fromLatin1(kTreasuryAidText); }
QString lawText() { return QString::fromLatin1(kTreasuryLawText); }

// The county code as the file name wants it: two digits.
QString countyCodeOnTwo(const OfficeSettings &office)
{
    const QString code = office.countyCode.trimmed();
    return code.size() < 2 ? QStringLiteral("0") + code : code;
}

QString localityKind(const OfficeSettings &office)
{
    return OfficeSettings::localityKinds().value(office.localityKind);
}

QString padLeft(const QString &text, int width)
{
    return text.size() >= width ? text : QString(width - text.size(), u' ') + text;
}

bool readBack(const QString &path, QByteArray *bytes, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Nu pot citi fisierul %1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    *bytes = file.readAll();
    return true;
}

// The model, afresh in the temporary folder, as the engines open templates from files.
QString writeModel(const QString &temporaryFolder, const QString &name, const QString &prefix, const QString &extension,
                   QString *error)
{
    const QString path = TempFileName(temporaryFolder, prefix, extension);
    if (path.isEmpty() || !SaveResource(name, QStringLiteral("MODEL"), path)) {
        *error = QStringLiteral("Nu pot scrie modelul %1 in %2").arg(name, QDir::toNativeSeparators(temporaryFolder));
        return {};
    }
    return path;
}

// Annex 2 from the payments table just written, as the treasury reads it.
bool buildAnnex2(Session &session, const QString &tablePath, QDate date, QByteArray *bytes, QString *error)
{
    const OfficeSettings &office = session.office();
    const QString model = writeModel(session.folders().temporary, QStringLiteral("TrezAnx2"), QStringLiteral("Anx2"),
                                     QStringLiteral(".xls"), error);
    if (model.isEmpty())
        return false;
    const auto dropModel = qScopeGuard([&model] { QFile::remove(model); });
    TExpXLSOLE filler(session.folders().temporary);
    if (!filler.OpenTemplate(model)) {
        *error = filler.errorString();
        return false;
    }
    dbf::Database db;
    db.attach(QStringLiteral("Plati"), tablePath);
    dbf::Query count(db, QStringLiteral("SELECT COUNT(*) FROM Plati WHERE CODAJUT=?"), {aidCode()});
    count.next();
    filler.ReplaceText(QStringLiteral("#JUDETUL"), QStringLiteral("JUDETUL: ") + office.countyCode
                                                        + QStringLiteral("  JUDETUL ") + office.county);
    filler.ReplaceText(QStringLiteral("#UAT"), office.fiscalCode + QStringLiteral("  ") + office.uatKind
                                                   + QStringLiteral("  ") + office.uatName.toUpper());
    filler.ReplaceText(QStringLiteral("[SITUATIA]"), QStringLiteral("SITUATIA ") + aidText() + u' ' + lawText());
    filler.ReplaceText(QStringLiteral("[PRIMAR]"), office.mayor);
    filler.ReplaceText(QStringLiteral("[NRPERS]"), sheet::CellValue::number(double(count.integer(0))));
    filler.ReplaceText(QStringLiteral("[DATA]"), date.toString(QStringLiteral("'in ziua 'dd' luna 'MM' anul 'yyyy")));
    dbf::Query rows(db, QStringLiteral("SELECT NUMEPREN, NRPERS, CNP, SUMA FROM Plati WHERE CODAJUT=? ORDER BY NUMEPREN COLLATE RO"),
                    {aidCode()});
    if (filler.FillRows(rows) < 0 || !filler.SaveAndClose(false)) {
        *error = filler.errorString();
        QFile::remove(filler.WorkFile());
        return false;
    }
    const bool read = readBack(filler.WorkFile(), bytes, error);
    QFile::remove(filler.WorkFile());
    return read;
}

bool buildAnnex3(Session &session, const QList<TreasuryPayment> &payments, QDate date, QByteArray *bytes,
                 QString *error)
{
    const OfficeSettings &office = session.office();
    const QString model = writeModel(session.folders().temporary, QStringLiteral("TrezAnx3"), QStringLiteral("Anx3"),
                                     QStringLiteral(".rtf"), error);
    if (model.isEmpty())
        return false;
    const QString document = TempFileName(session.folders().temporary, QStringLiteral("Anexa3"), QStringLiteral(".rtf"));
    const auto dropFiles = qScopeGuard([&] {
        QFile::remove(model);
        QFile::remove(document);
    });
    // Every application is paid in cash (by the postal order): no payment-order group yet.
    // The annex counts whole lei, each amount rounded.
    int cashCount = 0;
    qint64 cashSum = 0;
    for (const TreasuryPayment &payment : payments) {
        ++cashCount;
        cashSum += payment.amount.roundHalfUp();
    }
    const int orderCount = 0;
    const qint64 orderSum = 0;
    TRTFReplace rtf;
    rtf.setRTFSursa(model);
    rtf.setRTFDest(document);
    if (!rtf.StartDoc()) {
        *error = rtf.errorString();
        return false;
    }
    rtf.AddPair(QStringLiteral("[CODJUD]"), office.countyCode);
    rtf.AddPair(QStringLiteral("[DENUMJUD]"), office.county);
    rtf.AddPair(QStringLiteral("[CODUNIT]"), office.fiscalCode);
    rtf.AddPair(QStringLiteral("[DENUMUNIT]"), office.uatKind + u' ' + office.uatName);
    rtf.AddPair(QStringLiteral("[CODAJUTOR]"), aidCode());
    rtf.AddPair(QStringLiteral("[DENUMIREAJUTOR]"), aidText().mid(6) + u' ' + lawText());
    rtf.AddPair(QStringLiteral("[Primar]"), office.mayor);
    rtf.AddPair(QStringLiteral("[NR1]"), QString::number(cashCount));
    rtf.AddPair(QStringLiteral("[SUMA1]"), QString::number(cashSum));
    rtf.AddPair(QStringLiteral("[NR2]"), QString::number(orderCount));
    rtf.AddPair(QStringLiteral("[SUMA2]"), QString::number(orderSum));
    rtf.AddPair(QStringLiteral("[NR]"), QString::number(cashCount + orderCount));
    rtf.AddPair(QStringLiteral("[SUMA]"), QString::number(cashSum + orderSum));
    rtf.AddPair(QStringLiteral("[DATA]"), text::formatDate(date));
    if (!rtf.AddBody(1) || !rtf.EndDoc()) {
        *error = rtf.errorString();
        return false;
    }
    return readBack(document, bytes, error);
}

}  // namespace

QList<TreasuryPayment> treasuryPayments(dbf::Database &db, int monthKey, const TreasuryChoice &choice)
{
    QString sql = QStringLiteral("SELECT SUBSEMN, CNP, NR_MEMBRI, SUMAL FROM Cereri WHERE LUNACRT=? AND STATUT=? AND SUMAL>0");
    QVariantList params{monthKey, QStringLiteral("APROBAT")};
    if (!choice.locality.isEmpty()) {
        sql += QStringLiteral(" AND LOCALIT=?");
        params << choice.locality;
    }
    // the first letter of the name within the chosen ones, in the Romanian order
    sql += QStringLiteral(" AND substr(ltrim(SUBSEMN),1,1) COLLATE RO BETWEEN ? AND ?");
    params << QString(choice.firstLetter) << QString(choice.lastLetter);
    sql += QStringLiteral(" ORDER BY SUBSEMN COLLATE RO, NRCRT");
    QList<TreasuryPayment> payments;
    dbf::Query query(db, sql, params);
    while (query.next())
        payments.append({query.text(0), query.text(1), int(query.integer(2)), query.currency(3)});
    return payments;
}

QString treasuryTableName(const OfficeSettings &office, QDate transferDate)
{
    return countyCodeOnTwo(office) + office.fiscalCode.trimmed() + u'_' + transferDate.toString(QStringLiteral("dd-MM-yyyy"))
           + QStringLiteral(".dbf");
}

QString treasurySummaryName(const QString &tableName)
{
    return QStringLiteral("StatTo_") + QFileInfo(tableName).completeBaseName() + QStringLiteral(".txt");
}

bool treasuryPaymentTable(const OfficeSettings &office, const QList<TreasuryPayment> &payments, QDate transferDate,
                          QByteArray *table, QString *error)
{
    QList<QVariantList> records;
    records.reserve(payments.size());
    for (const TreasuryPayment &p : payments)
        records.append({office.countyCode.trimmed(), office.fiscalCode.trimmed(), p.cnp, aidCode(), p.name,
                        qint64(p.members), p.amount.toFixed(2), transferDate, transferDate});
    const dbf::FoxProLayout layout{treasuryPaymentFields(), 1252, clock::today()};
    return dbf::buildFoxProTable(layout, records, table, error);
}

Currency treasuryTotal(const QList<TreasuryPayment> &payments)
{
    Currency total;
    for (const TreasuryPayment &p : payments)
        total += p.amount.rounded(2);
    return total;
}

QByteArray treasurySummary(const OfficeSettings &office, const QList<TreasuryPayment> &payments, QDate transferDate)
{
    const QString rule(70, u'_');
    const QString count = QString::number(payments.size());
    const QString total = treasuryTotal(payments).toFixed(2);
    const QStringList lines{
        u' ' + office.countyCode.trimmed() + u' ' + office.fiscalCode.trimmed() + QStringLiteral("    ") + localityKind(office)
            + u' ' + office.uatName.toUpper(),
        QStringLiteral(" Data Trezor:  ") + transferDate.toString(QStringLiteral("dd-MM-yyyy")),
        QStringLiteral(" "),
        QStringLiteral(" "),
        QStringLiteral("   Cod      Nr      Suma totala"),
        QStringLiteral(" Ajutor  titulari    / ajutor          Denumire ajutor"),
        rule,
        u' ' + aidCode() + padLeft(count, 12) + padLeft(total, 15) + QStringLiteral("   -") + aidText() + u' ' + lawText(),
        rule,
        QStringLiteral(" Total:") + padLeft(count, 9) + padLeft(total, 15),
    };
    QByteArray text;
    for (const QString &line : lines)
        text += text::toCp1250(line) + "\r\n";
    return text;
}

TreasuryOutcome writeTreasuryReport(Session &session, int monthKey, const TreasuryChoice &choice, const QString &folder,
                                    const std::function<void(qint64, qint64)> &progress)
{
    TreasuryOutcome outcome;
    const OfficeSettings &office = session.office();
    const QDate date = choice.transferDate;
    const QList<TreasuryPayment> payments = treasuryPayments(session.store().db(), monthKey, choice);
    outcome.count = int(payments.size());
    outcome.total = treasuryTotal(payments);
    if (progress)
        progress(0, payments.size());

    const QString target = QDir(folder).filePath(QString::fromLatin1(kTreasuryFolder));
    // the files of the previous run, whatever their date: the new set takes the folder's place
    const QStringList previous = QDir(target).entryList(QDir::Files);
    FileSet set(target);
    if (!set.open()) {
        outcome.error = set.errorString();
        return outcome;
    }
    const QString tableName = treasuryTableName(office, date);
    QByteArray table;
    if (!treasuryPaymentTable(office, payments, date, &table, &outcome.error))
        return outcome;
    if (!set.write(tableName, table)) {
        outcome.error = set.errorString();
        return outcome;
    }
    if (progress)
        progress(payments.size(), payments.size());
    // the annexes read the table as the treasury will
    const QString tableCopy = TempFileName(session.folders().temporary, QStringLiteral("Trz"), QStringLiteral(".dbf"));
    const auto dropCopy = qScopeGuard([&tableCopy] { QFile::remove(tableCopy); });
    if (tableCopy.isEmpty() || !writeFileAtomically(tableCopy, table, &outcome.error)) {
        if (outcome.error.isEmpty())
            outcome.error = QStringLiteral("Nu pot scrie in %1").arg(QDir::toNativeSeparators(session.folders().temporary));
        return outcome;
    }
    QByteArray annex2, annex3;
    try {
        if (!buildAnnex2(session, tableCopy, date, &annex2, &outcome.error))
            return outcome;
    } catch (const dbf::DbError &e) {
        outcome.error = e.message();
        return outcome;
    }
    if (!set.write(QString::fromLatin1(kTreasuryAnnex2Name), annex2)
        || !buildAnnex3(session, payments, date, &annex3, &outcome.error)
        || !set.write(QString::fromLatin1(kTreasuryAnnex3Name), annex3)
        || !set.write(treasurySummaryName(tableName), treasurySummary(office, payments, date)) || !set.commit(previous)) {
        if (outcome.error.isEmpty())
            outcome.error = set.errorString();
        return outcome;
    }
    for (const QString &name : set.names())
        outcome.files << QDir(target).filePath(name);
    return outcome;
}

TreasuryReport::TreasuryReport()
    : Report([] {
          ReportInfo info;
          info.name = QLatin1String(kTreasuryReport);
          info.menuCaption = QStringLiteral("Raport Trezorerie - Suplimente Lemne");
          info.summary = QStringLiteral("raportul pentru trezorerie al suplimentului de lemne (074), patru fisiere");
          info.description = QStringLiteral(
              "Raportul pentru trezorerie al suplimentului pentru combustibili solizi (cod 074) al cererilor aprobate: "
              "in FOLDER/Termica_Trezorerie tabelul platilor (DBF Visual FoxPro), Anexa 2 (.xls), Anexa 3 (.rtf) si "
              "sinteza StatTo_...txt. Totalul din sinteza este suma exacta, cu bani; Anexa 3 numara lei intregi.");
          info.needs = WorkMonth | Folder;
          info.target = {QStringLiteral("FOLDER"), QStringLiteral("Folderul in care se face Termica_Trezorerie."),
                         QStringLiteral("folderul Termica_Trezorerie")};
          info.messageTitle = kTitle;
          info.options = {
              {QStringLiteral("date"), QStringLiteral("Data virarii (implicit azi)."), QStringLiteral("ZZ.LL.AAAA")},
              {QStringLiteral("locality"), QStringLiteral("Doar localitatea data (implicit toate)."), QStringLiteral("LOCALITATE")},
              {QStringLiteral("first"), QStringLiteral("Prima litera a numelor (implicit A)."), QStringLiteral("LITERA")},
              {QStringLiteral("last"), QStringLiteral("Ultima litera a numelor (implicit Z)."), QStringLiteral("LITERA")},
          };
          return info;
      }())
{
}

const TreasuryReport &treasuryReport()
{
    static const TreasuryReport report;
    return report;
}

QString TreasuryReport::optionsProblem(const QHash<QString, QString> &options) const
{
    if (options.contains(QStringLiteral("date")) && !text::parseDate(options.value(QStringLiteral("date"))).isValid())
        return QStringLiteral("Data virarii se scrie ZZ.LL.AAAA");
    for (const QString &name : {QStringLiteral("first"), QStringLiteral("last")})
        if (options.contains(name) && options.value(name).trimmed().size() != 1)
            return QStringLiteral("Litera este una singura");
    return {};
}

void TreasuryReport::build(const ReportRequest &request, ReportOutcome *outcome) const
{
    outcome->title = kTitle;
    Session &session = *request.session;
    if (const QString problem = session.office().identityProblem(); !problem.isEmpty()) {
        outcome->error = problem;
        return;
    }
    TreasuryChoice choice;
    const QString date = request.options.value(QStringLiteral("date"));
    choice.transferDate = date.isEmpty() ? clock::today() : text::parseDate(date);
    choice.locality = request.options.value(QStringLiteral("locality")).trimmed();
    if (const QString first = request.options.value(QStringLiteral("first")).trimmed().toUpper(); !first.isEmpty())
        choice.firstLetter = first.front();
    if (const QString last = request.options.value(QStringLiteral("last")).trimmed().toUpper(); !last.isEmpty())
        choice.lastLetter = last.front();
    const QString target = QDir(request.target).filePath(QString::fromLatin1(kTreasuryFolder));
    if (QFileInfo::exists(target) && !request.mayReplace(target, kTitle)) {
        outcome->refused = true;
        return;
    }
    request.phase(QStringLiteral("Creez DBF-ul..."));
    const TreasuryOutcome written = writeTreasuryReport(session, MonthKey(request.month), choice, request.target,
                                                        request.progress);
    if (!written.ok()) {
        outcome->error = u'\r' + written.error;
        return;
    }
    session.settings().WriteSetting(QStringLiteral("CONST"), QStringLiteral("DATAV"), text::formatDate(choice.transferDate));
    for (const QString &file : written.files)
        outcome->lines.append({true, QDir::toNativeSeparators(file)});
    outcome->lines.append({false, QStringLiteral("%1 beneficiari, total %2 lei.").arg(written.count).arg(written.total.toFixed(2))});
}

}  // namespace vatrix
