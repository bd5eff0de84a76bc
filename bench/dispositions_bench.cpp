// The mayor's dispositions of a month of 2 000 applications, beside the documents of the same
// engines that the office prints in the same month (the referats: RTF, one page each; the payment
// statement: the same workbook filler). Goal: each disposition command under 2 s.
//
//   build/bench/dispositions_bench                    the benchmarks
//   build/bench/dispositions_bench --samples <folder> one disposition of each kind and a unique
//                                                     disposition of a few holders, to look at

#include "core/dbf/sql_database.h"
#include "core/office_settings.h"
#include "core/settings.h"
#include "core/store.h"
#include "reports/dispositions/dispositions.h"
#include "reports/dispositions/dispositions_template.h"
#include "reports/payment_statement/payment_statement.h"
#include "reports/application_documents/application_documents.h"
#include "reports/payment_statement/payment_statement_template.h"
#include "documents/template_filler.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

using namespace vatrix;

// Months are counted as year * 12 + month - 1, so November 2026 is 24322.
constexpr int kMonth = 2026 * 12 + 10;  // 11.2026
// The shared-number applications get a month of their own, so neither set shows up in the other's
// documents.
constexpr int kUniqueMonth = kMonth + 1;
constexpr int kApplications = 2000;

const char *const kSurnames[] = {"POPESCU", "IONESCU", "STAN", "DUMITRU", "CONSTANTIN", "GHEORGHE", "MUNTEANU", "RADU"};
const char *const kFirstNames[] = {"ION", "MARIA", "ELENA", "GHEORGHE", "VASILE", "ANA", "NICOLAE", "IOANA"};

// A data folder with its tables, the office of a small town and the default templates.
struct DataFolder {
    // The order of the members matters: the paths are built from root, and store is made from
    // settings, so it has to be destroyed before it.
    QTemporaryDir root;
    QString data = root.filePath(QStringLiteral("Data"));
    QString temp = root.filePath(QStringLiteral("Temp"));
    std::unique_ptr<Settings> settings;
    std::unique_ptr<Store> store;
    OfficeSettings office = OfficeSettings::defaults();

    DataFolder()
    {
        QDir().mkpath(data);
        QDir().mkpath(temp);
        settings = std::make_unique<Settings>(data, root.path(), root.filePath(QStringLiteral("machine.ini")));
        store = std::make_unique<Store>(data, *settings);
        store->CreateMissingTables();
        // The first three are for the dispositions; Referat.rtf serves the peer benchmark. The two
        // workbook templates are built in code below.
        for (const char *name : {"Stabilire.rtf", "Modificare.rtf", "Respingere.rtf", "Referat.rtf"})
            QFile::copy(QStringLiteral(VATRIX_TEMPLATES_DIR "/") + QString::fromLatin1(name),
                        QDir(data).filePath(QString::fromLatin1(name)));
        QString error;
        auto unique = sheet::Workbook::createXls();
        auto stat = sheet::Workbook::createXls();
        // The chain stops at the first step that fails, so error still holds that step's message
        // when qFatal ends the program.
        if (!sheet::buildUniqueDispositionTemplate(*unique, &error)
            || !unique->save(QDir(data).filePath(QStringLiteral("StabilireU.xls")), &error)
            || !sheet::buildPaymentStatementTemplate(*stat, &error)
            || !stat->save(QDir(data).filePath(QStringLiteral("Stat.xls")), &error))
            qFatal("%s", qPrintable(error));
        office.county = QStringLiteral("ARGES");
        office.uatName = QStringLiteral("VALEA MARE");
        office.localityKind = 1;
        office.mayor = QStringLiteral("POPESCU ION");
        office.deputyMayor = QStringLiteral("STANCIU ELENA");
        office.accountant = QStringLiteral("DUMITRESCU ANA");
        office.preparedBy = QStringLiteral("MARIN GEORGETA");
    }

