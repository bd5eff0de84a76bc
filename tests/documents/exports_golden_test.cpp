// ANPIS and F 2201 of a generated month holding every kind of application (approved and
// rejected, with and without aid, supplements on both sides of the rounding, blank numbers,
// no members, members out of order, listed twice, minors, markup and characters XML cannot
// carry), compared with the digests of the files the exports wrote before they were rebuilt on
// the month's reader: the files must stay the same to the byte.

#include "reports/anpis/anpis_export.h"
#include "reports/f2201/f2201_export.h"

#include "../cli/cli_test_support.h"
#include "core/session.h"
#include "core/text/clock.h"

#include <QCryptographicHash>
#include <QUrl>

#include <random>

using namespace vatrix;
using vatrix::cli::testing::DataFolder;
using vatrix::cli::testing::readFile;

namespace {

class ExportsGoldenTest : public ::testing::Test {
protected:
    // The day the files are made, and with it who is a minor.
    const QDate today{2026, 11, 20};
    clock::FixedForScope fixed{QDateTime(today, QTime(10, 30))};

    void SetUp() override
    {
        office.county = QStringLiteral("ALBA");
        office.fiscalCode = QStringLiteral("4562198");
        office.uatName = QStringLiteral("ALBESTI");
        office.percentages[0] = Currency::parse(QStringLiteral("90")).value();
        session = std::make_unique<Session>(Session::Folders{folder.root.path(), folder.data, folder.data, folder.root.filePath("Temp"), {}},
                                            *folder.settings, *folder.store, office, QStringLiteral("TEST - tester"));
        folder.store->db().transaction([&] { generate(); });
    }

    // A CNP of one born `years` years and `days` days before today.
    QString cnpBorn(int years, int days, int serial) const
    {
        const QDate born = today.addYears(-years).addDays(-days);
        const int sex = born.year() >= 2000 ? 5 : 1;
        return QStringLiteral("%1%2%3%4%5")
            .arg(sex)
            .arg(born.year() % 100, 2, 10, QChar(u'0'))
            .arg(born.month(), 2, 10, QChar(u'0'))
            .arg(born.day(), 2, 10, QChar(u'0'))
            .arg(serial % 1000000, 6, 10, QChar(u'0'));
    }

