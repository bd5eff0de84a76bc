#include "reports/dispositions/dispositions.h"

#include "applications/aid_computation.h"
#include "core/dbf/sql_database.h"
#include "core/file_utils.h"
#include "core/office_settings.h"
#include "core/session.h"
#include "core/store.h"
#include "core/text/currency.h"
#include "core/text/formats.h"
#include "core/text/month_key.h"
#include "core/validators/cnp.h"
#include "reports/dispositions/dispositions_blocks.h"
#include "reports/output_record.h"
#include "documents/rtf/rtf_replace.h"
#include "documents/template_filler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

namespace vatrix {

namespace {

const QString kSeparateTitle = QStringLiteral("Listare Dispozitii");
const QString kUniqueTitle = QStringLiteral("Listare Dispozitie Unica");
const QString kCannotWrite = QStringLiteral("Nu pot scrie pe harddisk!");

DispositionOutcome outcome(DispositionOutcome::Status status, const QString &title, const QString &message)
{
    DispositionOutcome o;
    o.status = status;
    o.title = title;
    o.message = message;
    return o;
}

// A disposition number that is blank or "0" has not been given yet.
bool unnumbered(const QString &number)
{
    const QString n = number.trimmed();
    return n.isEmpty() || n == QLatin1String("0");
}

QString general(qint64 n) { return text::formatGeneral(double(n)); }

// "[SL]"/"[SUMAL]" and the like: a mark and the amount, or a blank and "0".
std::pair<QString, QString> supplement(Currency amount)
{
    if (amount.raw() > 0)
        return {QStringLiteral("X"), amount.toString()};
    return {QStringLiteral(" "), QStringLiteral("0")};
}

QString localityArticle(int localityKind)
{
    static const char *const articles[] = {"comunei ", "orasului ", "municipiului "};
    return localityKind >= 0 && localityKind < 3 ? QString::fromLatin1(articles[localityKind]) : QString();
}

QString localityKindText(const OfficeSettings &office)
{
    return OfficeSettings::localityKinds().value(office.localityKind);
}

QString selectionText(DispositionKind kind)
{
    switch (kind) {
    case DispositionKind::Rejection:
        return QStringLiteral(" AND STATUT<>'APROBAT'");
    case DispositionKind::Establishment:
        return QStringLiteral(" AND STATUT='APROBAT' AND (CUMODIF<>'X' OR CUMODIF IS NULL)");
    case DispositionKind::Modification:
        return QStringLiteral(" AND STATUT='APROBAT' AND CUMODIF='X'");
    }
    return {};
}

// The blocks of the template that an application's disposition keeps: only the rights granted.
QHash<QString, bool> grantedRights(const dbf::Query &row)
{
    const bool aid = row.text(QStringLiteral("CUAJUT")).trimmed() == QLatin1String("X");
    QHash<QString, bool> kept{
        {QStringLiteral("AJUTOR"), aid},
        {QStringLiteral("FARA AJUTOR"), !aid},
        {QStringLiteral("LEMNE"), row.currency(QStringLiteral("SUMAL")).raw() > 0},
        {QStringLiteral("GAZE"), row.currency(QStringLiteral("SUMAG")).raw() > 0},
        {QStringLiteral("ENERGIE ELECTRICA"), row.currency(QStringLiteral("SUMAE")).raw() > 0},
        {QStringLiteral("ENERGIE TERMICA"), row.currency(QStringLiteral("SUMAT")).raw() > 0},
    };
    const bool supplement = kept.value(QStringLiteral("LEMNE")) || kept.value(QStringLiteral("GAZE"))
                            || kept.value(QStringLiteral("ENERGIE ELECTRICA")) || kept.value(QStringLiteral("ENERGIE TERMICA"));
    kept.insert(QStringLiteral("SUPLIMENT"), supplement);
    kept.insert(QStringLiteral("FARA SUPLIMENT"), !supplement);
    return kept;
}

// The template an application's page is filled from: the office's own file when it marks no
// blocks, else a copy of it with only the application's blocks, made once per combination.
class TemplateForRights {
public:
    explicit TemplateForRights(QString path) : path_(std::move(path))
    {
        QFile file(path_);
        // What cannot be read goes to the engine as it is, which tells why.
        if (file.open(QIODevice::ReadOnly))
            bytes_ = file.read(TRTFReplace::kMaxTemplateSize + 1);
        blocks_ = bytes_.size() <= TRTFReplace::kMaxTemplateSize && HasTemplateBlocks(bytes_);
    }

