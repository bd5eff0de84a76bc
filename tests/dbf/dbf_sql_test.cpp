// SQL over attached tables: the statements the program runs, with the module's own filters.

#include "core/dbf/dbf_table.h"
#include "core/dbf/sql_database.h"
#include "core/text/currency.h"
#include "dbf_test_support.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QThread>

using namespace vatrix;
using namespace vatrix::dbf;
using namespace vatrix::dbf::test;

namespace {

class DbfSql : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(createTable(cereri(), cereriFields(), nullptr));
        ASSERT_TRUE(createTable(oameni(), oameniFields(), nullptr));
        db.attach("Cereri", cereri());
        db.attach("Oameni", oameni());
        const QString ins = "INSERT INTO Cereri (NRCRT, LUNACRT, SUBSEMN, LOCALIT, SUMAT, TOTAL, DATACERE, STATUT) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
        struct Row {
            int nr, luna;
            const char *nume, *loc, *suma;
            QVariant data;
            const char *statut;
        };
        const Row rows[] = {
            {1, 24290, "Popa Ion", "Deva", "100.5000", QDate(2024, 3, 1), "APROBAT"},
            {2, 24290, "Avram Ana", "Simeria", "200.2500", QVariant(), "RESPINS"},
            {3, 24291, "Zaharia Vlad", "Deva", "50.0000", QDate(2024, 4, 2), "APROBAT"},
            {4, 24290, "Bucur Elena", "Deva", "0.0100", QDate(2024, 3, 5), "APROBAT"},
        };
        for (const Row &r : rows)
            db.exec(ins, {r.nr, r.luna, r.nume, r.loc, r.suma, r.suma, r.data, r.statut});
        const QString om = "INSERT INTO Oameni (NROM, NRCRT, TITULAR, VENIT, CALITATE) VALUES (?, ?, ?, ?, ?)";
        db.exec(om, {1, 1, "Popa Ion", "1000.00", "titular"});
        db.exec(om, {2, 1, "Popa Maria", "800.00", "sotie"});
        db.exec(om, {3, 3, "Zaharia Vlad", "1500.00", "titular"});
        db.exec(om, {4, 9, "Orfan", "1.00", "titular"});
    }
    QString cereri() const { return dir.filePath("Cereri.dbf"); }
    QString oameni() const { return dir.filePath("Oameni.dbf"); }

    QStringList column(const QString &sql, const QVariantList &params = {})
    {
        QStringList out;
        Query q(db, sql, params);
        while (q.next())
            out << (q.isNull(0) ? QString("NULL") : q.text(0));
        return out;
    }

    QTemporaryDir dir;
    Database db;
};

