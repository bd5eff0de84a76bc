/*
 * Checks the settings files at three levels: raw keys in one file through IniFile, text and
 * numbers through Settings, and a whole set of office values through OfficeSettings. Each level
 * stores through the one below, so several tests write at one level and read back at a lower one.
 * Data lives in a temporary folder per test, apart from the test that needs a place where nothing
 * can be created. A failed write shows as false from IniFile but as an exception from Settings.
 */
#include "core/ini_file.h"
#include "core/settings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

#include <sys/wait.h>
#include <unistd.h>

#include "qt_printers.h"

using namespace vatrix;

namespace {

// Opened without text mode, so CR LF pairs arrive untouched and the comparison covers the exact
// bytes on disk.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Replaces the whole file. The bytes are flushed when f goes out of scope, so an IniFile made
// after the call sees them.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

}  // namespace

TEST(IniFile, KeepsOtherContentAndWritesLikeWindows)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Vatrix.set");
    // The comment line, the blank line and the untouched keys must all come back unchanged after
    // the three writes below.
    writeBytes(path, "; comentariu\r\n[SETARI]\r\nPRIMARIA=OLD\r\nJudet=ALBA\r\n\r\n[INDEX]\r\nNRCRT=5\r\n");
    IniFile ini(path);
    // Section and key match without regard to case, and a write to an existing key keeps the
    // spelling in the file: "primaria" updates the line PRIMARIA.
    EXPECT_EQ(ini.read("setari", "judet"), "ALBA");
    ASSERT_TRUE(ini.write("Setari", "primaria", QString::fromUtf8("BRAȘOV")));
    // A new key goes after the last key of its section, ahead of the blank line that separates it
    // from [INDEX]. A new section goes to the end of the file after a blank line of its own.
    ASSERT_TRUE(ini.write("SETARI", "CL3", "1.7"));
    ASSERT_TRUE(ini.write("VARIABILE", "LUNA_LUCRU", ""));
    // The file is in Windows-1250, which has no S with comma below. The letter is stored as byte
    // AA, S with cedilla, which is why the read below returns a different character from the one
    // written.
    EXPECT_EQ(readBytes(path),
              QByteArray("; comentariu\r\n[SETARI]\r\nPRIMARIA=BRA\xAAOV\r\nJudet=ALBA\r\nCL3=1.7\r\n\r\n[INDEX]\r\nNRCRT=5\r\n"
                         "\r\n[VARIABILE]\r\nLUNA_LUCRU=\r\n"));
    EXPECT_EQ(ini.read("SETARI", "PRIMARIA"), QString::fromUtf8("BRAŞOV"));
    // An empty stored value, an absent section and an absent file all read as empty text, so a
    // caller cannot tell them apart by read alone.
    EXPECT_EQ(ini.read("VARIABILE", "LUNA_LUCRU"), "");
    EXPECT_EQ(ini.read("NOPE", "X"), "");
    EXPECT_EQ(IniFile(dir.filePath("missing.set")).read("A", "B"), "");
}

TEST(IniFile, ValueWithLineBreakStaysOnOneLine)
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath("a.ini"));
    // Written raw, this value would open a section [X] in the middle of the file. Each CR and each
    // LF becomes one space, hence the two spaces on either side of [X].
    ASSERT_TRUE(ini.write("S", "K", "a\r\n[X]\r\nb"));
    EXPECT_EQ(ini.read("X", "b"), "");
    EXPECT_EQ(ini.read("S", "K"), "a  [X]  b");
}

