// Table variants that no fixture carries, built byte by byte: Visual FoxPro binary fields
// (cross-checked with dbfread) and dBase 7 (48-byte descriptors, big-endian sortable binaries).

#include "core/dbf/dbf_table.h"
#include "core/dbf/sql_database.h"
#include "dbf_test_support.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QProcess>
#include <QtEndian>

#include <cstring>

using namespace vatrix::dbf;
using namespace vatrix::dbf::test;

namespace {

// A column as buildTable copies it into a descriptor, unchecked. The width must equal the bytes
// that each record spends on the column, and the flags reach the file only for the FoxPro
// versions.
struct RawField {
    QByteArray name;
    char type;
    int width;
    int decimals = 0;
    int flags = 0;  // Visual FoxPro: 0x01 system, 0x02 nullable
};

QByteArray le32(qint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray le64(qint64 v)
{
    QByteArray b(8, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray leDouble(double d)
{
    // Copying the bits keeps the exact IEEE value, which a numeric conversion to qint64 would
    // truncate.
    qint64 bits;
    memcpy(&bits, &d, 8);
    return le64(bits);
}

// dBase 7's order-preserving forms.
QByteArray be32Flipped(qint32 v)
{
    QByteArray b(4, '\0');
    // Flipping the sign bit makes plain byte order agree with numeric order: -1 becomes 7FFFFFFF,
    // 0 becomes 80000000 and 1 becomes 80000001.
    qToBigEndian(quint32(v) ^ 0x80000000u, b.data());
    return b;
}

QByteArray beDoubleFlipped(double d)
{
    quint64 bits;
    memcpy(&bits, &d, 8);
    // Positive numbers only get their sign bit set; negative ones are inverted whole, because a
    // larger magnitude must sort lower. 1.0 (3FF0...) becomes BFF0..., while -2.5 (C004...)
    // becomes 3FFB..., below it.
    bits = (bits & (quint64(1) << 63)) ? ~bits : bits ^ (quint64(1) << 63);
    QByteArray b(8, '\0');
    qToBigEndian(bits, b.data());
    return b;
}

// Lays out header, descriptors, terminator, records and end mark for the given version byte.
// Records come complete, each with its deletion mark first, and are copied as they are, so a test
// can store bytes that the engine's own writer would not produce.
QByteArray buildTable(unsigned char version, unsigned char driver, const QList<RawField> &fields, const QList<QByteArray> &records)
{
    const bool dbase7 = version == 0x04 || version == 0x8C;
    const bool fox = version == 0x30 || version == 0x31 || version == 0xF5;
    const int descriptor = dbase7 ? 48 : 32, first = dbase7 ? 68 : 32;
    // The 1 is for the 0x0D terminator, and the FoxPro versions have 263 more bytes, left zero,
    // before the records. Seven FoxPro fields give 32 + 7 * 32 + 1 + 263 = 520; six dBase 7 fields
    // give 68 + 6 * 48 + 1 = 357.
    const int headerLength = first + descriptor * int(fields.size()) + 1 + (fox ? 263 : 0);
    // Starts at 1 for the deletion mark.
    int recordLength = 1;
    for (const RawField &f : fields)
        recordLength += f.width;
    QByteArray h(headerLength, '\0');
    h[0] = char(version);
    // The date of last change is fixed at 2024-01-02, stored as years since 1900, month and day.
    h[1] = 124;
    h[2] = 1;
    h[3] = 2;
    qToLittleEndian(quint32(records.size()), h.data() + 4);
    qToLittleEndian(quint16(headerLength), h.data() + 8);
    qToLittleEndian(quint16(recordLength), h.data() + 10);
    h[29] = char(driver);
    int pos = first, offset = 1;
    for (const RawField &f : fields) {
        // The header is already zero-filled, so a shorter name ends up padded. The name has to fit
        // before the type byte: 11 bytes in the 32-byte descriptor, 32 in the dBase 7 one.
        memcpy(h.data() + pos, f.name.constData(), size_t(f.name.size()));
        const int t = dbase7 ? 32 : 11;
        h[pos + t] = f.type;
        h[pos + (dbase7 ? 33 : 16)] = char(f.width);
        h[pos + (dbase7 ? 34 : 17)] = char(f.decimals);
        if (fox) {
            // FoxPro descriptors also state where the field starts in the record; the first is at
            // 1, after the deletion mark.
            qToLittleEndian(quint32(offset), h.data() + pos + 12);
            h[pos + 18] = char(f.flags);
        }
        offset += f.width;
        pos += descriptor;
    }
    // pos now stands just past the last descriptor, where a reader looks for the end of the field
    // list.
    h[pos] = 0x0D;
    for (const QByteArray &r : records) {
        // A wrong length would shift all records after it, so it is reported here rather than as a
        // puzzling value later on.
        EXPECT_EQ(r.size(), recordLength);
        h += r;
    }
    return h + QByteArray(1, 0x1A);
}

// Compares the engine with dbfread cell by cell, then checks record 1 against constants, so that a
// mistake shared by both readers would still show.
TEST(DbfVariants, VisualFoxProBinaryFieldsMatchDbfread)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("fox.dbf");
    const QList<RawField> fields{{"ID", 'I', 4}, {"WHEN", 'T', 8}, {"PRICE", 'Y', 8}, {"RATIO", 'B', 8, 2},
                                 {"NAME", 'C', 10}, {"OK", 'L', 1}, {"DAY", 'D', 8}};
    // Julian day 2460311 = 2024-01-01.
    const QByteArray r1 = " " + le32(-7) + le32(2460311) + le32((13 * 3600 + 5 * 60 + 9) * 1000 + 250) + le64(1234567)
                          + leDouble(-0.125) + "Mos Cr\xE3\xE3\xE3 " + "T" + "20240101";
    // The '*' marks this record deleted: dbfread is expected to give two rows of the three, and
    // the query must skip it as well.
    const QByteArray r2 = "*" + le32(8) + le32(0) + le32(0) + le64(0) + leDouble(0) + "sters     " + "F" + "        ";
    // Edge values: the largest 32-bit integer, an all-zero timestamp, a negative amount (-50000
    // stands for -5.0000, as a 'Y' field counts ten-thousandths), a very large double, blank text,
    // a '?' logical and a blank date.
    const QByteArray r3 = " " + le32(2147483647) + le32(0) + le32(0) + le64(-50000) + leDouble(1e300) + "          " + "?" + "        ";
    writeFile(path, buildTable(0x30, 0x03, fields, {r1, r2, r3}));

    const QJsonArray rows = readWithDbfread(path).value("rows").toArray();
    ASSERT_EQ(rows.size(), 2);
    Database db;
    db.attach("F", path);
    // WHEN is an SQL keyword and has to be quoted to serve as a column name.
    Query q(db, "SELECT ID, \"WHEN\", PRICE, RATIO, NAME, OK, DAY FROM F ORDER BY rowid");
    for (const QJsonValue &row : rows) {
        ASSERT_TRUE(q.next());
        const QJsonArray want = row.toArray();
        for (int c = 0; c < 7; ++c) {
            SCOPED_TRACE(c);
            // A JSON null must be an SQL NULL, not a zero or empty text that would merely look
            // alike.
            if (want[c].isNull())
                EXPECT_TRUE(q.isNull(c));
            else if (want[c].isString())
                EXPECT_EQ(q.text(c), want[c].toString());
            else
                EXPECT_DOUBLE_EQ(q.real(c), want[c].toDouble());
        }
    }
    EXPECT_FALSE(q.next());
    Query first(db, "SELECT ID, \"WHEN\", PRICE, NAME FROM F WHERE rowid = 1");
    ASSERT_TRUE(first.next());
    EXPECT_EQ(first.integer(0), -7);
    // The stored time is 47109250 ms after midnight: 47109 s is 13:05:09, and the remaining 250 ms
    // do not appear in the text.
    EXPECT_EQ(first.text(1), "2024-01-01 13:05:09");
    // 1234567 ten-thousandths.
    EXPECT_DOUBLE_EQ(first.real(2), 123.4567);
    EXPECT_EQ(first.text(3), QString::fromUtf8("Mos Crããã"));  // code page 1252 by its driver byte
}

// Each nullable field here has one bit in _NullFlags, in field order: bit 0 for A, bit 1 for B.
// The null cells hold ordinary bytes on purpose ("abc", "2"), so only the flag can make them NULL.
TEST(DbfVariants, VisualFoxProNullFlagsAndSystemFieldsStayHidden)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("nulls.dbf");
    // Flag 0x05 includes the system bit 0x01, which is what keeps _NullFlags out of the field list
    // and out of the SQL columns.
    const QList<RawField> fields{{"A", 'C', 3, 0, 0x02}, {"B", 'N', 4, 0, 0x02}, {"_NullFlags", '0', 1, 0, 0x05}};
    writeFile(path, buildTable(0x30, 0x03, fields, {QByteArray(" abc   1") + char(0x01), QByteArray(" xyz   2") + char(0x02)}));
    QString error;
    const auto read = readFields(path, &error);
    ASSERT_TRUE(read) << error.toStdString();
    EXPECT_EQ(*read, (QList<FieldSpec>{{"A", 'C', 3, 0}, {"B", 'N', 4, 0}}));
    Database db;
    db.attach("N", path);
    Query q(db, "SELECT A, B FROM N ORDER BY rowid");
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(q.isNull(0));
    EXPECT_EQ(q.integer(1), 1);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(0), "xyz");
    EXPECT_TRUE(q.isNull(1));
}

TEST(DbfVariants, Dbase7FieldsDecode)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("d7.dbf");
    const QList<RawField> fields{{"COUNTER", '+', 4}, {"LONGINT", 'I', 4}, {"REAL", 'O', 8}, {"STAMP", '@', 8},
                                 {"NUME_CAMP_LUNG", 'C', 6}, {"SUMA", 'N', 8, 2}};
    // Timestamps: milliseconds since the start of the Julian day count.
    const double stamp = (2460311.0 * 86400.0 + 8 * 3600 + 30 * 60) * 1000.0;
    // The second record holds the empty forms: eight zero bytes for the timestamp and blanks for
    // the number, both expected as NULL below.
    writeFile(path, buildTable(0x04, 0xC8, fields,
                               {" " + be32Flipped(1) + be32Flipped(-123456) + beDoubleFlipped(-2.5) + beDoubleFlipped(stamp)
                                    + "\xDE" "ara  " + "   12.50",
                                " " + be32Flipped(2) + be32Flipped(99) + beDoubleFlipped(1e-3) + QByteArray(8, '\0') + "      " + "        "}));
    QString error;
    const auto read = readFields(path, &error);
    ASSERT_TRUE(read) << error.toStdString();
    // Its 14 characters do not fit an 11-byte name, so this passes only if the longer dBase 7
    // descriptor is read.
    EXPECT_EQ(read->at(4).name, "NUME_CAMP_LUNG");
    Database db;
    db.attach("D", path);
    Query q(db, "SELECT * FROM D ORDER BY COUNTER");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer(0), 1);
    EXPECT_EQ(q.integer(1), -123456);
    EXPECT_DOUBLE_EQ(q.real(2), -2.5);
    // 8 * 3600 + 30 * 60 seconds into Julian day 2460311, the same day number as in the FoxPro
    // test.
    EXPECT_EQ(q.text(3), "2024-01-01 08:30:00");
    // Byte 0xDE is Ţ in code page 1250, which the driver byte 0xC8 selects.
    EXPECT_EQ(q.text(4), QString::fromUtf8("Ţara"));
    EXPECT_DOUBLE_EQ(q.real(5), 12.5);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer(1), 99);
    EXPECT_DOUBLE_EQ(q.real(2), 0.001);
    EXPECT_TRUE(q.isNull(3));
    EXPECT_TRUE(q.isNull(5));
}