TEST_F(DbfSql, SelectsFilterSortAndGroup)
{
    EXPECT_EQ(column("SELECT SUBSEMN FROM Cereri WHERE LUNACRT=? ORDER BY SUBSEMN", {24290}),
              QStringList({"Avram Ana", "Bucur Elena", "Popa Ion"}));
    // The month bound as text compares as the number it is.
    EXPECT_EQ(column("SELECT NRCRT FROM Cereri WHERE LUNACRT=? ORDER BY NRCRT", {"24291"}), QStringList({"3"}));
    EXPECT_EQ(column("SELECT DISTINCT LOCALIT FROM Cereri WHERE LUNACRT=? ORDER BY 1", {24290}), QStringList({"Deva", "Simeria"}));
    EXPECT_EQ(column("SELECT NRCRT FROM Cereri WHERE LOCALIT=? AND STATUT=? ORDER BY 1", {"Deva", "APROBAT"}),
              QStringList({"1", "3", "4"}));
    EXPECT_EQ(column("SELECT NRCRT FROM Cereri WHERE LOCALIT=?", {"Dev"}), QStringList());
    EXPECT_EQ(column("SELECT NRCRT FROM Cereri WHERE SUMAT > ? AND SUMAT <= ? ORDER BY 1", {"50", 200.25}), QStringList({"1", "2"}));
    EXPECT_EQ(column("SELECT NRCRT FROM Cereri WHERE SUMAT = ?", {"100.5"}), QStringList({"1"}));
    EXPECT_EQ(column("SELECT NRCRT FROM Cereri WHERE DATACERE >= ? ORDER BY DATACERE", {QDate(2024, 3, 2)}), QStringList({"4", "3"}));
    EXPECT_EQ(column("SELECT NRCRT FROM Cereri WHERE DATACERE IS NULL"), QStringList({"2"}));
    EXPECT_EQ(column("SELECT NRCRT FROM Cereri WHERE LUNACRT=?", {QVariant()}), QStringList());
    EXPECT_EQ(column("SELECT SUBSEMN FROM Cereri WHERE rowid=?", {3}), QStringList({"Zaharia Vlad"}));

    Query g(db, "SELECT LUNACRT, COUNT(*), SUM(TOTAL), MAX(NRCRT) FROM Cereri GROUP BY LUNACRT ORDER BY LUNACRT");
    ASSERT_TRUE(g.next());
    EXPECT_EQ(g.integer(0), 24290);
    EXPECT_EQ(g.integer(1), 3);
    EXPECT_EQ(g.currency(2).toFixed(2), "300.76");
    EXPECT_EQ(g.integer(3), 4);
    ASSERT_TRUE(g.next());
    EXPECT_EQ(g.integer(1), 1);
    EXPECT_FALSE(g.next());

    Query m(db, "SELECT MAX(NRCRT) AS CODEX_ FROM Cereri");
    ASSERT_TRUE(m.next());
    EXPECT_EQ(m.text("CODEX_"), "4");
    Query e(db, "SELECT MAX(NROM) AS CODEX_ FROM Oameni WHERE NRCRT=?", {77});
    ASSERT_TRUE(e.next());
    EXPECT_TRUE(e.isNull(0));

    // Blank fields: '' for text, NULL for numbers and dates.
    Query blank(db, "SELECT TITT, NR_MEMBRI, DATADISP FROM Cereri WHERE NRCRT=1");
    ASSERT_TRUE(blank.next());
    EXPECT_FALSE(blank.isNull(0));
    EXPECT_EQ(blank.text(0), "");
    EXPECT_TRUE(blank.isNull(1));
    EXPECT_TRUE(blank.isNull(2));
}

// Whole-table DISTINCT drops repeated values while reading; it must never drop a value that
// another column of the statement would have kept.
TEST_F(DbfSql, DistinctOverWholeColumns)
{
    db.exec("INSERT INTO Cereri (NRCRT, LUNACRT, LOCALIT, STATUT, FURNT) VALUES (5, 24292, 'Orastie', 'RESPINS', ''), "
            "(6, 24292, 'Orastie', 'APROBAT', 'TERMO'), (7, 24292, '', 'APROBAT', 'TERMO'), (8, 24292, 'Brad', 'APROBAT', '')");
    db.exec("DELETE FROM Cereri WHERE NRCRT=8");  // a deleted row's value is not offered
    struct Case {
        const char *sql;
        QStringList expected;
    } cases[] = {
        {"SELECT DISTINCT LOCALIT FROM Cereri ORDER BY 1", {"", "Deva", "Orastie", "Simeria"}},
        {"SELECT DISTINCT LOCALIT FROM Cereri WHERE LOCALIT<>'' ORDER BY 1", {"Deva", "Orastie", "Simeria"}},
        {"SELECT DISTINCT LOCALIT FROM Cereri ORDER BY 1 DESC", {"Simeria", "Orastie", "Deva", ""}},
        {"SELECT DISTINCT LOCALIT FROM Cereri", {"", "Deva", "Orastie", "Simeria"}},
        // Orastie's first row fails the condition on another column; its second passes.
        {"SELECT DISTINCT LOCALIT FROM Cereri WHERE STATUT<>'RESPINS' ORDER BY 1", {"", "Deva", "Orastie"}},
        {"SELECT DISTINCT LOCALIT FROM Cereri WHERE FURNT<>'' ORDER BY 1", {"", "Orastie"}},
        {"SELECT DISTINCT LOCALIT FROM Cereri WHERE LUNACRT=? ORDER BY 1", {"", "Orastie"}},
        {"SELECT DISTINCT LOCALIT || '/' || STATUT FROM Cereri ORDER BY 1",
         {"/APROBAT", "Deva/APROBAT", "Orastie/APROBAT", "Orastie/RESPINS", "Simeria/RESPINS"}},
        {"SELECT DISTINCT STATUT FROM Cereri ORDER BY 1", {"APROBAT", "RESPINS"}},
    };
    for (const Case &c : cases) {
        QStringList got = column(c.sql, QString(c.sql).contains('?') ? QVariantList{24292} : QVariantList{});
        if (!QString(c.sql).contains("ORDER BY"))
            got.sort();
        EXPECT_EQ(got, c.expected) << c.sql;
    }
}

