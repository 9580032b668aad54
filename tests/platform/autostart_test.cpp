/*
 * Tests the autostart helpers against a throwaway config home: the fixture points XDG_CONFIG_HOME
 * at a QTemporaryDir, so the desktop entry lands under its autostart folder, and puts the variable
 * back afterwards. The tests cover writing and removing the entry, refusal on a full disk, which
 * existing entries count as enabled, and how the Exec value is quoted and read back.
 */
#include "platform/autostart.h"
#include "platform/textfile.h"
#include "support/fixture.h"
#include "support/small_disk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

using namespace platform;

namespace {
class AutostartTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Saved before it is overridden so that TearDown can restore the value the process started
        // with.
        saved_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.path()));
    }
    void TearDown() override {
        // qgetenv gives an empty array both when the variable is unset and when it is empty, so
        // either case is restored as unset.
        if (saved_.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", saved_);
    }
    QTemporaryDir dir_;
    QByteArray saved_;
};
} // namespace

TEST_F(AutostartTest, WritesAndRemovesTheDesktopFileForThisExecutable) {
    const QString file = dir_.path() + "/autostart/tamrel-backup.desktop";
    EXPECT_EQ(autostartFile(), file);
    EXPECT_FALSE(isAutostartEnabled());
    EXPECT_TRUE(setAutostart(false)) << "nothing to remove is success";

    ASSERT_TRUE(setAutostart(true));
    const QStringList lines = readLines(file);
    EXPECT_TRUE(lines.contains("[Desktop Entry]"));
    EXPECT_TRUE(lines.contains("Name=Tamrel Backup"));
    EXPECT_TRUE(lines.contains("Type=Application"));
    // The Exec line must carry the canonical path, with symlinks resolved, in double quotes.
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    EXPECT_TRUE(lines.contains("Exec=\"" + exe + "\"")) << lines.join('|').toStdString();
    EXPECT_TRUE(isAutostartEnabled());

    ASSERT_TRUE(setAutostart(false));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(isAutostartEnabled());
}

// Turning the start with the desktop on where the disk is full is refused, not an empty entry
// left in the autostart folder and said to be on.
TEST_F(AutostartTest, OnAFullDiskItIsRefusedAndLeavesNoEntry) {
    const testutil::SmallDisk disk(dir_.path());
    // SmallDisk needs a small tmpfs mounted over the directory; without one the full-disk case
    // cannot be set up.
    if (!disk.mounted())
        GTEST_SKIP() << "this machine does not let the test mount a small tmpfs";
    // The folder exists before the disk fills, so the refusal comes from writing the entry itself.
    QDir(dir_.path()).mkpath("autostart");
    disk.fill();
    EXPECT_FALSE(setAutostart(true));
    EXPECT_FALSE(QFileInfo::exists(autostartFile()));
}

TEST_F(AutostartTest, AFileForAnotherProgramOrHiddenIsNotEnabled) {
    const QString file = dir_.path() + "/autostart/tamrel-backup.desktop";
    // Exec names another executable, so the entry is not this program's.
    testutil::writeLines(file,
                         {"[Desktop Entry]", "Name=Tamrel Backup", "Exec=\"/opt/annan/tamrel-backup\""});
    EXPECT_FALSE(isAutostartEnabled());
    const QString exe = QCoreApplication::applicationFilePath();
    // Hidden=true turns the entry off even when Exec matches this executable.
    testutil::writeLines(file, {"[Desktop Entry]", "Exec=" + desktopExecValue(exe), "Hidden=true"});
    EXPECT_FALSE(isAutostartEnabled());
    testutil::writeLines(file, {"[Desktop Entry]", "Exec=" + desktopExecValue(exe)});
    EXPECT_TRUE(isAutostartEnabled());
}

TEST(DesktopExec, QuotingRoundTripsAwkwardPaths) {
    for (const QString& p :
         {QString("/home/anna/Program/tamrel-backup"), QString("/home/a b/x\"y$z`w\\v%u/prog"),
          QString("/opt/Tamrel Backup/tamrel-backup")}) {
        const QString v = desktopExecValue(p);
        EXPECT_TRUE(v.startsWith('"') && v.endsWith('"'));
        EXPECT_EQ(desktopExecProgram(v), p) << v.toStdString();
    }
    // A percent sign is doubled so that it is not read as a field code.
    EXPECT_EQ(desktopExecValue("/a/100%/b"), "\"/a/100%%/b\"");
    // One backslash becomes four: it is doubled inside the quoted argument, then doubled again by
    // the desktop file's string escaping.
    EXPECT_EQ(desktopExecValue("/a\\b"), "\"/a\\\\\\\\b\"");
    // An unquoted value yields only its first word, the program without its arguments.
    EXPECT_EQ(desktopExecProgram("/usr/bin/prog --flag"), "/usr/bin/prog");
}