// The module sorts ORDER BY on plain columns itself; "+column" makes SQLite sort. Both must
// give the same sequence, NULLs, signs, decimals and non-ASCII letters included.
TEST(DbfVariants, ModuleSortAgreesWithSqlite)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("S.dbf");
    ASSERT_TRUE(createTable(path, {Char("NUME", 12), Decimal("SUMA", 9, 2), Decimal("NR", 6, 0), Date("DATA")}, nullptr));
    Database db;
    db.attach("S", path);
    const QStringList names{"Zamfir", QString::fromUtf8("Şerban"), "Ana", "", QString::fromUtf8("Ăbc"), "ana", "Zz", " x"};
    // The multipliers scatter the values so that insertion order is not sorted order. Row i = 1
    // gets SUMA (37 % 23 - 11) * 1.25 = 3.75 and NR 7919 % 101 - 50 = -9. The different moduli put
    // the NULLs of each column in different rows.
    for (int i = 0; i < 40; ++i) {
        db.exec("INSERT INTO S VALUES (?, ?, ?, ?)",
                {names[i % names.size()], i % 6 == 0 ? QVariant() : QVariant(QString::number((i * 37 % 23 - 11) * 1.25, 'f', 2)),
                 i % 5 == 0 ? QVariant() : QVariant(i * 7919 % 101 - 50),
                 i % 4 == 0 ? QVariant() : QVariant(QDate(2020 + i % 5, 1 + i % 12, 1 + i % 28))});
    }
    // Leaves deleted records in the file, which the module's own sort has to pass over.
    db.exec("DELETE FROM S WHERE rowid IN (3, 17)");
    for (const char *column : {"NUME", "SUMA", "NR", "DATA"}) {
        for (const char *direction : {"", " DESC"}) {
            auto sequence = [&](const QString &order) {
                QStringList out;
                // NR lies within -50..50, so the bound drops just the rows where NR is NULL: 8 of
                // 40, and with the two deleted ones 30 remain. Selecting only the sort column
                // makes the order of equal values irrelevant.
                Query q(db, QString("SELECT %1 FROM S WHERE NR >= ? ORDER BY %2%3").arg(column, order, direction), {-1000});
                // NULL gets its own word in the list, so that a NULL and an empty text in
                // exchanged places are noticed.
                while (q.next())
                    out << (q.isNull(0) ? "NULL" : q.text(0));
                return out;
            };
            EXPECT_EQ(sequence(column), sequence(QString("+") + column)) << column << direction;
        }
    }
    // Two keys in opposite directions, where the second decides between rows with the same name.
    Query two(db, "SELECT NUME, NR FROM S WHERE SUMA > ? ORDER BY NUME DESC, NR", {0});
    QStringList got, want;
    while (two.next())
        got << two.text(0) + "/" + two.text(1);
    Query ref(db, "SELECT NUME, NR FROM S WHERE SUMA > ? ORDER BY +NUME DESC, +NR", {0});
    while (ref.next())
        want << ref.text(0) + "/" + ref.text(1);
    EXPECT_EQ(got, want);
    // Two empty lists would be equal too; this makes sure that rows were compared.
    EXPECT_GT(got.size(), 5);
}

}  // namespace