    void generate()
    {
        std::mt19937 random(2201);
        auto pick = [&](int n) { return int(random() % unsigned(n)); };
        static const char *const names[] = {"POP ION", "ENE ANA", "MUNTEANU", "STAN MARIA ELENA", "ŞERBAN ŢICĂ",
                                            "IONESCU <A&B>", "DUMITRU \"NICU\"", "RUS\x01 VASILE", ""};
        static const char *const amounts[] = {"0", "0.4", "0.5", "0.5001", "1.5", "2.5", "30", "250.5", "999.99", ""};
        static const char *const relations[] = {"beneficiar", "sot", "copil", "partener", ""};
        const int months[] = {MonthKey(QStringLiteral("11.2026")), MonthKey(QStringLiteral("10.2026"))};
        qint64 member = 1000;
        for (int key = 1; key <= 240; ++key) {
            const int month = months[key % 7 == 0 ? 1 : 0];
            auto blankOr = [&](const QVariant &v) { return pick(9) == 0 ? QVariant() : v; };
            const QString total = key % 5 == 0 ? QStringLiteral("0") : QString::fromLatin1(amounts[pick(10)]);
            folder.store->db().exec(
                QStringLiteral("INSERT INTO Cereri (NRCRT, LUNACRT, NR_CERE, DATACERE, CNP, SUBSEMN, COPII14, COPII18, NR_MEMBRI, "
                               "LOCALIT, ADRESA, NRCAM, TVENIT, VENITM, TOTAL, SUMAL, SUMAE, SUMAG, SUMAT, STATUT, NR_DISP, "
                               "DATADISP, STCIV, SITPROF, CNPE, FURNE, PODE, CODCLE, CNPG, FURNG, PODG, CODCLG, CNPT, FURNT, "
                               "CODCLT) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                {key, month, blankOr(pick(60)), blankOr(today.addDays(-pick(40))), cnpBorn(20 + pick(60), pick(365), key),
                 QString::fromUtf8(names[pick(9)]), blankOr(pick(3)), blankOr(pick(3)), blankOr(pick(7)),
                 QStringLiteral("SAT %1").arg(pick(4)), QStringLiteral("NR. %1 <bl>&").arg(pick(90)), blankOr(pick(5)),
                 blankOr(QString::fromLatin1(amounts[pick(10)])), blankOr(QString::fromLatin1(amounts[pick(10)])), total,
                 QString::fromLatin1(amounts[pick(10)]), QString::fromLatin1(amounts[pick(10)]),
                 QString::fromLatin1(amounts[pick(10)]), QString::fromLatin1(amounts[pick(10)]),
                 pick(4) == 0 ? QStringLiteral("RESPINS") : QStringLiteral("APROBAT"), QStringLiteral("D%1").arg(pick(30)),
                 blankOr(today.addDays(-pick(20))), QStringLiteral("casatorit"), QStringLiteral("pensionar"),
                 cnpBorn(30, key, key + 1), QStringLiteral("ELECTRICA"), QStringLiteral("POD%1").arg(key),
                 QStringLiteral("CE%1").arg(key), cnpBorn(31, key, key + 2), QStringLiteral("ENGIE"), QStringLiteral("PG%1").arg(key),
                 QStringLiteral("CG%1").arg(key), cnpBorn(32, key, key + 3), QStringLiteral("TERMO"), QStringLiteral("CT%1").arg(key)});
            // Members: none for some, out of order, one listed twice, minors on both sides of 18.
            const int count = key % 11 == 0 ? 0 : 1 + pick(5);
            for (int m = 0; m < count; ++m) {
                const qint64 nrom = key % 3 == 0 ? member + count - m : member + m;
                const int age = m == 0 ? 40 : pick(3) == 0 ? 18 : 5 + pick(40);
                const int days = age == 18 ? pick(3) - 1 : pick(300);
                const QVariantList values{nrom, key, QString::fromUtf8(names[pick(9)]) + QStringLiteral(" %1").arg(m),
                                          m == 4 ? QStringLiteral("X123") : cnpBorn(age, days, int(nrom)),
                                          blankOr(QString::fromLatin1(amounts[pick(10)])),
                                          QString::fromLatin1(relations[m == 0 ? 0 : pick(5)])};
                const QString insert =
                    QStringLiteral("INSERT INTO Oameni (NROM, NRCRT, TITULAR, CNP, VENIT, CALITATE) VALUES (?,?,?,?,?,?)");
                folder.store->db().exec(insert, values);
                if (key % 13 == 0 && m == 1)
                    folder.store->db().exec(insert, values);
            }
            member += 10;
        }
        // Members whose application is gone.
        folder.store->db().exec(QStringLiteral("INSERT INTO Oameni (NROM, NRCRT, TITULAR, CNP) VALUES (?,?,?,?)"),
                                {99999, 5000, QStringLiteral("FARA CERERE"), cnpBorn(50, 3, 7)});
    }

    static QString digest(const QByteArray &bytes)
    {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    }

    DataFolder folder;
    OfficeSettings office = OfficeSettings::defaults();
    std::unique_ptr<Session> session;
};

TEST_F(ExportsGoldenTest, AnpisOfAGeneratedMonthIsTheSameToTheByte)
{
    const QString out = folder.root.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    QString error;
    int count = 0, steps = 0;
    ASSERT_EQ(exportAnpis(*session, QStringLiteral("11.2026"), out, &error, [&](int n) { count = n; }, [&] { ++steps; }),
              AnpisOutcome::Written)
        << error.toStdString();
    EXPECT_EQ(steps, count);
    const QByteArray bytes = readFile(QDir(out).filePath(anpisFileName(office.fiscalCode)));
    EXPECT_EQ(count, bytes.count("<cereri "));
    EXPECT_EQ(digest(bytes), QStringLiteral("036e2285083ef8a018cc9a5026cca0e7cdaae6099b0a67d597523adaf17c0f13"));
}

TEST_F(ExportsGoldenTest, F2201OfAGeneratedMonthIsTheSameToTheByte)
{
    const QList<F2201Person> people = f2201People(folder.store->db(), MonthKey(QStringLiteral("11.2026")));
    ASSERT_FALSE(people.isEmpty());
    F2201Options options;
    options.folder = folder.root.filePath(QStringLiteral("f2201"));
    QDir().mkpath(options.folder);
    options.fiscalCode = office.fiscalCode;
    options.clock = [&] { return QDateTime(today, QTime(10, 30, 15)); };
    const F2201Outcome outcome = writeF2201(people, options);
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    QByteArray all;
    for (const QString &file : outcome.files)
        all += readFile(file);
    // The schema's location names the folder, which is a new one at every run.
    all.replace(QUrl::fromLocalFile(options.folder).toString(QUrl::FullyEncoded).toUtf8(), "FOLDER");
    EXPECT_EQ(outcome.written, all.count("<persoane "));
    EXPECT_EQ(digest(all), QStringLiteral("743f25018823c58ee38024a8d08d033cf1e2a52aceb21fedae32038484a29941"));
}

}  // namespace
