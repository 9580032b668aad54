// Whole runs where something goes wrong: each error is said once, with the cause that made it.
#include "flow_support.h"

#include "mainwindow/settings_window.h"
#include "platform/copy.h"
#include "platform/errors.h"

#include <QLabel>
#include <cerrno>

namespace {

using CauseFlow = FlowTest;

// A backup folder the run may not make is one error, named by its cause; the other folders are
// copied. A path too long to be made keeps its own words.
TEST_F(CauseFlow, ABackupFolderThatCannotBeMadeIsOneErrorWithItsCause) {
    testutil::writeFile(src_ + "/a.txt", "a", old_);
    testutil::writeFile(src_ + "/Låst/b.txt", "b", old_);
    testutil::writeFile(src_ + "/Låst/inre/c.txt", "c", old_);
    testutil::writeFile(src_ + "/Öppen/d.txt", "d", old_);
    testutil::writeJob(path("Listor"), job("Jobb"));
    platform::injectFault(target("Låst"), EACCES);
    frmutförbackup* w = run("Jobb", false);
    platform::clearFaults();

    EXPECT_EQ(w->lblantalfel->text().toInt(), 1) << logText().toStdString();
    const QString errors = logText();
    EXPECT_TRUE(errors.contains("FEL: Felkod 70. Åtkomst nekad, mappen kunde inte skapas. (Jobb: Jobb)"))
        << errors.toStdString();
    EXPECT_FALSE(errors.contains("Sökvägen är för lång")) << errors.toStdString();
    EXPECT_EQ(errors.count("FEL"), 1) << errors.toStdString();
    EXPECT_EQ(testutil::readBytes(target("a.txt")), "a");
    EXPECT_EQ(testutil::readBytes(target("Öppen/d.txt")), "d");
    EXPECT_FALSE(QFileInfo::exists(target("Låst")));
}

// The probe of the backup disk's letter case that a killed run left, in this version's name or
// the earlier version's: no file of the backup's, so the next mirroring run removes it without a
// word, never into the user's trash. A file of the user's that only looks alike is mirrored as any.
TEST_F(CauseFlow, AProbeAKilledRunLeftGoesWithoutAWord) {
    const TestHome home(work("hem"));
    prog().form<frmsetup>()->chkpapperskorg_synk->setChecked(true);
    testutil::writeFile(src_ + "/a.txt", "a", old_);
    testutil::writeJob(path("Listor"), job("Jobb"));
    ASSERT_FALSE(run("Jobb", true)->runHadErrors()) << logText().toStdString();
    const QDateTime killed = QDateTime::currentDateTimeUtc().addSecs(-3600);
    const QStringList probes = {platform::temporaryName(QString(), "Fall"), ".tamrel-Fall-4242-0"};
    for (const QString& probe : probes)
        testutil::writeFile(target(probe), {}, killed);      // where the mirror looks at the disk first
    testutil::writeFile(target("borttagen.txt"), "b", old_); // the control: the user's, gone from the source

    frmutförbackup* w = run("Jobb", true);
    EXPECT_FALSE(w->runHadErrors()) << logText().toStdString();
    for (const QString& probe : probes) {
        SCOPED_TRACE(probe.toStdString());
        EXPECT_FALSE(QFileInfo::exists(target(probe)));
        EXPECT_FALSE(logText().contains(probe)) << logText().toStdString();
        EXPECT_FALSE(QFileInfo::exists(home.trash(probe)));
    }
    EXPECT_TRUE(log().contains("- Raderad fil för spegling: " + target("borttagen.txt")))
        << logText().toStdString();
    EXPECT_EQ(testutil::readBytes(home.trash("borttagen.txt")), "b");
}

} // namespace
