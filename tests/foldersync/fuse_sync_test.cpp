// Folder synchronisation with a real removable disk as its FUSE driver gives it: exFAT, which takes
// a name in any letter case for one file, and FAT, which keeps no time a copy sets.
#include "foldersync/sync_engine.h"
#include "sync_support.h"

#include "support/fuse_disk.h"

using synctest::at;

namespace {

class FuseSync : public ProgramTest {
  protected:
    void start(const QString& stick) {
        a = work("A");
        b = stick;
        testutil::makeDir(a);
        testutil::makeDir(b);
        newRun();
    }
    void newRun() {
        engine = std::make_unique<SyncEngine>(view, programDir_.path());
        engine->request.mapp1 = a;
        engine->request.mapp2 = b;
        synclogic::startLog(programDir_.path(), at());
    }
    void run(bool one, bool two) {
        newRun();
        engine->request.från1 = one;
        engine->request.från2 = two;
        engine->resetRun();
        engine->kolla_om_mapparna_finns();
        engine->ladda_mappar_sync();
        engine->skapa_mappar_sync();
        engine->räknaallasyncfiler();
        engine->loopa_mappar_sync();
        engine->flushLogs();
    }
    QString errors() { return testutil::readLines(path("log_err.txt")).join('\n'); }

    RecordingView view;
    std::unique_ptr<SyncEngine> engine;
    QString a, b;
};

// The laptop's Report.txt and the stick's report.txt are one file to the stick: the newer one
// reaches the other side under the name that side has, both ways, and no second spelling is added.
TEST_F(FuseSync, NamesOnAnExFatStickMeetTheirOtherSpellingOnTheLaptop) {
    TAMREL_FUSE_DISK(disk, ExFat, work(""), work("exfat"));
    start(work("exfat/Sticka"));
    testutil::writeFile(a + "/Report.txt", "laptop", at(0));
    testutil::writeFile(b + "/report.txt", "sticka", at(60));
    run(true, true);
    EXPECT_EQ(testutil::treeFiles(a), QStringList({"Report.txt"}));
    EXPECT_EQ(testutil::treeFiles(b), QStringList({"report.txt"}));
    EXPECT_EQ(testutil::readBytes(a + "/Report.txt"), "sticka");
    EXPECT_EQ(engine->counts.antal_misslyckade, 0) << errors().toStdString();

    testutil::writeFile(a + "/Report.txt", "ändrad", at(120));
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        run(true, true);
        EXPECT_EQ(testutil::treeFiles(a), QStringList({"Report.txt"}));
        EXPECT_EQ(testutil::treeFiles(b).size(), 1);
        EXPECT_EQ(testutil::readBytes(b + "/report.txt"), "ändrad");
        EXPECT_EQ(engine->counts.antal_misslyckade, 0) << errors().toStdString();
    }
}

} // namespace

// A FAT stick whose driver keeps no time a copy sets: a file edited there after the copy was made
// (as the record of those copies tells) is the newer one, and comes back, one way or both.
TEST_F(FuseSync, AFileEditedOnAFatStickAfterItsCopyComesBack) {
    TAMREL_FUSE_DISK(disk, Fat, work(""), work("fat"));
    for (const bool both : {false, true}) {
        SCOPED_TRACE(both ? "both ways" : "one way from the stick");
        start(work(both ? "fat/Sticka2" : "fat/Sticka1"));
        testutil::writeFile(a + "/rapport.txt", "laptop", at(0));
        run(true, false);
        ASSERT_EQ(testutil::readBytes(b + "/rapport.txt"), "laptop");
        // Edited on the stick after the copy, by the disk's clock.
        testutil::writeFile(b + "/rapport.txt", "ändrad på stickan",
                            QDateTime::fromSecsSinceEpoch(testutil::mtimeOf(b + "/rapport.txt") + 10));
        run(both, true);
        EXPECT_EQ(testutil::readBytes(a + "/rapport.txt"), "ändrad på stickan");
        EXPECT_FALSE(errors().contains("nyare")) << errors().toStdString();
    }
}

// A FAT stick edited on another computer: a file written there that the program never copied has
// a time of its own, months newer, and comes to the laptop one way or both; a copy the record
// lists whose content differs without a later time replaces nothing (no time to go by).
TEST_F(FuseSync, AFileAnotherComputerWroteOnAFatStickHasItsOwnTime) {
    TAMREL_FUSE_DISK(disk, Fat, work(""), work("fat"));
    for (const bool both : {false, true}) {
        SCOPED_TRACE(both ? "both ways" : "one way from the stick");
        QDir(work("A")).removeRecursively();
        start(work(both ? "fat/Sticka2" : "fat/Sticka1"));
        testutil::writeFile(a + "/kopia.txt", "laptop", at(0));
        run(true, false);
        ASSERT_EQ(testutil::readBytes(b + "/kopia.txt"), "laptop");
        // The program's copy, rewritten with the time it had, and a file of the other computer's.
        const qint64 copied = testutil::mtimeOf(b + "/kopia.txt");
        testutil::writeFile(b + "/kopia.txt", "annat", QDateTime::fromSecsSinceEpoch(copied));
        testutil::writeFile(a + "/annan.txt", "gammal", at(0));
        testutil::writeFile(b + "/annan.txt", "från den andra datorn", at(0).addMonths(3));
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass);
            run(both, true);
            EXPECT_EQ(testutil::readBytes(a + "/annan.txt"), "från den andra datorn");
            EXPECT_FALSE(errors().contains(b + "/annan.txt")) << errors().toStdString();
        }
        // The copy, changed without a later time: no time to go by, so it replaces nothing.
        EXPECT_EQ(testutil::readBytes(a + "/kopia.txt"), "laptop");
    }
}
