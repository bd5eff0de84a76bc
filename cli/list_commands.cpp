// list: the applications of a month as the list window shows them, in the grid export's forms
// (CSV, text, HTML, RTF, Excel) or as JSON.

#include "applications/applications_query.h"
#include "reports/list_exports/grid_export.h"
#include "reports/list_exports/grid_export_excel.h"
#include "reports/office_identity.h"
#include "cli/commands.h"
#include "cli/invocation.h"
#include "core/query_model.h"
#include "core/file_utils.h"
#include "core/text/month_key.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QJsonValue>
#include <QJsonDocument>
#include <QJsonArray>
#include <QMap>
#include "core/text/clock.h"

namespace vatrix::cli {
namespace {

// A text as a JSON string literal.
QString jsonString(const QString &text)
{
    // QJsonDocument holds only an array or an object at its top level, so the text is wrapped in a
    // one-element array and the brackets are cut off again: ["a\"b"] becomes "a\"b". Qt thus does
    // all the escaping.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// Numbers are written as the list shows them (money with its decimals, exactly, never through
// a binary fraction); dates as "dd.MM.yyyy"; an empty value as null.
QString jsonRows(const QueryTableModel &model)
{
    const QList<ListColumn> &columns = model.columns();
    QString out = QStringLiteral("[");
    for (int r = 0; r < model.rowCount(); ++r) {
        // The comma is written before each row but the first, so none trails after the last.
        out += r ? QStringLiteral(",\n {") : QStringLiteral("\n {");
        // NRCRT is read from the model by name and put ahead of the listed columns, so each object
        // carries it whatever columns the list has.
        out += QStringLiteral("\"NRCRT\": %1").arg(model.value(r, QStringLiteral("NRCRT")).toLongLong());
        for (int c = 0; c < columns.size(); ++c) {
            const QString text = model.displayText(r, c);
            QString value;
            // The order of the tests decides how an empty value looks. Text is handled first, so
            // an empty text stays "", while an empty date or number becomes null. A number is
            // written without quotes, so its display text must itself be a valid JSON number, such
            // as 12.50.
            if (columns[c].kind == ListColumn::Kind::Text)
                value = jsonString(text);
            else if (text.isEmpty())
                value = QStringLiteral("null");
            else if (columns[c].kind == ListColumn::Kind::Date)
                value = jsonString(text);
            else
                value = text;
            out += QStringLiteral(", %1: %2").arg(jsonString(columns[c].field), value);
        }
        out += u'}';
    }
    // A month without rows gives "[]" on one line.
    out += model.rowCount() ? QStringLiteral("\n]") : QStringLiteral("]");
    return out;
}

}  // namespace

int runList(const QStringList &arguments)
{
    Invocation run(QStringLiteral("lista-cereri"),
                   QStringLiteral("Listeaza cererile unei luni in ordinea listei de cereri (dupa nume), ca CSV (ca "
                                  "exportul grilei) sau JSON."),
                   arguments);
    run.addMonthOption();
    run.addOption({QStringLiteral("format"),
                   QStringLiteral("csv (implicit), json, sau unul din formatele butonului Exporta tabel: tab, text, html, "
                                  "rtf, xls (xls doar cu --output)."),
                   QStringLiteral("FORMAT"), QStringLiteral("csv")});
    run.addOption({QStringLiteral("order"), QStringLiteral("Coloana dupa care se ordoneaza (ex. NR_CERE, CNP, LOCALIT)."),
                   QStringLiteral("CAMP"), QString::fromLatin1(kApplicationsListDefaultOrder)});
    run.addOption({QStringLiteral("output"), QStringLiteral("Scrie in FISIER (cu BOM, ca exportul grilei) in loc de iesirea standard."),
                   QStringLiteral("FISIER")});
    run.addReplaceOption(QStringLiteral("FISIER"));
    if (const auto exit = run.parse())
        return *exit;
    const QString format = run.value(QStringLiteral("format")).toLower();
    static const QMap<QString, GridExportFormat> gridFormats{
        {QStringLiteral("csv"), GridExportFormat::Csv},   {QStringLiteral("tab"), GridExportFormat::TabText},
        {QStringLiteral("text"), GridExportFormat::Text}, {QStringLiteral("html"), GridExportFormat::Html},
        {QStringLiteral("rtf"), GridExportFormat::Rtf}};
    const bool excel = format == QLatin1String("xls");
    if (!gridFormats.contains(format) && format != QLatin1String("json") && !excel)
        return run.usageError(QStringLiteral("--format este csv, json, tab, text, html, rtf sau xls."));
    if (excel && !run.isSet(QStringLiteral("output")))
        return run.usageError(QStringLiteral("--format xls cere --output FISIER."));
    const QString order = run.value(QStringLiteral("order")).toUpper();
    if (!isApplicationsListField(order))
        return run.usageError(QStringLiteral("--order nu este o coloana a listei: %1").arg(order));
    const QString output = run.isSet(QStringLiteral("output")) ? run.pathOption(QStringLiteral("output")) : QString();
    if (!output.isEmpty() && !run.mayWrite(output, QStringLiteral("Export Grila")))
        return Failed;

    return run.onMonth([&](Session *session, const QString &month) -> int {
        QueryTableModel model(applicationsListColumns());
        if (const int exit = run.guarded(QStringLiteral("Lista cererilor"), [&]() -> int {
                loadApplicationsList(model, session->store().db(), MonthKey(month), QString(), order);
                return Done;
            }))
            return exit;

        QString text;
        if (format == QLatin1String("json")) {
            text = jsonRows(model);
        } else {
            GridExportLayout layout;
            for (int c = 0; c < model.columnCount(); ++c)
                layout.columns << c;
            layout.bandOf = applicationsListBandOf();
            layout.listTitle = QStringLiteral("Lista cererilor");
            const OfficeSettings &office = session->office();
            layout.office = uatTextB(office).trimmed();
            layout.workMonth = month;
            layout.exportDate = vatrix::clock::today();
            if (!output.isEmpty()) {
                QString error;
                const bool written = excel ? writeGridExportXls(output, model, layout, &error)
                                           : writeGridExport(output, model, layout, gridFormats.value(format), &error);
                if (!written)
                    return run.fail(QStringLiteral("Export Grila"), u'\r' + error);
                run.info(QStringLiteral("%1 cereri scrise in %2").arg(model.rowCount()).arg(QDir::toNativeSeparators(output)));
                return Done;
            }
            // The export's own text, CR LF line ends included.
            run.print(gridExportText(model, layout, gridFormats.value(format)));
            return Done;
        }
        if (!output.isEmpty()) {
            QString error;
            if (!writeFileAtomically(output, text.toUtf8() + '\n', &error))
                return run.fail(QStringLiteral("Export Grila"), u'\r' + error);
            run.info(QStringLiteral("%1 cereri scrise in %2").arg(model.rowCount()).arg(QDir::toNativeSeparators(output)));
            return Done;
        }
        run.print(text + u'\n');
        return Done;
    });
}

}  // namespace vatrix::cli