TEST_F(DbfSql, Joins)
{
    EXPECT_EQ(column("SELECT C.SUBSEMN || '/' || O.TITULAR FROM Cereri C INNER JOIN Oameni O ON O.NRCRT = C.NRCRT "
                     "ORDER BY O.NROM"),
              QStringList({"Popa Ion/Popa Ion", "Popa Ion/Popa Maria", "Zaharia Vlad/Zaharia Vlad"}));
    EXPECT_EQ(column("SELECT C.NRCRT || ':' || COUNT(O.NROM) FROM Cereri C LEFT JOIN Oameni O ON O.NRCRT = C.NRCRT "
                     "GROUP BY C.NRCRT ORDER BY C.NRCRT"),
              QStringList({"1:2", "2:0", "3:1", "4:0"}));
    EXPECT_EQ(column("SELECT SUM(O.VENIT) FROM Oameni O, Cereri C WHERE C.NRCRT = O.NRCRT AND C.LUNACRT = ?", {24290}),
              QStringList({"1800.0"}));
}

// A join of the month's applications with their members looks each application's members up by
// its key, the applications of the month first: the tables were attached empty and filled since,
// and the plan must come from what they hold now (with the counts they had when attached, every
// plan cost the same and SQLite read all of the month's applications once per member).
TEST_F(DbfSql, AJoinLooksUpTheMembersOfTheMonthsApplications)
{
    db.transaction([&] {
        for (int k = 0; k < 300; ++k) {
            db.exec("INSERT INTO Cereri (NRCRT, LUNACRT, SUBSEMN, STATUT) VALUES (?, ?, ?, 'APROBAT')", {100 + k, 24290 + k % 3, "X"});
            for (int m = 0; m < 3; ++m)
                db.exec("INSERT INTO Oameni (NROM, NRCRT, TITULAR) VALUES (?, ?, 'Y')", {1000 + 3 * k + m, 100 + k});
        }
    });
    const QString join = "SELECT A.TITULAR, B.NR_CERE FROM Oameni A JOIN Cereri B ON A.NRCRT=B.NRCRT "
                         "WHERE B.LUNACRT=? AND B.STATUT=?";
    const QStringList plan = [&] {
        QStringList steps;
        Query q(db, "EXPLAIN QUERY PLAN " + join, {24290, "APROBAT"});
        while (q.next())
            steps << q.text(3);
        return steps;
    }();
    ASSERT_EQ(plan.size(), 2) << plan.join(" | ").toStdString();
    EXPECT_TRUE(plan[0].startsWith("SCAN B")) << plan.join(" | ").toStdString();
    EXPECT_TRUE(plan[1].startsWith("SCAN A VIRTUAL TABLE INDEX 1:1:2")) << plan.join(" | ").toStdString();
    Query q(db, join, {24290, "APROBAT"});
    int rows = 0;
    while (q.next())
        ++rows;
    EXPECT_EQ(rows, 100 * 3 + 2);  // and the first fixture's two members of application 1
}