TEST(Settings, NumbersReadWithFourDecimals)
{
    QTemporaryDir dir;
    Settings settings(dir.path(), dir.path(), dir.filePath("machine.ini"));
    // Stored without trailing zeros: 1.7 is written as "1.7" and not "1.7000", and 126 lei as
    // "126".
    settings.WriteNumber("SETARI", "CL3", *Currency::parse(u"1.7"));
    EXPECT_EQ(settings.ReadSetting("SETARI", "CL3"), "1.7");
    EXPECT_EQ(settings.ReadNumber("SETARI", "CL3").toFixed(4), "1.7000");
    settings.WriteNumber("INDEX", "NRCRT", Currency::fromLei(126));
    EXPECT_EQ(settings.ReadSetting("INDEX", "NRCRT"), "126");
    settings.WriteSetting("SETARI", "IndL", "abc");
    // Text that is no number and a missing key both read as zero, without an exception.
    EXPECT_EQ(settings.ReadNumber("SETARI", "IndL"), Currency());
    EXPECT_EQ(settings.ReadNumber("SETARI", "missing"), Currency());
    settings.WriteSetting("SETARI", "X", "0.123456");
    // raw() counts ten-thousandths: 0.123456 is 1234.56 of them, rounded to 1235.
    EXPECT_EQ(settings.ReadNumber("SETARI", "X").raw(), 1235);
    settings.WriteMachine("SERVER", "/srv/date");
    // Machine values go to the file given as third argument, under section "94", while local ones
    // go to Local.set. Both folder arguments are the same here, so the test does not show which of
    // them holds Local.set.
    EXPECT_EQ(IniFile(dir.filePath("machine.ini")).read("94", "SERVER"), "/srv/date");
    settings.WriteLocal("CONST", "EM", "a@b.ro");
    EXPECT_EQ(IniFile(dir.filePath("Local.set")).read("CONST", "EM"), "a@b.ro");
}

// Nothing can be created under /proc, even by root, so the write fails whatever user runs the
// tests.
TEST(Settings, WriteIntoUnwritableFolderThrows)
{
    Settings settings("/proc/vatrix-no-such-folder", "/proc", "/proc/x.ini");
    EXPECT_THROW(settings.WriteSetting("A", "B", "C"), std::runtime_error);
}

// Four processes write 60 keys each into one file, 240 in all. A writer that put back a copy read
// before another's change would erase that change, so reading and replacing must happen as one
// step between processes.
TEST(IniFile, ConcurrentWritersOfDifferentKeysLoseNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Vatrix.set");
    constexpr int kWriters = 4;
    constexpr int kKeys = 60;
    pid_t children[kWriters];
    for (int w = 0; w < kWriters; ++w) {
        children[w] = fork();
        // The child leaves through _exit, which skips destructors. A normal return would let its
        // copy of dir delete the folder the other processes still use.
        if (children[w] == 0) {
            IniFile ini(path);
            for (int k = 0; k < kKeys; ++k)
                if (!ini.write(QStringLiteral("W%1").arg(w), QStringLiteral("K%1").arg(k), QString::number(k)))
                    _exit(1);
            _exit(0);
        }
    }
    // All writers must have ended before the file is read, or keys still to be written would count
    // as lost.
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    IniFile ini(path);
    for (int w = 0; w < kWriters; ++w)
        for (int k = 0; k < kKeys; ++k)
            ASSERT_EQ(ini.read(QStringLiteral("W%1").arg(w), QStringLiteral("K%1").arg(k)), QString::number(k)) << w << " " << k;
}

#include "core/office_settings.h"