namespace {

// A Visual FoxPro varchar shorter than its field says so in _NullFlags and keeps its length in
// the field's last byte; a full one has neither.
TEST(DbfVariants, VisualFoxProVarcharKeepsItsOwnLength)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("varchar.dbf");
    // Bits of _NullFlags: 0 = NUME is shorter than its field, 1 = NUME is null.
    const QList<RawField> fields{{"NUME", 'V', 10, 0, 0x02}, {"_NullFlags", '0', 1, 0, 0x05}};
    const QByteArray zeros(10, '\0');
    // In order: a short value with length 3; a full field without length byte; "ab  " with length
    // 4, whose trailing blanks belong to the value; a null; and length 0, which is an empty text
    // and not a NULL. The length byte counts only when bit 0 is set: in the full field that byte
    // is the letter j.
    writeFile(path, buildTable(0x30, 0x03, fields,
                               {QByteArray(" abc") + zeros.left(6) + char(3) + char(0x01),
                                QByteArray(" abcdefghij") + char(0x00),
                                QByteArray(" ab  ") + zeros.left(5) + char(4) + char(0x01),
                                QByteArray(" ") + zeros + char(0x02),
                                QByteArray(" ") + zeros.left(9) + char(0) + char(0x01)}));
    Database db;
    db.attach("V", path);
    Query q(db, "SELECT NUME FROM V ORDER BY rowid");
    const QVariantList expected{QString("abc"), QString("abcdefghij"), QString("ab  "), QVariant(), QString("")};
    for (const QVariant &e : expected) {
        ASSERT_TRUE(q.next());
        if (e.isNull())
            EXPECT_TRUE(q.isNull(0));
        else
            EXPECT_EQ(q.text(0), e.toString());
    }
}

