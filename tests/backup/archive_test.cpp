#include "backup/archive.h"

#include "backup_test_support.h"
#include "core/text/codepage.h"
#include "fault_injection.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QCryptographicHash>
#include <QProcess>
#include <QTemporaryDir>

using namespace vatrix::backup;
using namespace vatrix::backup::testing;

namespace {

// GoogleTest builds a new object for every test, so each one gets its own temporary folder, which
// is removed with its contents at the end.
class ArchiveTest : public ::testing::Test {
protected:
    QString path(const QString &relative) const { return QDir(root.path()).filePath(relative); }

    // Unpacks into a fresh folder and returns what it holds.
    QMap<QString, QByteArray> unpackAll(const QString &archive, bool *ok, QString *error = nullptr)
    {
        // The counter gives each call a folder of its own, so files from an earlier unpacking
        // cannot make a later one look complete.
        const QString out = path(QStringLiteral("out%1").arg(++unpacks));
        *ok = unpackArchive(archive, out, error);
        // The content is returned after a failure too, so the caller has to look at ok as well as
        // at the files.
        return snapshot(out);
    }

    QTemporaryDir root;
    int unpacks = 0;
};

// A folder as the office has it: tables, settings, a template with Romanian letters, an empty
// file and a subfolder; only the non-empty plain files travel.
TEST_F(ArchiveTest, RoundTripKeepsEveryNonEmptyFileByteForByteAndLeavesOutEmptyFilesSubfoldersAndForeignNames)
{
    const QString data = path("data");
    QMap<QString, QByteArray> expected;
    expected["Cereri.dbf"] = tableLikeBytes(900'000, 1);
    expected["Oameni.dbf"] = tableLikeBytes(70'001, 2);
    expected["poza.bin"] = randomBytes(300'000, 3);  // stored blocks, bigger than one read block
    expected["Vatrix.set"] = "[INDEX]\r\nCERERI=12\r\n";
    expected["x"] = "1";
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        writeFile(QDir(data).filePath(it.key()), it.value());
    writeFile(QDir(data).filePath("gol.txt"), {});
    // What belongs to the tables in use, not to a copy: the journal and the stored key indexes
    // (one being written included).
    writeFile(QDir(data).filePath("Vatrix.jnl"), "not included");
    writeFile(QDir(data).filePath("Cereri.dbf.LUNACRT.vxi"), "not included");
    writeFile(QDir(data).filePath("Cereri.dbf.LUNACRT.vxi.4242.vxi"), "not included");
    writeFile(QDir(data).filePath("Arhiva/vechi.dbf"), "not included");
    // Settings and tables being rewritten by some process at this moment (our own naming, an
    // older build's, anybody's), and a probe of the folder: writes under way, gone any moment.
    writeFile(QDir(data).filePath("Vatrix.set.~pc7_4242_815.tmp"), "not included");
    writeFile(QDir(data).filePath("Cereri.dbf.123456.tmp"), "not included");
    writeFile(QDir(data).filePath("ALTUL.TMP"), "not included");
    writeFile(QDir(data).filePath(".vatrix-probe-Ab12Cd"), "not included");
    // Names Windows cannot have, which the reader would refuse.
    writeFile(QDir(data).filePath("ora 12:30.txt"), "not included");
    writeFile(QDir(data).filePath("a\\b.txt"), "not included");

    const QString archive = path("a.VRX");
    QString error;
    ASSERT_TRUE(writeArchive(data, archive, &error)) << error.toStdString();
    bool ok = false;
    EXPECT_EQ(unpackAll(archive, &ok, &error), expected);
    EXPECT_TRUE(ok) << error.toStdString();

    const auto listed = listArchive(archive, &error);
    ASSERT_TRUE(listed) << error.toStdString();
    ASSERT_EQ(listed->size(), expected.size());
    for (const ArchiveEntry &e : *listed)
        EXPECT_EQ(e.size, expected.value(e.name).size()) << e.name.toStdString();
}

TEST_F(ArchiveTest, FolderWithOneEmptyFileAndTwoTablesGivesTwoEntries)
{
    const QString data = path("data");
    writeFile(QDir(data).filePath("Cereri.dbf"), tableLikeBytes(5000, 1));
    writeFile(QDir(data).filePath("Oameni.dbf"), tableLikeBytes(3000, 2));
    writeFile(QDir(data).filePath("Motive.lst"), {});
    const QString archive = path("a.VRX");
    ASSERT_TRUE(writeArchive(data, archive));
    // The count is read straight from the first four bytes. Had the empty file been counted, it
    // would be 3.
    EXPECT_EQ(qFromLittleEndian<qint32>(readFile(archive).constData()), 2);
}

TEST_F(ArchiveTest, EmptyFolderGivesAnEmptyArchiveThatUnpacksToNothing)
{
    QDir().mkpath(path("data"));
    const QString archive = path("a.VRX");
    ASSERT_TRUE(writeArchive(path("data"), archive));
    // An empty archive is just the count, four zero bytes, and still a valid one.
    EXPECT_EQ(readFile(archive), le32(0));
    bool ok = false;
    EXPECT_TRUE(unpackAll(archive, &ok).isEmpty());
    EXPECT_TRUE(ok);
}

// The reader takes the archive in blocks and hands the bytes a stream leaves unused to the next
// header; the end of a stream on, just before or just after a block edge, with the next header
// split across two blocks, are the places where that goes wrong.
TEST_F(ArchiveTest, StreamEndingAtOrNearAReadBlockEdgeIsFollowedCorrectly)
{
    const QByteArray second = tableLikeBytes(10'000, 5);
    // The third entry is longer than a read block, so the reader has to carry on over a further
    // edge after the critical spot.
    const QByteArray third = randomBytes(kArchiveReadBlock + 17, 6);
    // The offset is where the second entry starts, relative to the block edge. At -2 two of the
    // four bytes of its name length lie before the edge; at -9 the edge falls within the name; at
    // 2 the last two bytes of the first stream's checksum come after it.
    for (const int delta : {-13, -9, -6, -2, -1, 0, 1, 2, 5}) {
        SCOPED_TRACE(delta);
        // Incompressible content makes the stream length move with the content length; the name
        // length takes up the last few bytes so that the first stream ends at edge + delta.
        QByteArray content;
        QByteArray stream;
        qsizetype nameLength = 0;
        // Name length starts at 0, so the body runs at least once. A result outside 20 to 200
        // moves the content by the distance from 100: with 250 the content grows by 150 bytes, the
        // stream by about as many, and the next name length comes out near 100. The upper bound
        // also keeps the name below the format's limit of 255.
        for (qsizetype n = kArchiveReadBlock - 200; nameLength < 20 || nameLength > 200; n += nameLength - 100) {
            content = randomBytes(n, 7);
            stream = zlibStream(content);
            // The 12 bytes are the count, the name length and the size, four each, which together
            // with name and stream fill the space up to the second entry.
            nameLength = kArchiveReadBlock + delta - 12 - stream.size();
        }
        // Four characters are taken off for the ending, so the whole name has exactly the computed
        // length.
        const QByteArray name = QByteArray(nameLength - 4, 'n') + ".dbf";
        const QByteArray bytes = le32(3) + rawEntry(name, content) + rawEntry("second.dbf", second)
                                 + rawEntry("third.bin", third);
        // Confirms that the construction hit the intended place; otherwise the test could pass
        // without ever touching the edge.
        ASSERT_EQ(bytes.indexOf(rawEntry("second.dbf", second)), kArchiveReadBlock + delta);
        const QString archive = path(QStringLiteral("edge%1.VRX").arg(delta));
        writeFile(archive, bytes);

        bool ok = false;
        QString error;
        const auto files = unpackAll(archive, &ok, &error);
        EXPECT_TRUE(ok) << error.toStdString();
        EXPECT_EQ(files.value(QString::fromLatin1(name)), content);
        EXPECT_EQ(files.value("second.dbf"), second);
        EXPECT_EQ(files.value("third.bin"), third);
    }
}

// Names travel in code page 1250; the comma-below letters come back as the cedilla letters
// the code page has.
TEST_F(ArchiveTest, RomanianNamesTravelInCodePage1250)
{
    const QString data = path("data");
    const struct {
        QString onDisk;
        QString unpacked;
    } cases[] = {
        {QStringLiteral("Cerere ăâîşţ ĂÂÎŞŢ.rtf"), QStringLiteral("Cerere ăâîşţ ĂÂÎŞŢ.rtf")},
        {QStringLiteral("Anexa ș ț Ș Ț.xls"), QStringLiteral("Anexa ş ţ Ş Ţ.xls")},
        {QStringLiteral("Dispozitie Ţăndărei.rtf"), QStringLiteral("Dispozitie Ţăndărei.rtf")},
    };
    QMap<QString, QByteArray> expected;
    for (const auto &c : cases) {
        // Each file holds its own name on disk as content, so two files swapped on the way would
        // be noticed even though their names change.
        writeFile(QDir(data).filePath(c.onDisk), c.onDisk.toUtf8());
        expected.insert(c.unpacked, c.onDisk.toUtf8());
    }
    const QString archive = path("names.VRX");
    ASSERT_TRUE(writeArchive(data, archive));
    // Names are stored uncompressed, so the encoded bytes can be found directly in the archive.
    EXPECT_TRUE(readFile(archive).contains(vatrix::text::toCp1250(u"Cerere ăâîşţ ĂÂÎŞŢ.rtf")));
    bool ok = false;
    EXPECT_EQ(unpackAll(archive, &ok), expected);
    EXPECT_TRUE(ok);
}

// Python's zlib reads the format as written down, with nothing shared with our code: the
// count, the code page 1250 names, the sizes, level-9 zlib streams one right after another and
// nothing after the last.
TEST_F(ArchiveTest, IndependentReaderReadsWhatWeWrite)
{
    const QString data = path("data");
    QMap<QString, QByteArray> files;
    files[QStringLiteral("Cereri.dbf")] = tableLikeBytes(200'000, 11);
    // Random content of two read blocks does not shrink, so its stream spans several blocks of the
    // reader.
    files[QStringLiteral("Şablon ţ.rtf")] = randomBytes(kArchiveReadBlock * 2, 12);
    files[QStringLiteral("Vatrix.set")] = "[A]\r\nB=1\r\n";
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        writeFile(QDir(data).filePath(it.key()), it.value());
    writeFile(QDir(data).filePath("gol"), {});
    const QString archive = path("a.VRX");
    ASSERT_TRUE(writeArchive(data, archive));

    // The script takes each stream's end from zlib itself: what the decompressor leaves in
    // unused_data begins with the next entry, so the new position is the total length minus the
    // length of that rest. It reports what it found as JSON, with one last object for the bytes
    // left over.
    const char *script = R"(
import hashlib, json, struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
pos = 0
def i32():
    global pos
    v, = struct.unpack_from('<i', data, pos); pos += 4; return v
out = []
for _ in range(i32()):
    n = i32(); name = data[pos:pos + n]; pos += n
    size = i32()
    header = data[pos:pos + 2]
    d = zlib.decompressobj()
    content = d.decompress(data[pos:]) + d.flush()
    assert d.eof, 'stream not ended'
    pos = len(data) - len(d.unused_data)
    out.append({'name': name.decode('cp1250'), 'size': size, 'length': len(content),
                'sha256': hashlib.sha256(content).hexdigest(), 'header': header.hex()})
out.append({'rest': len(data) - pos})
print(json.dumps(out))
)";
    QProcess python;
    python.start(QStringLiteral(VATRIX_SYSTEM_PYTHON), {QStringLiteral("-c"), QString::fromUtf8(script), archive});
    ASSERT_TRUE(python.waitForFinished(60'000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QJsonArray entries = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    // The extra element is the object with the leftover bytes. The empty file must not appear, or
    // the count would be one higher.
    ASSERT_EQ(entries.size(), files.size() + 1);
    EXPECT_EQ(entries.last().toObject().value("rest").toInt(), 0);
    // The loop stops one short of the end, since the last element describes no file.
    for (qsizetype i = 0; i + 1 < entries.size(); ++i) {
        const QJsonObject e = entries[i].toObject();
        const QString name = e.value("name").toString();
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(files.contains(name));
        // The stated size and the unpacked length are compared separately, because a wrong size
        // field could stand beside correct content.
        EXPECT_EQ(e.value("size").toInteger(), files[name].size());
        EXPECT_EQ(e.value("length").toInteger(), files[name].size());
        EXPECT_EQ(e.value("sha256").toString().toLatin1(),
                  QCryptographicHash::hash(files[name], QCryptographicHash::Sha256).toHex());
        EXPECT_EQ(e.value("header").toString(), "78da");  // zlib header of level 9
    }
}

// Whatever a damaged or hostile archive says, unpacking fails, names no file outside the
// folder, leaves no file of the failing entry and keeps the entries before it.
TEST_F(ArchiveTest, DamagedOrHostileArchivesFailCleanly)
{
    // Placed before the bad entry in many cases, to see that an entry already unpacked survives
    // the failure after it.
    const QByteArray good = rawEntry("bun.dbf", "good entry");
    const QByteArray text = tableLikeBytes(5000, 3);
    QByteArray badAdler = zlibStream(text);
    // The last four bytes of a zlib stream are the Adler-32 checksum. XOR with a value other than
    // zero is sure to change the byte, whatever it was.
    badAdler[badAdler.size() - 1] = static_cast<char>(badAdler[badAdler.size() - 1] ^ 0x55);
    QByteArray corrupt = zlibStream(text);
    // The damage starts at byte 10, well behind the two-byte zlib header, so the stream still
    // looks like zlib at first.
    for (qsizetype i = 10; i < 40; ++i)
        corrupt[i] = static_cast<char>(0xFF);
    // Dropping the first two bytes removes the zlib header and leaves the bare deflate data.
    QByteArray rawDeflate = zlibStream(text).mid(2);
    // Twenty million zero bytes compress to a small stream, which is then announced as 1000 bytes.
    const QByteArray bomb = zlibStream(QByteArray(20'000'000, '\0'));

    // Each entry has one thing wrong and is otherwise well formed where possible. The name of 1000
    // letters, for instance, has a correct length, size and stream, so only the limit can refuse
    // it. With two arguments rawEntry states the true size; with three the size and the stream are
    // given separately and can disagree.
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"empty file", {}},
        {"count cut short", QByteArray("\x01\x00", 2)},
        {"negative count", le32(-1)},
        {"count above the bound", le32(10'001) + good},
        {"more entries stated than present", le32(2) + good},
        {"name length 0", le32(1) + rawEntry("", "x")},
        {"negative name length", le32(1) + le32(-5) + "abc"},
        {"name length above 255", le32(1) + le32(1000) + QByteArray(1000, 'a') + le32(1) + zlibStream("x")},
        {"name runs past the end", le32(1) + le32(50) + "short"},
        {"dot dot", le32(1) + rawEntry("..", "x")},
        {"dot", le32(1) + rawEntry(".", "x")},
        {"slash", le32(1) + rawEntry("../evil.txt", "x")},
        {"absolute", le32(1) + rawEntry(path("evil.txt").toUtf8(), "x")},
        {"backslash", le32(1) + rawEntry("..\\evil.txt", "x")},
        {"drive", le32(1) + rawEntry("C:evil.txt", "x")},
        {"control character", le32(1) + rawEntry(QByteArray("a\0b", 3), "x")},
        {"negative size", le32(2) + good + rawEntry("b.dbf", -1, zlibStream("x"))},
        {"stated size too small", le32(2) + good + rawEntry("b.dbf", 100, zlibStream(text))},
        {"stated size too large", le32(2) + good + rawEntry("b.dbf", text.size() + 1, zlibStream(text))},
        {"small stated size, huge content", le32(2) + good + rawEntry("b.dbf", 1000, bomb)},
        {"huge stated size, small content", le32(2) + good + rawEntry("b.dbf", 0x7FFFFFFF, zlibStream(text))},
        {"sizes above the total bound", le32(3) + good + rawEntry("b.dbf", 0x7FFFFFFF, zlibStream(text))
                                            + rawEntry("c.dbf", 0x7FFFFFFF, zlibStream(text))},
        {"corrupt deflate data", le32(2) + good + rawEntry("b.dbf", text.size(), corrupt)},
        {"wrong Adler-32", le32(2) + good + rawEntry("b.dbf", text.size(), badAdler)},
        {"raw deflate without zlib header", le32(2) + good + rawEntry("b.dbf", text.size(), rawDeflate)},
        {"stream cut short", le32(2) + good + rawEntry("b.dbf", text).left(good.size() + 200)},
        {"no stream at all", le32(2) + good + le32(5) + "b.dbf" + le32(10)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Every case gets a folder that holds only the archive and the output, so a file written
        // one level up is found by the listing below.
        const QString box = path(QStringLiteral("box%1").arg(++unpacks));
        const QString archive = QDir(box).filePath("a.VRX");
        writeFile(archive, c.bytes);
        const QString out = QDir(box).filePath("out");
        QString error;
        EXPECT_FALSE(unpackArchive(archive, out, &error));
        EXPECT_FALSE(error.isEmpty());
        const auto files = snapshot(out);
        // Nothing is there when the count or the first entry was bad; otherwise the good entry
        // must be present with its exact content, and no part of the failing one.
        EXPECT_TRUE(files.isEmpty() || files == (QMap<QString, QByteArray>{{"bun.dbf", "good entry"}}));
        EXPECT_EQ(QDir(box).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList({"a.VRX", "out"}));
        // The absolute name in the cases points to this place, outside the folder of the case,
        // where the listing above would not see it.
        EXPECT_FALSE(QFileInfo::exists(path("evil.txt")));
        // Listing has to refuse the same archives, including those whose fault lies only in the
        // compressed data.
        EXPECT_FALSE(listArchive(archive));
    }
}

// A folder holds each name once (in any case, on Windows): a second entry of a name can only be
// damage or forgery, and unpacked it would quietly replace the first.
TEST_F(ArchiveTest, TwoEntriesOfOneNameMakeTheArchiveDamaged)
{
    const QByteArray table = tableLikeBytes(4000, 7);
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"same name", le32(3) + rawEntry("Cereri.dbf", table) + rawEntry("Log.dbf", "log") + rawEntry("Cereri.dbf", "tiny")},
        {"other case", le32(2) + rawEntry("Cereri.dbf", table) + rawEntry("CERERI.DBF", "tiny")},
        {"Romanian letters in other case", le32(2) + rawEntry("\xAA" "coala.rtf", "a") + rawEntry("\xBA" "coala.rtf", "b")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString archive = path("dup.VRX");
        writeFile(archive, c.bytes);
        QString error;
        ArchiveFault fault = ArchiveFault::None;
        EXPECT_FALSE(unpackArchive(archive, path(QStringLiteral("out%1").arg(++unpacks)), &error, {}, {}, &fault));
        EXPECT_EQ(fault, ArchiveFault::Damaged);
        EXPECT_TRUE(error.contains("apare de doua ori")) << error.toStdString();
        EXPECT_FALSE(listArchive(archive));
    }
}

// Our writer leaves nothing after the last entry; a restore takes an archive only as written,
// while an import reads what an older program's archive holds.
TEST_F(ArchiveTest, BytesAfterTheLastEntryAreRefusedOnlyWhenAsked)
{
    const QByteArray whole = le32(1) + rawEntry("Cereri.dbf", tableLikeBytes(3000, 8));
    const ArchiveLimits exact{.refuseTrailingBytes = true};
    for (const QByteArray &extra : {QByteArray("\0", 1), QByteArray("garbage after the end"), rawEntry("Log.dbf", "log")}) {
        SCOPED_TRACE(extra.toStdString());
        const QString archive = path("extra.VRX");
        writeFile(archive, whole + extra);
        EXPECT_TRUE(listArchive(archive));
        bool ok = false;
        EXPECT_EQ(unpackAll(archive, &ok).keys(), QStringList({"Cereri.dbf"}));
        EXPECT_TRUE(ok);

        QString error;
        ArchiveFault fault = ArchiveFault::None;
        EXPECT_FALSE(unpackArchive(archive, path(QStringLiteral("out%1").arg(++unpacks)), &error, {}, exact, &fault));
        EXPECT_EQ(fault, ArchiveFault::Damaged);
        EXPECT_TRUE(error.contains("octeti in plus")) << error.toStdString();
        EXPECT_FALSE(listArchive(archive, nullptr, exact));
    }
    const QString archive = path("exact.VRX");
    writeFile(archive, whole);
    EXPECT_TRUE(unpackArchive(archive, path("exact"), nullptr, {}, exact));
    EXPECT_TRUE(listArchive(archive, nullptr, exact));
}

// A full disk or an archive that cannot be read is this machine's trouble, not the archive's:
// the caller must not call the archive damaged.
TEST_F(ArchiveTest, FaultSaysWhetherTheArchiveOrThisMachineFailed)
{
    vatrix::test::SmallDisk disk(128);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why().toStdString();
    const QString good = path("good.VRX");
    writeFile(good, le32(2) + rawEntry("a.bin", randomBytes(100'000, 9)) + rawEntry("b.bin", randomBytes(100'000, 10)));
    const QString cut = path("cut.VRX");
    writeFile(cut, readFile(good).left(50'000));

    const struct {
        const char *what;
        QString archive;
        QString folder;
        ArchiveFault fault;
    } cases[] = {
        {"full disk", good, disk.filePath("out"), ArchiveFault::Local},
        {"no such archive", path("missing.VRX"), path("out-missing"), ArchiveFault::Local},
        {"archive is a folder", root.path(), path("out-folder"), ArchiveFault::Local},
        {"cut short", cut, path("out-cut"), ArchiveFault::Damaged},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        ArchiveFault fault = ArchiveFault::None;
        EXPECT_FALSE(unpackArchive(c.archive, c.folder, &error, {}, {}, &fault));
        EXPECT_EQ(fault, c.fault);
        EXPECT_EQ(error.contains("deteriorata"), c.fault == ArchiveFault::Damaged) << error.toStdString();
    }
    ArchiveFault fault = ArchiveFault::Damaged;
    EXPECT_TRUE(unpackArchive(good, path("out-good"), nullptr, {}, {}, &fault));
    EXPECT_EQ(fault, ArchiveFault::None);
}

TEST_F(ArchiveTest, LimitsBoundEntriesAndTotalSizeBeforeAnythingIsWritten)
{
    const QString archive = path("a.VRX");
    // Three entries of four bytes make 12 in total, one more than the limit of 11 used below.
    writeFile(archive, le32(3) + rawEntry("a", "1111") + rawEntry("b", "2222") + rawEntry("c", "3333"));
    bool ok = false;
    EXPECT_EQ(unpackAll(archive, &ok).size(), 3);
    EXPECT_TRUE(ok);

    EXPECT_FALSE(unpackArchive(archive, path("few"), nullptr, {}, {.maxEntries = 2}));
    // The count stands at the start of the archive, so too many entries are refused before the
    // first file is written.
    EXPECT_TRUE(snapshot(path("few")).isEmpty());
    EXPECT_FALSE(unpackArchive(archive, path("small"), nullptr, {}, {.maxTotalBytes = 11}));
    // The total is checked entry by entry: a and b come to 8 and are kept, while c would bring it
    // to 12 and is refused before its file appears.
    EXPECT_EQ(snapshot(path("small")).keys(), QStringList({"a", "b"}));
    EXPECT_FALSE(listArchive(archive, nullptr, {.maxTotalBytes = 11}));
}

TEST_F(ArchiveTest, UnpackReplacesFilesButNeverWritesThroughALink)
{
    const QString out = path("out");
    const QString outside = path("outside.txt");
    writeFile(outside, "keep me");
    // The old content is longer than the new, so a file overwritten in place without being
    // shortened would keep a visible tail.
    writeFile(QDir(out).filePath("old.dbf"), "previous content, longer than the new one");
    QDir().mkpath(out);
    // The link has the name of an entry and leads out of the folder. Opening it for writing would
    // follow it and change the file outside.
    ASSERT_TRUE(QFile::link(outside, QDir(out).filePath("link.dbf")));
    const QString archive = path("a.VRX");
    writeFile(archive, le32(2) + rawEntry("old.dbf", "new") + rawEntry("link.dbf", "through?"));

    ASSERT_TRUE(unpackArchive(archive, out));
    EXPECT_EQ(readFile(QDir(out).filePath("old.dbf")), "new");
    EXPECT_EQ(readFile(QDir(out).filePath("link.dbf")), "through?");
    // The link itself must be gone, replaced by a plain file with the entry's content, while its
    // former target keeps its text.
    EXPECT_FALSE(QFileInfo(QDir(out).filePath("link.dbf")).isSymLink());
    EXPECT_EQ(readFile(outside), "keep me");
}

TEST_F(ArchiveTest, ProgressCountsEntries)
{
    const QString data = path("data");
    for (const char *name : {"a", "b", "c"})
        writeFile(QDir(data).filePath(name), name);
    QList<QPair<qint64, qint64>> written;
    QList<QPair<qint64, qint64>> unpacked;
    ASSERT_TRUE(writeArchive(data, path("a.VRX"), nullptr, [&](qint64 p, qint64 m) { written.append({p, m}); }));
    ASSERT_TRUE(unpackArchive(path("a.VRX"), path("out"), nullptr, [&](qint64 p, qint64 m) { unpacked.append({p, m}); }));
    // With three files the writer reports 0, 1 and 2 out of 3, while the reader adds a closing
    // call with 3 out of 3. Code that shows progress cannot wait for the full count from the
    // writer.
    EXPECT_EQ(written, (QList<QPair<qint64, qint64>>{{0, 3}, {1, 3}, {2, 3}}));
    EXPECT_EQ(unpacked, (QList<QPair<qint64, qint64>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
}

// A file the format cannot hold (over 2 GiB; sparse, so it costs no disk) fails the write
// after the first entry is out, and the archive that was at the target stays as it was.
TEST_F(ArchiveTest, FailedWriteLeavesThePreviousArchiveAndNoTemporaryFile)
{
    const QString data = path("data");
    writeFile(QDir(data).filePath("a.dbf"), "table");
    QFile big(QDir(data).filePath("b.bin"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // The size is 2147483648 bytes, one more than a signed 32-bit size field can express.
    if (!big.resize(qint64(1) << 31))
        GTEST_SKIP() << "no sparse files here";
    big.close();
    const QString targetFolder = path("target");
    const QString target = QDir(targetFolder).filePath("copie.VRX");
    // An archive already at the target makes it visible whether the failing write touched it.
    writeFile(target, "previous archive");

    QString error;
    EXPECT_FALSE(writeArchive(data, target, &error));
    // The message names the file that could not be stored, so the user can find it.
    EXPECT_TRUE(error.contains("b.bin")) << error.toStdString();
    EXPECT_EQ(readFile(target), "previous archive");
    // Hidden files are listed too, because a temporary file might be one.
    EXPECT_EQ(QDir(targetFolder).entryList(QDir::Files | QDir::Hidden), QStringList({"copie.VRX"}));

    // Here it is the target that cannot be created, so the message names the archive instead of a
    // source file.
    EXPECT_FALSE(writeArchive(data, path("missing/folder/x.VRX"), &error));
    EXPECT_TRUE(error.contains("x.VRX")) << error.toStdString();
}

// The previous archive at the target survives a failed write whole, the error names the
// target, and nothing is left beside it.
void expectPreviousArchiveKept(const QString &target, const QByteArray &previous, bool ok, const QString &error)
{
    EXPECT_FALSE(ok);
    EXPECT_TRUE(error.contains(QFileInfo(target).fileName())) << error.toStdString();
    const QByteArray now = readFile(target);
    // Compared with == so that a failure prints the two sizes and not the whole binary content.
    EXPECT_TRUE(now == previous) << "the target changed: " << now.size() << " bytes instead of " << previous.size();
    QStringList left = vatrix::test::filesIn(QFileInfo(target).absolutePath());
    // The file used to fill up the small disk belongs to the test and is left out of the listing.
    left.removeAll(QStringLiteral("filler"));
    EXPECT_EQ(left, QStringList{QFileInfo(target).fileName()});
}

TEST_F(ArchiveTest, FullDiskLeavesThePreviousArchive)
{
    vatrix::test::SmallDisk disk(256);
    // A small disk may not be available on every machine; the test is then skipped with the
    // reason.
    if (!disk.mounted())
        GTEST_SKIP() << disk.why().toStdString();
    struct Case {
        const char *name;
        QMap<QString, QByteArray> files;
    };
    const QList<Case> cases{
        // a few bytes that reach the disk only when the archive is finished
        {"empty folder", {}},
        {"one small table", {{"Cereri.dbf", tableLikeBytes(3000, 1)}}},
        // patched sizes far behind the end of what is written
        {"more than the disk holds", {{"a.dbf", randomBytes(150000, 2)}, {"b.dbf", randomBytes(150000, 3)}}},
    };
    const QByteArray previous = tableLikeBytes(20000, 4);
    const QString target = disk.filePath("copie.VRX");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases have 0, 1 and 2 files, so the count is enough to give each a folder of its
        // own. The source folders lie outside the small disk, and only the archive has to fit on
        // it.
        const QString data = path(QStringLiteral("data_%1").arg(c.files.size()));
        QDir().mkpath(data);
        for (auto it = c.files.begin(); it != c.files.end(); ++it)
            writeFile(QDir(data).filePath(it.key()), it.value());
        // The earlier archive has to be in place before the disk is filled, as there is no room
        // for it afterwards.
        writeFile(target, previous);
        disk.fill();
        QString error;
        const bool ok = writeArchive(data, target, &error);
        expectPreviousArchiveKept(target, previous, ok, error);
        // Frees the space again, both for the second attempt and for the next case.
        QFile::remove(disk.filePath("filler"));
        // The case with two files is too big even without the filler, so only the smaller ones are
        // tried again.
        if (c.files.size() < 2) {
            // with room again the same archive is written and holds the folder
            ASSERT_TRUE(writeArchive(data, target, &error)) << error.toStdString();
            bool unpacked = false;
            EXPECT_EQ(unpackAll(target, &unpacked), c.files);
            EXPECT_TRUE(unpacked);
        }
    }
}

TEST_F(ArchiveTest, WriteFailingAnywhereLeavesThePreviousArchive)
{
    const QString data = path("data");
    // past the writer's 64 KiB pieces, so some sizes are filled in after their bytes reached the disk
    writeFile(QDir(data).filePath("Cereri.dbf"), randomBytes(100000, 5));
    writeFile(QDir(data).filePath("Oameni.dbf"), tableLikeBytes(50000, 6));
    writeFile(QDir(data).filePath("Vatrix.set"), "[VARIABILE]\r\nLUNA_LUCRU=11.2026\r\n");
    // A complete archive of the same folder supplies the size from which the limits are derived
    // and the bytes for the comparison at the end.
    const QString whole = path("whole.VRX");
    ASSERT_TRUE(writeArchive(data, whole));
    const qint64 size = QFileInfo(whole).size();

    const QString target = path("target/copie.VRX");
    const QByteArray previous = "previous archive";
    writeFile(target, previous);
    // The limits fail the write at different stages: before the first byte, inside the four-byte
    // count, halfway through, and with only the last byte missing.
    for (const rlim_t limit : {rlim_t(0), rlim_t(2), rlim_t(size / 2), rlim_t(size - 1)}) {
        SCOPED_TRACE(limit);
        QString error;
        bool ok;
        {
            // The inner block ends the limit as soon as the write returns, so the checks after it
            // and the next round run without it.
            vatrix::test::FileSizeLimit cut(limit);
            ok = writeArchive(data, target, &error);
        }
        expectPreviousArchiveKept(target, previous, ok, error);
    }
    ASSERT_TRUE(writeArchive(data, target));
    // Writing the same folder twice must give identical bytes, so the failed attempts have left no
    // trace in the result.
    EXPECT_EQ(readFile(target), readFile(whole));
    bool unpacked = false;
    EXPECT_EQ(unpackAll(target, &unpacked), snapshot(data));
    EXPECT_TRUE(unpacked);
}

}  // namespace

// The other way round: an archive written by a few lines of Python with nothing of ours, with an
// entry whose compressed data ends exactly on the reader's 64 KiB block edge, a large entry and
// many small ones, unpacks byte for byte.
TEST_F(ArchiveTest, ArchiveWrittenByAnIndependentWriterUnpacksByteForByte)
{
    const QString archive = path("python.VRX");
    const QString expected = path("expected");
    // The fields before the first stream take 4 + 4 + 8 + 4 = 20 bytes. The random payload starts
    // at 65496 bytes and loses or gains one byte per step until fields and stream together make
    // exactly 65536; the assertion stops the script if that never happens. The large entry has
    // 120000 lines of 32 bytes, 3840000 in all. The script also writes every entry as a plain
    // file, which gives the expected folder.
    const char *script = R"(
import os, struct, sys, zlib, random
random.seed(5)
head = 4 + 4 + len(b'edge.dbf') + 4
payload = bytes(random.getrandbits(8) for _ in range(65536 - head - 20))
for _ in range(200):
    size = head + len(zlib.compress(payload, 9))
    if size == 65536:
        break
    payload = payload[:-1] if size > 65536 else payload + bytes([random.getrandbits(8)])
assert head + len(zlib.compress(payload, 9)) == 65536
entries = [('edge.dbf', payload),
           ('mare.dbf', b''.join(b'%08d POPESCU ION   ALBESTI\r\n' % i for i in range(120000)))]
entries += [('f%03d.txt' % i, (b'linia %d ' % i) * (i + 1)) for i in range(300)]
with open(sys.argv[1], 'wb') as out:
    out.write(struct.pack('<i', len(entries)))
    for name, data in entries:
        raw = name.encode('cp1250')
        out.write(struct.pack('<i', len(raw)) + raw + struct.pack('<i', len(data)) + zlib.compress(data, 9))
os.makedirs(sys.argv[2], exist_ok=True)
for name, data in entries:
    open(os.path.join(sys.argv[2], name), 'wb').write(data)
)";
    QProcess python;
    // The two arguments after the script arrive as sys.argv[1] and sys.argv[2]: the archive to
    // write and the folder for the plain files.
    python.start(QStringLiteral(VATRIX_SYSTEM_PYTHON), {QStringLiteral("-c"), QString::fromUtf8(script), archive, expected});
    ASSERT_TRUE(python.waitForFinished(120'000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();

    bool ok = false;
    QString error;
    const QMap<QString, QByteArray> unpacked = unpackAll(archive, &ok, &error);
    ASSERT_TRUE(ok) << error.toStdString();
    const QMap<QString, QByteArray> written = snapshot(expected);
    // Two special entries and 300 small ones. Checking the number first rules out that two
    // incomplete sets compare equal.
    ASSERT_EQ(written.size(), 302);
    // Compared as a plain truth value, since printing both maps on a failure would put megabytes
    // into the output.
    EXPECT_TRUE(unpacked == written);
}