TEST_F(DbfSql, InsertSelectUpdateDelete)
{
    // Carry-over: the month's rows copied into the next month.
    EXPECT_EQ(db.exec("INSERT INTO Cereri (NRCRT, LUNACRT, SUBSEMN, LOCALIT, SUMAT, DATACERE) "
                      "SELECT NRCRT + 100, LUNACRT + 1, SUBSEMN, LOCALIT, SUMAT, DATACERE FROM Cereri WHERE LUNACRT = ?",
                      {24290}),
              3);
    EXPECT_EQ(column("SELECT NRCRT FROM Cereri WHERE LUNACRT=? ORDER BY NRCRT", {24291}), QStringList({"3", "101", "102", "104"}));
    EXPECT_EQ(column("SELECT DATACERE FROM Cereri WHERE NRCRT=102"), QStringList({"NULL"}));

    EXPECT_EQ(db.exec("UPDATE Cereri SET TITT=SUBSEMN, CNPT=CNP"), 7);
    EXPECT_EQ(db.exec("UPDATE Cereri SET STATUT=?, DATADISP=? WHERE NRCRT=?", {"RESPINS", "15.04.2024", 101}), 1);
    Query u(db, "SELECT TITT, STATUT, DATADISP, SUMAT FROM Cereri WHERE NRCRT=101");
    ASSERT_TRUE(u.next());
    EXPECT_EQ(u.text(0), "Popa Ion");
    EXPECT_EQ(u.text(1), "RESPINS");
    EXPECT_EQ(u.date(2), QDate(2024, 4, 15));
    EXPECT_EQ(u.currency(3).toFixed(4), "100.5000");

    EXPECT_EQ(db.exec("DELETE FROM Cereri WHERE LUNACRT=?", {24291}), 4);
    EXPECT_EQ(column("SELECT COUNT(*) FROM Cereri"), QStringList({"3"}));
    EXPECT_EQ(recordCount(cereri(), nullptr), 7);  // deleted records stay in the file until pack
    Query r(db, "SELECT rowid FROM Cereri ORDER BY rowid");
    QList<qint64> rowids;
    while (r.next())
        rowids << r.integer(0);
    EXPECT_EQ(rowids, (QList<qint64>{1, 2, 4}));

    // An update that leaves a column alone keeps its bytes exactly (here a non-canonical number).
    QByteArray bytes = readFile(cereri());
    const int header = 32 + 52 * 32 + 1;
    ASSERT_EQ(bytes.mid(header + 1, 12), QByteArray("           1"));
    bytes.replace(header + 1, 12, "000000000001");
    writeFile(cereri(), bytes);
    db.exec("UPDATE Cereri SET STATUT='X' WHERE NRCRT=1");
    EXPECT_EQ(readFile(cereri()).mid(header + 1, 12), QByteArray("000000000001"));
}

TEST_F(DbfSql, FailedStatementChangesNothing)
{
    const QByteArray before = readFile(cereri());
    // The fourth row's value does not fit: the three before it are not written either.
    EXPECT_THROW(db.exec("UPDATE Cereri SET NR_LUNI = CASE WHEN NRCRT = 4 THEN 1000000 ELSE 1 END"), DbError);
    EXPECT_THROW(db.exec("INSERT INTO Cereri (NRCRT, SUBSEMN) SELECT NRCRT * 1000000000000, SUBSEMN FROM Cereri"), DbError);
    EXPECT_TRUE(readFile(cereri()) == before);
    EXPECT_THROW(db.exec("SELECT * FROM Nuexista"), DbError);
    EXPECT_THROW(Query(db, "SELECT ?", {1, 2}), DbError);
    EXPECT_THROW(db.attach("Rau", dir.filePath("lipsa.dbf")), DbError);
    EXPECT_THROW(db.attach("nume rau", cereri()), DbError);

    // An explicit transaction: a failed statement inside it is taken back alone.
    db.exec("BEGIN");
    db.exec("UPDATE Cereri SET STATUT='A' WHERE NRCRT=1");
    EXPECT_THROW(db.exec("UPDATE Cereri SET NR_LUNI = CASE WHEN NRCRT = 4 THEN 1000000 ELSE 1 END"), DbError);
    db.exec("INSERT INTO Cereri (NRCRT) VALUES (50)");
    EXPECT_EQ(column("SELECT STATUT || NR_LUNI FROM Cereri WHERE NRCRT=1"), QStringList({"NULL"}));
    EXPECT_EQ(column("SELECT STATUT FROM Cereri WHERE NRCRT=1"), QStringList({"A"}));
    EXPECT_EQ(column("SELECT COUNT(*) FROM Cereri WHERE NRCRT=50"), QStringList({"1"}));
    db.exec("COMMIT");
    EXPECT_EQ(recordCount(cereri(), nullptr), 5);
    EXPECT_EQ(column("SELECT STATUT FROM Cereri WHERE NRCRT=1"), QStringList({"A"}));
}

