// Whose backup a folder is: the record a run leaves at each target root of its job.
#include "flow_support.h"

#include "core/job_files.h"
#include "run/backup_record.h"

#include <QDir>

namespace {
class RecordFlow : public FlowTest {
  protected:
    // An unattended run of `name`, mirroring.
    frmutförbackup* runUnattended(const QString& name) {
        frmutförbackup* w = openBackupWindow(name);
        w->chksync->setChecked(true);
        w->commandline();
        return w;
    }
};
} // namespace

// Another stick of the same label at the backup path holds a file of the same name and size as
// one of the job's, and files of its own: an unattended run neither mirrors it nor copies into it,
// names it and counts an error. The job's own stick, back at the path, is mirrored as before.
TEST_F(RecordFlow, AnotherStickAtTheBackupPathIsLeftAloneForAbsoluteAndRelativeJobs) {
    for (const bool absolute : {true, false}) {
        SCOPED_TRACE(absolute ? "absolute" : "relative");
        QDir(dst_).removeRecursively();
        QDir(src_).removeRecursively();
        testutil::makeDir(dst_);
        QFile::remove(path("log.txt"));
        testutil::writeFile(src_ + "/a.txt", "a", old_);
        testutil::writeFile(src_ + "/b.txt", "b", old_);
        testutil::JobSpec j = job("Jobb");
        j.options[2] = absolute ? "1" : "0";
        testutil::writeJob(path("Listor"), j);
        const QString root = absolute ? dst_ : dst_ + src_;
        runUnattended("Jobb");
        ASSERT_TRUE(QFile::exists(root + "/" + backuprecord::fileName())) << logText().toStdString();

        // The other stick.
        QDir().rename(dst_, dst_ + "-egen");
        testutil::writeFile(root + "/a.txt", "A", old_.addSecs(-60));
        testutil::writeFile(root + "/film.mkv", "film", old_);
        testutil::writeFile(root + "/Anteckningar/x.txt", "x", old_);
        QFile::remove(path("log.txt"));
        frmutförbackup* w = runUnattended("Jobb");
        EXPECT_EQ(testutil::treeFiles(root), QStringList({"Anteckningar/x.txt", "a.txt", "film.mkv"}));
        EXPECT_EQ(testutil::readBytes(root + "/a.txt"), "A");
        EXPECT_FALSE(QFile::exists(root + "/" + backuprecord::fileName()));
        EXPECT_TRUE(logText().contains("FEL: Mappen är inte jobbets backup")) << logText().toStdString();
        EXPECT_TRUE(w->runHadErrors());

        // The job's own stick back: mirrored.
        QDir(dst_).removeRecursively();
        QDir().rename(dst_ + "-egen", dst_);
        QFile::remove(path("log.txt"));
        QFile::remove(src_ + "/b.txt");
        w = runUnattended("Jobb");
        EXPECT_FALSE(w->runHadErrors()) << logText().toStdString();
        EXPECT_FALSE(QFile::exists(root + "/b.txt"));
        EXPECT_TRUE(QFile::exists(root + "/a.txt"));
    }
}