    /// The path to fill `row` from; empty with `error` when the template's blocks are wrong or
    /// the copy cannot be written.
    QString forRow(const dbf::Query &row, QString *error)
    {
        if (!blocks_)
            return path_;
        const QHash<QString, bool> kept = grantedRights(row);
        QStringList names = kept.keys();
        names.sort();
        QString key;
        for (const QString &name : names)
            key += kept.value(name) ? u'1' : u'0';
        if (const auto found = copies_.constFind(key); found != copies_.cend())
            return *found;
        const std::optional<QByteArray> filtered = KeepTemplateBlocks(bytes_, kept, error);
        if (!filtered) {
            *error = QStringLiteral("Modelul ") + QDir::toNativeSeparators(path_) + QStringLiteral(" este gresit: ") + *error
                     + u'!';
            return {};
        }
        const QString copy = folder_.filePath(key + QStringLiteral(".rtf"));
        QFile out(copy);
        if (!folder_.isValid() || !out.open(QIODevice::WriteOnly) || out.write(*filtered) != filtered->size()
            || !out.flush()) {
            *error = QStringLiteral("Nu pot scrie copia modelului ") + QDir::toNativeSeparators(copy) + u'!';
            cannotWrite_ = true;
            return {};
        }
        copies_.insert(key, copy);
        return copy;
    }