    // Rows are filled by position, so a new or moved member changes the meaning of each
    // initialiser below. The amounts are kept as text; wood goes to SUMAL and gas to SUMAG.
    struct Row {
        qint64 key;
        int month;
        QString number, status, modification, reason, withAid, percent, wood, gas;
        QString name;
    };
    // Inserts one application; what Row does not carry is fixed or worked out from the key, which
    // also serves as NRCRT and NR_CERE.
    void add(const Row &r)
    {
        // The values follow the order of the 25 columns. The personal number is built to 13
        // digits: key 12 is even and gives 2, 800101 and 000012, that is 2800101000012. It stays
        // distinct for keys below 1,000,000. NR_MEMBRI runs from 2 to 5.
        store->db().exec(
            QStringLiteral("INSERT INTO Cereri (NRCRT, LUNACRT, LUNADEC, NR_CERE, SUBSEMN, CNP, ADRESA, LOCALIT, DATACERE, "
                           "DATADISP, NR_DISP, STATUT, CUMODIF, MOTIVR, CUAJUT, CUANTUM, NR_LUNI, TOTAL, TARIF, VALMAX, "
                           "NR_MEMBRI, SUMAL, SUMAG, SUMAE, SUMAT) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
            {r.key, r.month, r.month, r.key, r.name, QString::number(r.key % 2 ? 1 : 2) + QStringLiteral("800101") + QStringLiteral("%1").arg(r.key % 1000000, 6, 10, QChar(u'0')),
             QStringLiteral("STR. MORII NR. %1").arg(r.key % 90 + 1), QStringLiteral("VALEA MARE"), QDate(2026, 11, 3),
             QDate(2026, 11, 20), r.number, r.status, r.modification, r.reason, r.withAid, r.percent, 5,
             QStringLiteral("1564.00"), QStringLiteral("254.325"), QStringLiteral("312.80"), 2 + r.key % 4, r.wood, r.gas,
             QStringLiteral("0"), QStringLiteral("0")});
    }
    // The two lists give 64 pairs, so the key is added to make each name distinct: key 10 takes
    // surname 2 and first name 1 and becomes "STAN MARIA 10".
    static QString nameOf(qint64 key)
    {
        return QString::fromLatin1(kSurnames[key % 8]) + u' ' + QString::fromLatin1(kFirstNames[(key / 8) % 8])
             + QStringLiteral(" %1").arg(key);
    }

    // 2 000 numbered approved applications in one month; 2 000 under one number in the next.
    void fillMonths()
    {
        // One transaction takes in all 4,000 inserts instead of one for each row.
        store->db().transaction([this] {
            for (int k = 1; k <= kApplications; ++k) {
                // Key and disposition number are both k, so the range 1 to 2000 asked for by the
                // benchmarks covers the whole month. Every third application has a wood amount,
                // none has gas.
                add({k, kMonth, QString::number(k), QStringLiteral("APROBAT"), {}, {}, QStringLiteral("X"),
                     QStringLiteral("80"), k % 3 ? QStringLiteral("0") : QStringLiteral("20.99"), QStringLiteral("0"), nameOf(k)});
                // Keys go on from 2001, so they do not collide with the first month's. All rows
                // carry number 1, and those with an odd k have a gas amount.
                add({kApplications + k, kUniqueMonth, QStringLiteral("1"), QStringLiteral("APROBAT"), {}, {},
                     QStringLiteral("X"), QStringLiteral("80"), QStringLiteral("0"), k % 2 ? QStringLiteral("45.5") : QStringLiteral("0"),
                     nameOf(k)});
            }
        });
    }
};

// Gives the benchmarks one shared folder. The bulk rows are added here and not in the constructor,
// because writeSamples builds a DataFolder of its own that must hold only its few rows. Each
// benchmark calls this before its loop, so the filling is not timed.
DataFolder &folder()
{
    static DataFolder f;
    static bool filled = false;
    if (!filled) {
        f.fillMonths();
        filled = true;
    }
    return f;
}

void BM_SeparateDispositions(benchmark::State &state)
{
    DataFolder &f = folder();
    // Each pass goes from the store to the finished document, so reading the applications is part
    // of the measured time.
    for (auto _ : state) {
        const DispositionOutcome done = writeSeparateDispositions(
            *f.store, f.office, kMonth, {DispositionKind::Establishment, 1, kApplications, QDate(2026, 12, 1)}, f.data, f.temp);
        // The count is checked too: a document with fewer applications would otherwise pass as a
        // faster run.
        if (done.status != DispositionOutcome::Written || done.count != kApplications) {
            state.SkipWithError(qPrintable(done.message));
            // SkipWithError only marks the run as failed and does not leave a range-based loop,
            // hence the return.
            return;
        }
    }
    state.counters["pages"] = kApplications;
}
BENCHMARK(BM_SeparateDispositions)->Unit(benchmark::kMillisecond)->Iterations(5);

// The peer: the same engine, one referat page per application of the month.
void BM_ReferatsPeer(benchmark::State &state)
{
    DataFolder &f = folder();
    // The applications are read once before the loop, so this peer times only the writing; keep
    // that in mind when setting it beside the separate dispositions, which read the store in each
    // pass.
    const QList<ApplicationFacts> applications = approvedInRange(*f.store, kMonth, 1, kApplications);
    const QString dest = QDir(f.temp).filePath(QStringLiteral("Referate.rtf"));
    for (auto _ : state) {
        QString error;
        if (!writeReferats(QDir(f.data).filePath(QStringLiteral("Referat.rtf")), dest, applications, f.office, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
    }
    // Taken from the list, not from the constant, so the counter shows how many applications were
    // really found.
    state.counters["pages"] = double(applications.size());
}
BENCHMARK(BM_ReferatsPeer)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_UniqueDisposition(benchmark::State &state)
{
    DataFolder &f = folder();
    // The number must be the "1" that fillMonths gives to every row of kUniqueMonth, since the
    // loop expects all 2,000 of them.
    const UniqueDispositionRequest request{QStringLiteral("1"), QDate(2026, 12, 1), QStringLiteral("noiembrie 2026 - martie 2027"),
                                           QStringLiteral("25.12.2026"), QStringLiteral("ARGES")};
    for (auto _ : state) {
        const DispositionOutcome done = writeUniqueDisposition(*f.store, f.office, kUniqueMonth, request, f.data, f.temp);
        if (done.status != DispositionOutcome::Written || done.count != kApplications) {
            state.SkipWithError(qPrintable(done.message));
            return;
        }
        // The removal happens inside the loop and is counted in the time.
        QFile::remove(done.path);
    }
    state.counters["rows"] = kApplications;
}
BENCHMARK(BM_UniqueDisposition)->Unit(benchmark::kMillisecond)->Iterations(5);

// The peer: the payment statement of the same 2 000 applications (three sheets through the same filler).
void BM_PaymentStatementPeer(benchmark::State &state)
{
    DataFolder &f = folder();
    const PaymentStatementChoice choice{{}, u'A', u'Z', QStringLiteral("noiembrie 2026")};
    for (auto _ : state) {
        // A new filler for each pass, so opening the template and saving the workbook are measured
        // along with the filling.
        TExpXLSOLE filler(f.temp);
        if (!filler.OpenTemplate(QDir(f.data).filePath(QStringLiteral("Stat.xls")))) {
            state.SkipWithError(qPrintable(filler.errorString()));
            return;
        }
        // Sheets are numbered from 1. Each is selected before its header and rows are filled, and
        // each runs its own query over the month of the unique disposition.
        for (int sheet = 1; sheet <= 3; ++sheet) {
            filler.SelectSheet(sheet);
            replacePaymentStatementHeader(filler, f.office, choice.period);
            QVariantList params;
            dbf::Query query(f.store->db(), paymentStatementQuery(choice, kUniqueMonth, sheet, &params), params);
            filler.FillRows(query);
        }
        if (!filler.SaveAndClose(false)) {
            state.SkipWithError(qPrintable(filler.errorString()));
            return;
        }
        // The saved workbook is deleted after each pass, as in the unique disposition's loop, so
        // both carry this cost.
        QFile::remove(filler.WorkFile());
    }
}
BENCHMARK(BM_PaymentStatementPeer)->Unit(benchmark::kMillisecond)->Iterations(5);

// One disposition of each kind and a unique disposition of a few holders, with plausible data.
int writeSamples(const QString &out)
{
    // A separate folder, without the 4,000 rows of the benchmarks, so the samples show only the
    // applications listed below.
    DataFolder f;
    QDir().mkpath(out);
    // Rows 1 to 3 supply one application for each kind: approved, approved with the modification
    // mark, and rejected with a reason. Rows 4 to 7 share number 1 in the next month and vary the
    // aid; the last has wood only, with no percentage.
    const QList<DataFolder::Row> rows = {
        {1, kMonth, "12", "APROBAT", {}, {}, "X", "80", "0", "45.5", "POPESCU MARIA"},
        {2, kMonth, "13", "APROBAT", "X", {}, "X", "60", "20.99", "0", "IONESCU GHEORGHE"},
        {3, kMonth, "14", "RESPINS", {}, "Venitul net mediu lunar pe membru de familie depaseste limita legala", "", "0",
         "0", "0", "STAN VASILE"},
        {4, kUniqueMonth, "1", "APROBAT", {}, {}, "X", "100", "0", "45.5", "DUMITRU ELENA"},
        {5, kUniqueMonth, "1", "APROBAT", {}, {}, "X", "80", "20.99", "0", "CONSTANTIN ION"},
        {6, kUniqueMonth, "1", "APROBAT", {}, {}, "X", "50", "0", "0", "GHEORGHE ANA"},
        {7, kUniqueMonth, "1", "APROBAT", {}, {}, "", "0", "20.99", "0", "MUNTEANU NICOLAE"},
    };
    for (const auto &r : rows)
        f.add(r);
    // The numbers must match those of the first three rows.
    const std::pair<DispositionKind, int> kinds[] = {
        {DispositionKind::Establishment, 12}, {DispositionKind::Modification, 13}, {DispositionKind::Rejection, 14}};
    for (const auto &[kind, number] : kinds) {
        const DispositionOutcome done =
            writeSeparateDispositions(*f.store, f.office, kMonth, {kind, number, number, QDate(2026, 12, 1)}, f.data, f.temp);
        if (done.status != DispositionOutcome::Written) {
            std::fprintf(stderr, "%s\n", qPrintable(done.message));
            return 1;
        }
        const QString target = QDir(out).filePath(dispositionTemplateName(kind));
        // QFile::rename does not replace an existing file, so a sample from an earlier run has to
        // go first.
        QFile::remove(target);
        // When a plain rename fails, as between two file systems, Qt copies the file and removes
        // the source, so the samples folder may be on another disk.
        QFile::rename(done.path, target);
    }
    // The samples folder is passed as an extra last argument, which the benchmark's call leaves
    // out.
    const DispositionOutcome unique = writeUniqueDisposition(
        *f.store, f.office, kUniqueMonth,
        {QStringLiteral("1"), QDate(2026, 12, 1), QStringLiteral("noiembrie 2026 - martie 2027"),
         QStringLiteral("25.12.2026"), QStringLiteral("ARGES")},
        f.data, f.temp, out);
    if (unique.status != DispositionOutcome::Written) {
        std::fprintf(stderr, "%s\n", qPrintable(unique.message));
        return 1;
    }
    std::printf("%s\n", qPrintable(out));
    return 0;
}

}  // namespace

// Written out in place of BENCHMARK_MAIN because --samples has to be handled before the benchmark
// library reads the arguments, and the Qt application object has to exist first.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Only the exact form with one folder counts; any other command line goes on to the
    // benchmarks. The result of writeSamples, 0 or 1, becomes the exit code.
    if (argc == 3 && qstrcmp(argv[1], "--samples") == 0)
        return writeSamples(QString::fromLocal8Bit(argv[2]));
    // Takes the library's own flags out of argc and argv, so it must come before the run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