// A backup made before the record existed that clearly is the job's is taken as it, gets the
// record and is mirrored; a root recorded as another job's is refused, naming that job; a source
// that holds the job's own record over a backup without it (disks swapped) is not copied.
TEST_F(RecordFlow, AnUnrecordedBackupOfTheJobIsAdoptedOthersAreRefused) {
    testutil::writeFile(src_ + "/a.txt", "a", old_);
    testutil::writeFile(src_ + "/b.txt", "bb", old_);
    testutil::writeFile(src_ + "/c.txt", "ccc", old_);
    testutil::writeJob(path("Listor"), job("Jobb"));
    testutil::makeDir(target(""));
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        testutil::writeFile(target(name), testutil::readBytes(src_ + '/' + name), old_);
    frmutförbackup* w = runUnattended("Jobb");
    EXPECT_FALSE(w->runHadErrors()) << logText().toStdString();
    const QString id = JobFiles(path("Listor"), "Jobb").readId();
    ASSERT_FALSE(id.isEmpty());
    const auto record = backuprecord::parse(testutil::readBytes(target(backuprecord::fileName())));
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->id, id);
    EXPECT_EQ(record->name, "Jobb");
    // The job's from now on: what the source lost goes.
    QFile::remove(src_ + "/c.txt");
    w = runUnattended("Jobb");
    EXPECT_FALSE(w->runHadErrors()) << logText().toStdString();
    EXPECT_FALSE(QFile::exists(target("c.txt")));

    // Another job's record.
    testutil::writeJob(path("Listor"), testutil::jobOver("Foton", work("Foton"), dst_));
    testutil::markBackupOf(path("Listor"), "Foton", target(""));
    testutil::writeFile(target("foto.jpg"), "f", old_);
    QFile::remove(path("log.txt"));
    w = runUnattended("Jobb");
    EXPECT_TRUE(QFile::exists(target("foto.jpg")));
    EXPECT_TRUE(logText().contains("FEL: Mappen är backup för ett annat jobb (Foton) och användes inte"))
        << logText().toStdString();
    EXPECT_TRUE(w->runHadErrors());

    // The backup disk where the source should be.
    QFile::remove(target(backuprecord::fileName()));
    testutil::writeFile(src_ + '/' + backuprecord::fileName(), backuprecord::text({id, "Jobb"}));
    QFile::remove(path("log.txt"));
    w = runUnattended("Jobb");
    EXPECT_TRUE(QFile::exists(target("foto.jpg")));
    EXPECT_TRUE(logText().contains("FEL: Källmappen innehåller jobbets egen backup"))
        << logText().toStdString();
    EXPECT_TRUE(w->runHadErrors());
}

// The version folder carries its own record: after the job's version folder is changed, the
// mirror keeps the earlier versions, while a folder no source has any more goes as before.
TEST_F(RecordFlow, AnEarlierVersionFolderInTheBackupIsNeverMirroredAway) {
    testutil::writeFile(src_ + "/a.txt", "a", old_);
    testutil::JobSpec j = job("Jobb");
    j.options[2] = "1";
    j.versioning = {"JA", "", "", "5", dst_ + "/Versioner"};
    testutil::writeJob(path("Listor"), j);
    runUnattended("Jobb");
    testutil::writeFile(src_ + "/a.txt", "ändrad", old_.addSecs(3600));
    runUnattended("Jobb");
    const QStringList versions = testutil::treeFiles(dst_ + "/Versioner");
    ASSERT_EQ(versions.size(), 1) << logText().toStdString();
    EXPECT_TRUE(QFile::exists(dst_ + "/Versioner/" + backuprecord::fileName(true)));

    j.versioning[4] = dst_ + "/Versioner2";
    testutil::writeJob(path("Listor"), j);
    testutil::writeFile(dst_ + "/Gammal/x.txt", "x", old_);
    frmutförbackup* w = runUnattended("Jobb");
    EXPECT_FALSE(w->runHadErrors()) << logText().toStdString();
    EXPECT_EQ(testutil::treeFiles(dst_ + "/Versioner"), versions);
    EXPECT_FALSE(QFile::exists(dst_ + "/Gammal"));
}

// By hand the run asks once, naming the folder and what it holds: a yes makes it the job's backup
// (recorded, and mirrored from then on without a question).
TEST_F(RecordFlow, ByHandTheQuestionNamesTheFolderAndAYesMakesItTheJobs) {
    testutil::writeFile(src_ + "/a.txt", "a", old_);
    testutil::writeJob(path("Listor"), job("Jobb"));
    testutil::writeFile(target("film.mkv"), "film", old_);
    for (int i = 0; i < 2; ++i) {
        frmutförbackup* w = openBackupWindow("Jobb");
        w->chksync->setChecked(true);
        dialogs().expectMessage("Du har valt att spegla", platform::Answer::Ok);
        if (i == 0)
            dialogs().expectMessage("Mappen " + dst_ + src_ + " är inte märkt som backup för jobbet Jobb",
                                    platform::Answer::Yes);
        dialogs().expectWindow("frmklarbackup");
        w->cmdkörbackup2->click();
        EXPECT_FALSE(w->runHadErrors()) << logText().toStdString();
    }
    EXPECT_EQ(testutil::treeFiles(dst_), QStringList({src_.mid(1) + "/a.txt"}));
    EXPECT_TRUE(QFile::exists(target(backuprecord::fileName())));
}