// Each language driver decodes its table's text in its code page: the bytes come from Python's
// codecs where Python has the code page, from the code page's own chart otherwise.
TEST(DbfVariants, LanguageDriversDecodeTextInTheirCodePages)
{
    struct Case {
        unsigned char driver;
        const char *codec;  // Python's name; null: `bytes` given
        QString text;
        QByteArray bytes;
    };
    // The order of the cases matters: the lines that Python prints are taken one by one in this
    // order, and the cases with their own bytes take none. The cp852 text swaps ș for ş because
    // that code page has only the cedilla letter.
    const QList<Case> cases{
        {0x69, nullptr, u"Zażółć gęślą jaźń"_qs, "Za\xA7\xA2\x92\x8D g\x91\x9El\x86 ja\xA6\xA4"},
        {0x68, nullptr, u"Příliš žluťoučký kůň"_qs, "P\xA9\xA1li\xA8 \x91lu\x9Fou\x87k\x98 k\x96\xA4"},
        {0x02, "cp850", u"baix penedès"_qs, {}},
        {0x01, "cp437", u"Café ñ"_qs, {}},
        {0x64, "cp852", u"Brașov ţară"_qs.replace(u'ș', u'ş'), {}},
        {0x6A, "cp737", u"Αθήνα"_qs, {}},
        {0x6B, "cp857", u"Iğdır"_qs, {}},
        {0x66, "cp865", u"Tromsø"_qs, {}},
        {0x67, "cp861", u"Þórshöfn"_qs, {}},
        {0x24, "cp860", u"São João"_qs, {}},
        {0x6C, "cp863", u"Québec"_qs, {}},
        {0x26, "cp866", u"Москва"_qs, {}},
        {0x7C, "cp874", u"สวัสดี"_qs, {}},
        {0x7D, "cp1255", u"שלום"_qs, {}},
        {0x7E, "cp1256", u"سلام"_qs, {}},
        {0x03, "cp1252", u"Ærø €"_qs, {}},
        {0xC9, "cp1251", u"Київ"_qs, {}},
        {0xCA, "cp1254", u"İstanbul ğ"_qs, {}},
        {0xCB, "cp1253", u"Αθήνα"_qs, {}},
        {0xCC, "cp1257", u"Kaunas ąčę"_qs, {}},
        {0x04, "mac_roman", u"Café"_qs, {}},
        {0x96, "mac_cyrillic", u"Москва"_qs, {}},
        {0x97, "mac_latin2", u"Łódź"_qs, {}},
        {0x98, "mac_greek", u"Αθήνα"_qs, {}},
    };
    // The bytes of the cases Python can encode, from Python.
    QStringList args{"-c", "import sys\nfor i in range(1, len(sys.argv), 2): print(sys.argv[i+1].encode(sys.argv[i]).hex())"};
    // Codec and text go in pairs, which the script walks two at a time from argv[1], printing one
    // line of hex for each.
    for (const Case &c : cases) {
        if (c.codec)
            args << QString::fromLatin1(c.codec) << c.text;
    }
    QProcess p;
    p.start(QStringLiteral(VATRIX_SYSTEM_PYTHON), args);
    ASSERT_TRUE(p.waitForFinished(30000) && p.exitCode() == 0) << p.readAllStandardError().toStdString();
    // The newline after the last line leaves an empty element at the end, which the loop never
    // takes.
    QList<QByteArray> encoded = p.readAllStandardOutput().split('\n');

    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("driver 0x%1").arg(c.driver, 2, 16, QChar('0')).toStdString());
        const QByteArray bytes = c.codec ? QByteArray::fromHex(encoded.takeFirst()) : c.bytes;
        // The field is 30 bytes wide, and the padding below is computed from what is left.
        ASSERT_LE(bytes.size(), 30);
        const QString path = dir.filePath(QString("t%1.dbf").arg(c.driver));
        writeFile(path, buildTable(0x03, c.driver, {{"T", 'C', 30}}, {" " + bytes + QByteArray(30 - bytes.size(), ' ')}));
        QString error;
        // value_or(0) makes a failed reading and a driver byte that names no code page fail alike.
        EXPECT_NE(declaredCodePage(path, &error).value_or(0), 0) << error.toStdString();
        Database db;
        db.attach("T", path, 1250);  // the table's own code page wins over the caller's
        Query q(db, "SELECT T FROM T");
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.text(0), c.text);
    }
}