TEST(OfficeSettings, DefaultsLoadRulesAndCounties)
{
    QTemporaryDir dir;
    Settings settings(dir.path(), dir.path(), dir.filePath("machine.ini"));
    // Defaults come first because load leaves a field alone when its key was never stored:
    // limits[1] still holds 320 below.
    OfficeSettings office = OfficeSettings::defaults();
    settings.WriteSetting("SETARI", "IndL", "abc");    // not a number: keeps 20
    settings.WriteSetting("SETARI", "IndG", "12.9");   // whole lei: 12
    settings.WriteSetting("SETARI", "Lim1", "250");
    settings.WriteSetting("SETARI", "Cu2", "x");       // a stored text that is no number reads 0
    settings.WriteSetting("SETARI", "JUDET", "cluj");
    office.load(settings);
    EXPECT_EQ(office.solidFuel, Currency::fromLei(20));
    EXPECT_EQ(office.gas, Currency::fromLei(12));
    EXPECT_EQ(office.limits[0], Currency::fromLei(250));
    EXPECT_EQ(office.limits[1], Currency::fromLei(320));
    // Bad text is treated differently by field: IndL keeps its default of 20, while Cu2 becomes
    // zero.
    EXPECT_EQ(office.percentages[1], Currency());
    EXPECT_EQ(office.county, "CLUJ");
    EXPECT_EQ(office.uatKind, "U.A.T.");
    // Position 3 gives 1.7, the same figure consumption[2] holds after the reload below, so
    // positions count from one. Positions 0 and 7 both give 2.37.
    EXPECT_EQ(office.MaxConsumption(3).toString(), "1.7");
    EXPECT_EQ(office.MaxConsumption(0).toString(), "2.37");
    EXPECT_EQ(office.MaxConsumption(7).toString(), "2.37");

    office.save(settings);
    OfficeSettings reloaded = OfficeSettings::defaults();
    // Cleared so that the 1.7 found after load can only have come from the file and not from the
    // defaults.
    reloaded.consumption[2] = Currency();
    reloaded.load(settings);
    EXPECT_EQ(reloaded.consumption[2].toString(), "1.7");
    // CL1 was not written by this test, so save stores values still at their default too.
    EXPECT_EQ(settings.ReadSetting("SETARI", "CL1"), "0.82");

    EXPECT_EQ(OfficeSettings::counties().size(), 48);
    EXPECT_EQ(OfficeSettings::countyAbbreviations().size(), 48);
    // An unknown county gives an empty code and no error.
    EXPECT_EQ(OfficeSettings::defaultCountyCode("NOWHERE"), "");
}

TEST(OfficeSettings, CountyCodesAreTheOfficialOnes)
{
    // The codes of the national statistics office, as CNPs carry them.
    const std::map<QString, QString> official{
        {"ALBA", "01"}, {"ARAD", "02"}, {"ARGES", "03"}, {"BACAU", "04"}, {"BIHOR", "05"},
        {"BISTRITA-NASAUD", "06"}, {"BOTOSANI", "07"}, {"BRASOV", "08"}, {"BRAILA", "09"}, {"BUZAU", "10"},
        {"CARAS-SEVERIN", "11"}, {"CLUJ", "12"}, {"CONSTANTA", "13"}, {"COVASNA", "14"}, {"DAMBOVITA", "15"},
        {"DOLJ", "16"}, {"GALATI", "17"}, {"GORJ", "18"}, {"HARGHITA", "19"}, {"HUNEDOARA", "20"},
        {"IALOMITA", "21"}, {"IASI", "22"}, {"ILFOV", "23"}, {"MARAMURES", "24"}, {"MEHEDINTI", "25"},
        {"MURES", "26"}, {"NEAMT", "27"}, {"OLT", "28"}, {"PRAHOVA", "29"}, {"SATU-MARE", "30"},
        {"SALAJ", "31"}, {"SIBIU", "32"}, {"SUCEAVA", "33"}, {"TELEORMAN", "34"}, {"TIMIS", "35"},
        {"TULCEA", "36"}, {"VASLUI", "37"}, {"VALCEA", "38"}, {"VRANCEA", "39"}, {"BUCURESTI", "40"},
        {"SECTOR 1", "41"}, {"SECTOR 2", "42"}, {"SECTOR 3", "43"}, {"SECTOR 4", "44"}, {"SECTOR 5", "45"},
        {"SECTOR 6", "46"}, {"CALARASI", "51"}, {"GIURGIU", "52"}};
    // Equal sizes plus a successful lookup of each county rule out a missing or extra name. A name
    // spelled differently makes at() throw, which fails the test. Codes are two-digit text, and
    // the sequence jumps from 46 to 51.
    ASSERT_EQ(official.size(), size_t(OfficeSettings::counties().size()));
    for (const QString &county : OfficeSettings::counties())
        EXPECT_EQ(OfficeSettings::defaultCountyCode(county), official.at(county)) << county.toStdString();
}