    /// The last failure of forRow() was a write, not the template.
    bool cannotWrite() const { return cannotWrite_; }

private:
    QString path_;
    QByteArray bytes_;
    bool blocks_ = false;
    bool cannotWrite_ = false;
    QTemporaryDir folder_;
    QHash<QString, QString> copies_;
};

}  // namespace

QString dispositionTemplateName(DispositionKind kind)
{
    switch (kind) {
    case DispositionKind::Establishment:
        return QString::fromLatin1(kEstablishmentTemplate);
    case DispositionKind::Modification:
        return QString::fromLatin1(kModificationTemplate);
    case DispositionKind::Rejection:
        return QString::fromLatin1(kRejectionTemplate);
    }
    return {};
}

QDate firstDayOfAid(int workMonthKey, QDate today)
{
    const QDate start = MonthStart(workMonthKey);
    return (start.isValid() ? start : QDate(today.year(), today.month(), 1)).addMonths(1);
}

DispositionPairs dispositionPairs(const dbf::Query &row, const OfficeSettings &office, QDate aidStart)
{
    const QString number = row.text(QStringLiteral("NR_DISP")).trimmed();
    const qint64 applicationNumber = row.integer(QStringLiteral("NR_CERE"));
    const QDate applicationDate = row.date(QStringLiteral("DATACERE"));
    const QString cnp = row.text(QStringLiteral("CNP")).trimmed();
    const Currency percent = row.currency(QStringLiteral("CUANTUM"));
    const int wholePercent = int(percent.roundHalfEven());
    QString domicile = row.text(QStringLiteral("ADRESA")).trimmed();
    const QString locality = row.text(QStringLiteral("LOCALIT")).trimmed();
    if (!locality.isEmpty())
        domicile += QStringLiteral(", ") + locality;
    const auto wood = supplement(row.currency(QStringLiteral("SUMAL")));
    const auto gas = supplement(row.currency(QStringLiteral("SUMAG")));
    const auto electricity = supplement(row.currency(QStringLiteral("SUMAE")));
    const auto thermal = supplement(row.currency(QStringLiteral("SUMAT")));
    const bool male = validators::CnpNamesAMan(cnp);
    return {
        {QStringLiteral("[JUDET]"), office.county},
        {QStringLiteral("[TIPLOC]"), localityKindText(office)},
        {QStringLiteral("[LOC]"), office.uatName},
        {QStringLiteral("[NR]"), unnumbered(number) ? QString() : number},
        {QStringLiteral("[DATA]"), text::formatDate(row.date(QStringLiteral("DATADISP")))},
        {QStringLiteral("[DATA01]"), text::formatDate(aidStart)},
        {QStringLiteral("[DLUI]"), male ? QStringLiteral("domnului") : QStringLiteral("doamnei")},
        {QStringLiteral("[NUME]"), row.text(QStringLiteral("SUBSEMN"))},
        {QStringLiteral("[NRCERERE]"), general(applicationNumber)},
        {QStringLiteral("[DATACERERE]"), text::formatDate(applicationDate)},
        {QStringLiteral("[NRDATACERE]"), general(applicationNumber) + u'/' + text::formatDate(applicationDate)},
        {QStringLiteral("[PRIMAR]"), office.mayor},
        {QStringLiteral("[LOCART]"), localityArticle(office.localityKind)},
        {QStringLiteral("[Domiciliu]"), domicile},
        {QStringLiteral("[CNP]"), cnp},
        {QStringLiteral("[Motiv]"), row.text(QStringLiteral("MOTIVR"))},
        {QStringLiteral("[SECRETAR]"), office.deputyMayor},
        {QStringLiteral("[CONTABIL]"), office.accountant},
        {QStringLiteral("[SUMA]"), QString::number(wholePercent)},
        {QStringLiteral("[LITERA]"), BandLetter(office, wholePercent)},
        {QStringLiteral("[PERIOADA]"), QString::number(row.currency(QStringLiteral("NR_LUNI")).roundHalfEven())},
        // Whole lei halves up, as the referat of the same application prints the total.
        {QStringLiteral("[TOTAL]"), QString::number(row.currency(QStringLiteral("TOTAL")).roundHalfUp())},
        {QStringLiteral("[TARIF]"), row.currency(QStringLiteral("TARIF")).toString()},
        {QStringLiteral("[VALMAX]"), row.currency(QStringLiteral("VALMAX")).toFixed(2)},
        {QStringLiteral("[CUAJUT]"), row.text(QStringLiteral("CUAJUT"))},
        {QStringLiteral("[SL]"), wood.first},
        {QStringLiteral("[SUMAL]"), wood.second},
        {QStringLiteral("[SG]"), gas.first},
        {QStringLiteral("[SUMAG]"), gas.second},
        {QStringLiteral("[SE]"), electricity.first},
        {QStringLiteral("[SUMAE]"), electricity.second},
        {QStringLiteral("[ST]"), thermal.first},
        {QStringLiteral("[SUMAT]"), thermal.second},
    };
}

DispositionOutcome writeSeparateDispositions(Store &store, const OfficeSettings &office, int monthKey,
                                             const SeparateDispositionsRequest &request, const QString &dataFolder,
                                             const QString &outputFolder)
{
    QString sql = QStringLiteral("SELECT * FROM Cereri WHERE ");
    QVariantList params;
    if (request.first != 0 || request.last != 0) {
        sql += QStringLiteral("CAST(NR_DISP AS REAL)>=? AND CAST(NR_DISP AS REAL)<=?");
        params << request.first << request.last;
    } else {
        sql += QStringLiteral("(NR_DISP='' OR NR_DISP='0' OR NR_DISP IS NULL)");
    }
    sql += QStringLiteral(" AND LUNACRT=?") + selectionText(request.kind);
    params << monthKey;
    // By number as a number, so that a stack of pages goes 1, 2, ..., 10 and not 1, 10, 2.
    sql += QStringLiteral(" ORDER BY CAST(NR_DISP AS REAL), NR_DISP, NRCRT");

    const QString templatePath = QDir(dataFolder).filePath(dispositionTemplateName(request.kind));
    DispositionOutcome result;
    try {
        dbf::Query query(store.db(), sql, params);
        if (!query.next())
            return outcome(DispositionOutcome::NothingToPrint, QStringLiteral("Listare dispozitii"),
                           QStringLiteral("\rNu exista nici un numar de dipozitie in intervalul ")
                               + QString::number(request.first) + QStringLiteral(" - ") + QString::number(request.last)
                               + QStringLiteral(" !"));
        if (!QFileInfo(templatePath).isFile())
            return outcome(DispositionOutcome::MissingTemplate, kSeparateTitle,
                           QStringLiteral("Nu exista modelul ") + QDir::toNativeSeparators(templatePath) + u'!');

        TemplateForRights source(templatePath);
        QString wrongTemplate;
        auto useTemplateFor = [&](TRTFReplace &rtf) {
            const QString path = source.forRow(query, &wrongTemplate);
            rtf.setRTFSursa(path);
            return !path.isEmpty();
        };
        auto templateFailed = [&] {
            return source.cannotWrite() ? outcome(DispositionOutcome::CannotWrite, kSeparateTitle, kCannotWrite + u'\r' + wrongTemplate)
                                        : outcome(DispositionOutcome::Failed, kSeparateTitle, u'\r' + wrongTemplate);
        };
        TRTFReplace rtf;
        if (!useTemplateFor(rtf))
            return templateFailed();
        if (!QDir().mkpath(outputFolder) || !rtf.PickDest(outputFolder, QString::fromLatin1(kDispositionFilePrefix)))
            return outcome(DispositionOutcome::CannotWrite, kSeparateTitle,
                           kCannotWrite + QStringLiteral("\rNu gasesc un nume liber pentru dispozitii in ")
                               + QDir::toNativeSeparators(outputFolder) + u'.');
        auto failed = [&rtf] {
            return outcome(DispositionOutcome::CannotWrite, kSeparateTitle, kCannotWrite + u'\r' + rtf.errorString());
        };
        if (!rtf.StartDoc())
            return failed();
        bool more = true;
        while (more) {
            if (!useTemplateFor(rtf))
                return templateFailed();
            for (const auto &[name, value] : dispositionPairs(query, office, request.aidStart))
                rtf.AddPair(name, value);
            if (!rtf.AddBody(1))
                return failed();
            ++result.count;
            more = query.next();
            if (more && !rtf.AddPageBreak())
                return failed();
        }
        if (!rtf.EndDoc())
            return failed();
        result.path = rtf.RTFDest();
    } catch (const dbf::DbError &e) {
        return outcome(DispositionOutcome::Failed, kSeparateTitle, u'\r' + e.message());
    }
    result.status = DispositionOutcome::Written;
    result.title = kSeparateTitle;
    return result;
}

namespace {

// The filter every query of one unique disposition starts with.
const QString kUniqueFilter = QStringLiteral(" FROM Cereri WHERE CAST(NR_DISP AS REAL)=? AND LUNACRT=?");
const QString kNotModification = QStringLiteral(" AND STATUT='APROBAT' AND (CUMODIF<>'X' OR CUMODIF IS NULL)");
// A blank amount counts as nothing, as it does in the table.
const QString kWithSupplements =
    QStringLiteral(" AND STATUT='APROBAT' AND IFNULL(SUMAL,0)+IFNULL(SUMAG,0)+IFNULL(SUMAE,0)+IFNULL(SUMAT,0)>0");
const QString kAnnexColumns = QStringLiteral(
    "SELECT SUBSEMN AS TITULAR, CNP, ('loc.'||LOCALIT||', '||ADRESA) AS ADRESA, NR_MEMBRI, CUANTUM, NR_LUNI, "
    "SUMAL, SUMAG, SUMAE, SUMAT, DATADISP, DATACERE, TARIF, VALMAX");

struct FirstDates {
    QDate disposition, application;
    bool found = false;
};

FirstDates firstDates(dbf::Query &query)
{
    FirstDates d;
    query.reset();
    if (query.next()) {
        d.disposition = query.date(QStringLiteral("DATADISP"));
        d.application = query.date(QStringLiteral("DATACERE"));
        d.found = true;
    }
    query.reset();
    return d;
}

QString wholeOrZero(const dbf::Query &q, int column) { return q.isNull(column) ? QStringLiteral("0") : general(q.integer(column)); }

}  // namespace

DispositionOutcome writeUniqueDisposition(Store &store, const OfficeSettings &office, int monthKey,
                                          const UniqueDispositionRequest &request, const QString &dataFolder,
                                          const QString &temporaryFolder, const QString &outputFolder)
{
    const qint64 number = request.number.trimmed().toLongLong();
    const QVariantList params{number, monthKey};
    const QString templatePath = QDir(dataFolder).filePath(QString::fromLatin1(kUniqueDispositionTemplate));
    DispositionOutcome result;
    try {
        dbf::Query check(store.db(), QStringLiteral("SELECT *") + kUniqueFilter + kNotModification + QStringLiteral(" ORDER BY SUBSEMN COLLATE RO"),
                         params);
        if (number < 1 || !check.next())
            return outcome(DispositionOutcome::NothingToPrint, kUniqueTitle,
                           QStringLiteral("\rNu exista Dipozitia Aprobata cu nr.") + request.number + QStringLiteral(" !"));
        // When an annex has no row, its dates come from the first application of the disposition.
        FirstDates anyRow;
        anyRow.disposition = check.date(QStringLiteral("DATADISP"));
        anyRow.application = check.date(QStringLiteral("DATACERE"));

        dbf::Query counts(store.db(),
                          QStringLiteral("SELECT Count(*) AS NRX, MAX(NR_CERE) AS NR0, MIN(NR_CERE) AS NR1, MAX(NR_LUNI) AS NRLUNI")
                              + kUniqueFilter + kNotModification + QStringLiteral(" AND CUAJUT='X'"),
                          params);
        counts.next();
        dbf::Query supplements(store.db(), QStringLiteral("SELECT Count(*) AS NRX") + kUniqueFilter + kWithSupplements, params);
        supplements.next();
        dbf::Query annex1(store.db(),
                          kAnnexColumns + kUniqueFilter + kNotModification + QStringLiteral(" AND CUAJUT='X' ORDER BY TITULAR COLLATE RO, NRCRT"),
                          params);
        dbf::Query annex2(store.db(), kAnnexColumns + kUniqueFilter + kWithSupplements + QStringLiteral(" ORDER BY TITULAR COLLATE RO, NRCRT"), params);
        FirstDates first1 = firstDates(annex1);
        if (!first1.found)
            first1 = anyRow;
        FirstDates first2 = firstDates(annex2);
        if (!first2.found)
            first2 = anyRow;

        if (!QFileInfo(templatePath).isFile())
            return outcome(DispositionOutcome::MissingTemplate, kUniqueTitle,
                           QStringLiteral("Nu exista modelul ") + QDir::toNativeSeparators(templatePath) + u'!');
        TExpXLSOLE filler(temporaryFolder);
        if (!filler.OpenTemplate(templatePath))
            return outcome(DispositionOutcome::Failed, kUniqueTitle, u'\r' + filler.errorString());

        const QString annexRows = wholeOrZero(counts, 0);  // annex 1 has the rows these counts count
        const QList<std::pair<QString, QString>> sheet1 = {
            {QStringLiteral("[JUDET]"), office.county},
            {QStringLiteral("[PRIMAR]"), office.mayor},
            {QStringLiteral("[SECRETAR]"), office.deputyMayor},
            {QStringLiteral("[TIPLOC]"), localityKindText(office)},
            {QStringLiteral("[LOC]"), office.uatName},
            {QStringLiteral("[DISPNR]"), request.number},
            {QStringLiteral("[DISPDATA]"), text::formatDate(first1.disposition)},
            {QStringLiteral("[ANUL]"), first1.application.isValid() ? QString::number(first1.application.year()) : QString()},
            {QStringLiteral("[LUNA]"), first1.application.isValid() ? MonthName(first1.application.month()) : QString()},
            {QStringLiteral("[NR0]"), wholeOrZero(counts, 1)},
            {QStringLiteral("[NR1]"), wholeOrZero(counts, 2)},
            {QStringLiteral("[NRLUNI]"), wholeOrZero(counts, 3)},
            {QStringLiteral("[NRSUP]"), wholeOrZero(supplements, 0)},
            {QStringLiteral("[NRCERERI]"), annexRows},
            {QStringLiteral("[DATASTART]"), text::formatDate(request.start)},
            {QStringLiteral("[PERIOADA]"), request.period},
            {QStringLiteral("[NRAPROB]"), annexRows},
            {QStringLiteral("[DATAPLATII]"), request.paymentDate},
            {QStringLiteral("[TRIBUNAL]"), request.court},
        };
        filler.SelectSheet(1);
        for (const auto &[name, value] : sheet1)
            filler.ReplaceText(name, value);
        filler.SelectSheet(2);
        filler.ReplaceText(QStringLiteral("[DISPNR]"), request.number);
        filler.ReplaceText(QStringLiteral("[DISPDATA]"), text::formatDate(first1.disposition));
        filler.ReplaceText(QStringLiteral("[INTOCMIT]"), office.preparedBy);
        const int annex1Rows = filler.FillRows(annex1);
        if (annex1Rows < 0)
            return outcome(DispositionOutcome::Failed, kUniqueTitle, u'\r' + filler.errorString());
        filler.SelectSheet(3);
        filler.ReplaceText(QStringLiteral("[DISPNR]"), request.number);
        filler.ReplaceText(QStringLiteral("[DISPDATA]"), text::formatDate(first2.disposition));
        filler.ReplaceText(QStringLiteral("[INTOCMIT]"), office.preparedBy);
        if (filler.FillRows(annex2) < 0)
            return outcome(DispositionOutcome::Failed, kUniqueTitle, u'\r' + filler.errorString());
        filler.SelectSheet(1);
        if (!filler.SaveAndClose(false))
            return outcome(DispositionOutcome::CannotWrite, kUniqueTitle, kCannotWrite + u'\r' + filler.errorString());
        result.path = filler.WorkFile();
        result.count = annex1Rows;
    } catch (const dbf::DbError &e) {
        return outcome(DispositionOutcome::Failed, kUniqueTitle, u'\r' + e.message());
    }
    if (!outputFolder.isEmpty()) {
        QString why;
        const QString target = QDir(outputFolder).filePath(QStringLiteral("DispozitieUnica") + QString::number(number)
                                                           + QStringLiteral(".xls"));
        if (!QDir().mkpath(outputFolder) || !moveFileReplacing(result.path, target, &why)) {
            QFile::remove(result.path);
            return outcome(DispositionOutcome::CannotWrite, kUniqueTitle, kCannotWrite + u'\r' + why);
        }
        result.path = target;
    }
    result.status = DispositionOutcome::Written;
    result.title = kUniqueTitle;
    return result;
}

void recordDispositions(Session &session, int monthKey, DispositionOutcome &outcome, bool unique)
{
    if (outcome.status != DispositionOutcome::Written)
        return;
    const QString error = recordOutput(session.log(), session.store().db(),
                                       unique ? QStringLiteral("dispozitie-unica") : QStringLiteral("dispozitii"),
                                       MonthText(monthKey), outcome.path);
    if (!error.isEmpty()) {
        outcome.status = DispositionOutcome::Failed;
        outcome.title = QStringLiteral("Listare Dispozitii");
        outcome.message = error;
    }
}

}  // namespace vatrix