// A table whose driver byte is 0 names no code page: the engine says so, and decodes it as the
// caller says (here a DOS 850 table, which as 1250 would read "baix penedŠs").
TEST(DbfVariants, TableWithoutLanguageDriverIsReadInTheCallersCodePage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("dos.dbf");
    writeFile(path, buildTable(0x03, 0x00, {{"LOC", 'C', 12}}, {QByteArray(" baix pened\x8As")}));
    QString error;
    // 0 means that the table was read and names no code page; the optional is empty only for a
    // failure.
    EXPECT_EQ(declaredCodePage(path, &error), 0);
    // Byte 0x8A is è in 850 and 437 but Š in 1250. Page 0 leaves the choice to the engine, which
    // must then read as 1250.
    for (const auto &[page, text] : {std::pair{850, u"baix penedès"_qs}, std::pair{1250, u"baix penedŠs"_qs},
                                     std::pair{0, u"baix penedŠs"_qs}, std::pair{437, u"baix penedès"_qs}}) {
        Database db;
        db.attach("T", path, page);
        Query q(db, "SELECT LOC FROM T");
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.text(0), text) << page;
    }
    EXPECT_TRUE(isKnownCodePage(620));
    EXPECT_FALSE(isKnownCodePage(932));
    Database db;
    // An unknown code page is refused at attach, rather than replaced by another that would give
    // wrong letters.
    EXPECT_THROW(db.attach("T", path, 932), DbError);
    // What the independent reader makes of it with the same code page.
    const QJsonObject read = readWithDbfread(path, "cp850");
    EXPECT_EQ(read["rows"].toArray().at(0).toArray().at(0).toString(), u"baix penedès"_qs);
}

}  // namespace
