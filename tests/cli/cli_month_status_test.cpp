// vatrix-cli situatie: a month taken from nothing done to everything done through the tool's own
// commands, the situation read back as JSON after each step.

#include "cli_test_support.h"
#include "core/text/formats.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vatrix::cli::testing {
namespace {

class CliMonthStatus : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder.settings->WriteSetting(QStringLiteral("SETARI"), QStringLiteral("SIRUES"), QStringLiteral("4540580"));
        folder.settings->WriteSetting(QStringLiteral("SETARI"), QStringLiteral("JUDET"), QStringLiteral("ARGES"));
        folder.addApplication("11.2026", 1, QStringLiteral("ANA"), 2);
        folder.addApplication("11.2026", 2, QStringLiteral("BOGDAN"), 1, QStringLiteral("700"));
        folder.addApplication("11.2026", 3, QStringLiteral("CARMEN"), 1, QStringLiteral("1500"), QStringLiteral("RESPINS"));
        folder.addApplication("10.2026", 1, QStringLiteral("DORU"), 1);
        folder.close();
        // the program's own template, as the start-up puts it into a new data folder
        ASSERT_TRUE(QFile::copy(QStringLiteral(VATRIX_TEMPLATES_DIR "/Stabilire.rtf"), folder.data + "/Stabilire.rtf"));
    }

    CliRun cli(const QStringList &arguments) { return runCli(arguments + folder.dataArgs()); }
    void ok(const QStringList &arguments)
    {
        const CliRun run = cli(arguments);
        ASSERT_EQ(run.exit, 0) << arguments.join(u' ').toStdString() << ": " << run.err.toStdString();
    }

    QJsonObject status(const QString &month = QStringLiteral("11.2026"))
    {
        const CliRun run = cli({QStringLiteral("situatie"), QStringLiteral("--format"), QStringLiteral("json"),
                                QStringLiteral("--month"), month});
        EXPECT_EQ(run.exit, 0) << run.err.toStdString();
        return QJsonDocument::fromJson(run.out.toUtf8()).object();
    }
    // kind -> state of every output owed
    static QMap<QString, QString> states(const QJsonObject &status)
    {
        QMap<QString, QString> states;
        for (const QJsonValue &v : status.value(QStringLiteral("outputs")).toArray())
            states.insert(v[QStringLiteral("kind")].toString(), v[QStringLiteral("state")].toString());
        return states;
    }
    static QString placeOf(const QJsonObject &status, const QString &kind)
    {
        for (const QJsonValue &v : status.value(QStringLiteral("outputs")).toArray())
            if (v[QStringLiteral("kind")].toString() == kind)
                return v[QStringLiteral("place")].toString();
        return {};
    }

    DataFolder folder;
    QTemporaryDir out;
};

TEST_F(CliMonthStatus, AMonthFromNothingDoneToDoneAndBackToRedoWhenItsApplicationsChange)
{
    const QString day = vatrix::text::formatDate(vatrix::clock::today());
    QJsonObject s = status();
    EXPECT_EQ(s.value("applications").toInt(), 3);
    EXPECT_EQ(s.value("byStatus").toObject(), (QJsonObject{{"APROBAT", 2}, {"RESPINS", 1}}));
    EXPECT_EQ(s.value("withoutDisposition").toInt(), 3);
    EXPECT_EQ(s.value("numberedNotPrinted").toInt(), 0);
    EXPECT_EQ(s.value("remoteCopy").toString(), "necunoscut");
    const QMap<QString, QString> start = states(s);
    EXPECT_TRUE(start.contains("anpis") && start.contains("dispozitii") && start.contains("situatie-plati")
                && start.contains("f2201"));
    for (auto it = start.cbegin(); it != start.cend(); ++it)
        EXPECT_EQ(it.value(), "nefacut") << it.key().toStdString();

    ok({"recalculare"});
    ok({"numerotare", "--from", "1", "--to", "3", "--start", "10", "--date", day});
    s = status();
    EXPECT_EQ(s.value("withoutDisposition").toInt(), 0);
    EXPECT_EQ(s.value("numberedNotPrinted").toInt(), 3);

    ok({"disp-stabilire", out.path(), "--from", "10", "--to", "12"});
    s = status();
    EXPECT_EQ(s.value("numberedNotPrinted").toInt(), 0);
    EXPECT_EQ(states(s).value("dispozitii"), "facut");
    EXPECT_EQ(states(s).value("anpis"), "nefacut");

    ok({"anpis", out.path()});
    s = status();
    EXPECT_EQ(states(s).value("anpis"), "facut");
    EXPECT_TRUE(placeOf(s, "anpis").endsWith("Date_4540580v2.xml")) << placeOf(s, "anpis").toStdString();
    EXPECT_EQ(states(status("10.2026")).value("anpis"), "nefacut") << "made for November only";
    // a work file is recorded where it was delivered, not under its temporary name
    ok({"situatie-membri", out.path() + "/membri.xls"});
    EXPECT_EQ(placeOf(status(), "situatie-membri"), QDir::toNativeSeparators(QDir(out.path()).absoluteFilePath("membri.xls")));

    // another month changing leaves this one as it was
    ok({"setare-luni", "2", "--month", "10.2026"});
    EXPECT_EQ(states(status()).value("anpis"), "facut");

    // numbered again after printing: the dispositions are owed again
    ok({"numerotare", "--from", "1", "--to", "3", "--start", "20", "--date", day});
    s = status();
    EXPECT_EQ(s.value("numberedNotPrinted").toInt(), 3);

    // the month's applications changed after the ANPIS file was made
    ok({"setare-luni", "3"});
    s = status();
    EXPECT_EQ(states(s).value("anpis"), "de refacut");
    EXPECT_EQ(states(s).value("dispozitii"), "de refacut");

    ok({"anpis", out.path(), "--replace"});
    ok({"disp-stabilire", out.path(), "--from", "20", "--to", "22"});
    s = status();
    EXPECT_EQ(states(s).value("anpis"), "facut");
    EXPECT_EQ(states(s).value("dispozitii"), "facut");
    EXPECT_EQ(s.value("numberedNotPrinted").toInt(), 0);

    const CliRun text = cli({"situatie"});
    EXPECT_EQ(text.exit, 0);
    EXPECT_TRUE(text.out.contains("Export Date ANPIS - XML: facut (ultima data " + day)) << text.out.toStdString();
    EXPECT_TRUE(text.out.contains("inainte ca programul sa inregistreze")) << text.out.toStdString();
    EXPECT_EQ(cli({"situatie", "--format", "xml"}).exit, 2);
}

}  // namespace
}  // namespace vatrix::cli::testing
