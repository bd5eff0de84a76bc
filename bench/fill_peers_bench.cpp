// Filling 10 000 records into the payment statement's template and saving, as a whole process,
// beside LibreOffice converting the filled workbook (headless), in turns: A B A B ...
// Prints the median wall and CPU seconds of each and their ratio.
// Run by hand: build/bench/fill_peers_bench [rounds]   (LibreOffice: soffice on the PATH)
// One fill alone: fill_peers_bench fill <folder>.

#include "core/dbf/sql_database.h"
#include "reports/payment_statement/payment_statement_template.h"
#include "documents/template_filler.h"

#include "bench/process_timing.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using vatrix::bench::median;
using vatrix::bench::ProcessRun;
using vatrix::bench::runProcess;

namespace {

constexpr int kRecords = 10000;

int fill(const QString &folder)
{
    const QString stat = QDir(folder).filePath(QStringLiteral("Stat.xls"));
    if (!QFile::exists(stat)) {
        auto book = vatrix::sheet::Workbook::createXls();
        QString error;
        if (!vatrix::sheet::buildPaymentStatementTemplate(*book, &error) || !book->save(stat, &error))
            return 2;
    }
    vatrix::dbf::Database db;
    db.exec(QStringLiteral("CREATE TABLE r(TITULAR TEXT, CNP TEXT, NRDISP TEXT, DATADISP TEXT, ADRESA TEXT, "
                           "CUANTUM REAL, NR_LUNI INTEGER, SUMAL REAL, SUMAG REAL, SUMAT REAL, SUMAE REAL)"));
    // The records the statement gives (an in-memory table: the fill, not a reader, is timed).
    db.exec(QStringLiteral("BEGIN"));
    {
        vatrix::dbf::Query insert(db, QStringLiteral("INSERT INTO r VALUES (?,?,?,?,?,?,?,?,?,?,?)"));
        for (int i = 0; i < kRecords; ++i) {
            const QVariantList values{QStringLiteral("TITULAR %1").arg(i, 6, 10, QChar(u'0')),
                                      QStringLiteral("1800101%1").arg(i, 6, 10, QChar(u'0')), QStringLiteral("%1/").arg(i),
                                      QStringLiteral("2026-11-20"), QStringLiteral("STR. MARE %1").arg(i), 120.5 + i % 7, 5,
                                      i % 3 ? 0.0 : 16.0, 30.25, 0.0, 10.0};
            for (int k = 0; k < values.size(); ++k)
                insert.bind(k + 1, values[k]);
            insert.next();
        }
    }
    db.exec(QStringLiteral("COMMIT"));
    vatrix::TExpXLSOLE filler(folder);
    filler.OpenTemplate(stat);
    vatrix::dbf::Query query(db, QStringLiteral("SELECT * FROM r ORDER BY TITULAR"));
    if (filler.FillRows(query) != kRecords || !filler.SaveAndClose(false))
        return 3;
    return 0;
}


}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 2 && std::string(argv[1]) == "fill")
        return fill(QString::fromLocal8Bit(argv[2]));
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString(), self = QCoreApplication::applicationFilePath().toStdString();
    if (fill(dir.path()) != 0) {
        fprintf(stderr, "the fill failed\n");
        return 1;
    }
    // The filler writes its result under a temporary name in the folder's work subfolder;
    // LibreOffice converts that file.
    QString result;
    QDirIterator files(dir.path(), {QStringLiteral("*.xls")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        if (!file.endsWith(QLatin1String("/Stat.xls")))
            result = file;
    }
    if (result.isEmpty()) {
        fprintf(stderr, "no filled workbook in %s\n", folder.c_str());
        return 1;
    }
    const std::string out = folder + "/lo";
    const std::string profile = "-env:UserInstallation=file://" + folder + "/lo-profile";
    runProcess({"soffice", profile, "--headless", "--convert-to", "xlsx", "--outdir", out, result.toStdString()});  // profile set-up
    std::vector<double> fw, fc, lw, lc;
    for (int r = 0; r < rounds; ++r) {
        const ProcessRun a = runProcess({self, "fill", folder});
        const ProcessRun b = runProcess({"soffice", profile, "--headless", "--convert-to", "xlsx", "--outdir", out, result.toStdString()});
        if (a.status != 0 || b.status != 0)
            fprintf(stderr, "exit %d / %d\n", a.status, b.status);
        fw.push_back(a.wall), fc.push_back(a.cpu), lw.push_back(b.wall), lc.push_back(b.cpu);
    }
    printf("%-34s %8s %8s   (medians of %d rounds)\n", "command", "wall s", "cpu s", rounds);
    printf("%-34s %8.3f %8.3f\n", "fill 10 000 rows and save", median(fw), median(fc));
    printf("%-34s %8.3f %8.3f\n", "LibreOffice converting the result", median(lw), median(lc));
    printf("LibreOffice / fill: wall %.1fx, cpu %.1fx\n", median(lw) / median(fw), median(lc) / median(fc));
    return 0;
}