TEST_F(DbfSql, TemporaryMemberTablesUnderAnotherName)
{
    QTemporaryDir temp;
    const QString path = temp.filePath("tmp123.dbf");
    ASSERT_TRUE(createTable(path, oameniFields(), nullptr));
    db.attach("Membri", path);
    EXPECT_EQ(db.exec("INSERT INTO Membri SELECT * FROM Oameni WHERE NRCRT=?", {1}), 2);
    EXPECT_EQ(db.pathOf("membri"), path);
    EXPECT_EQ(column("SELECT TITULAR FROM Membri ORDER BY NROM"), QStringList({"Popa Ion", "Popa Maria"}));
    // The same file under a second name: one open file, no lock waits between the two.
    db.attach("Membri2", path);
    EXPECT_EQ(db.exec("INSERT INTO Membri2 SELECT * FROM Membri"), 2);
    EXPECT_EQ(column("SELECT COUNT(*) FROM Membri"), QStringList({"4"}));
    db.detach("Membri2");
    // A finished statement is not run again by a further next().
    Query once(db, "INSERT INTO Membri (NROM) VALUES (99)");
    EXPECT_FALSE(once.next());
    EXPECT_FALSE(once.next());
    EXPECT_EQ(column("SELECT COUNT(*) FROM Membri WHERE NROM = 99"), QStringList({"1"}));
    db.detach("Membri");
    EXPECT_FALSE(db.isAttached("Membri"));
    EXPECT_THROW(db.exec("SELECT * FROM Membri"), DbError);
    // The file is free again once detached.
    QString error;
    EXPECT_TRUE(packTable(path, &error)) << error.toStdString();
}

}  // namespace

namespace {

// A filtered query keeps the filter field's bytes between statements; every kind of change
// by another user must still show in the next query.
TEST_F(DbfSql, FilterFieldCacheSeesChangesOfOtherUsers)
{
    const QString month = "SELECT NRCRT FROM Cereri WHERE LUNACRT=? ORDER BY NRCRT";
    EXPECT_EQ(column(month, {24290}), QStringList({"1", "2", "4"}));
    Database other;  // another PC: its own open file and locks
    other.attach("Cereri", cereri());

    other.exec("UPDATE Cereri SET LUNACRT=? WHERE NRCRT=?", {24290, 3});  // in place
    EXPECT_EQ(column(month, {24290}), QStringList({"1", "2", "3", "4"}));
    other.exec("INSERT INTO Cereri (NRCRT, LUNACRT) VALUES (?, ?)", {5, 24290});  // appended
    EXPECT_EQ(column(month, {24290}), QStringList({"1", "2", "3", "4", "5"}));
    other.exec("DELETE FROM Cereri WHERE NRCRT=?", {2});
    EXPECT_EQ(column(month, {24290}), QStringList({"1", "3", "4", "5"}));
    EXPECT_EQ(column("SELECT DISTINCT LOCALIT FROM Cereri WHERE LUNACRT=? ORDER BY 1", {24291}), QStringList());

    // Another program that writes the file directly (and knows nothing of the change counter).
    QThread::msleep(20);  // a new modification time
    QByteArray bytes = readFile(cereri());
    const int header = 32 + 52 * 32 + 1, recordLength = int(bytes.size() - header - 1) / 5;
    ASSERT_EQ(bytes.mid(header + 3 * recordLength + 1 + 22, 10), QByteArray("     24290"));  // record 4
    bytes.replace(header + 3 * recordLength + 1 + 22, 10, "     24291");
    writeFile(cereri(), bytes);
    EXPECT_EQ(column(month, {24290}), QStringList({"1", "3", "5"}));
    EXPECT_EQ(column(month, {24291}), QStringList({"4"}));
}

}  // namespace
