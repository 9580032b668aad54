// Whose backup a folder is, by its record and by what it holds: the owner is never locked out of
// an old backup, and a stranger's files are never taken for the job's copies.
#include "flow_support.h"

#include "core/job_files.h"
#include "platform/errors.h"
#include "run/backup_record.h"
#include "support/small_disk.h"

#include <QDir>

namespace {
class AdoptionFlow : public FlowTest {
  protected:
    void TearDown() override {
        platform::clearFaults();
        FlowTest::TearDown();
    }
    // An unattended run of `name`, mirroring.
    frmutförbackup* runUnattended(const QString& name) {
        QFile::remove(path("log.txt"));
        frmutförbackup* w = openBackupWindow(name);
        w->chksync->setChecked(true);
        w->commandline();
        return w;
    }
    QString id() const { return JobFiles(path("Listor"), "Jobb").readId(); }
    QString recordId() const {
        const auto r = backuprecord::parse(testutil::readBytes(target(backuprecord::fileName())));
        return r ? r->id : QStringLiteral("(ingen)");
    }
    // A source file and its copy at the root, equal by size and time, as an earlier run left it.
    void sourceAndCopy(const QString& rel, const QByteArray& bytes) {
        testutil::writeFile(src_ + '/' + rel, bytes, old_);
        testutil::writeFile(target(rel), bytes, old_);
    }
    void writeJob() { testutil::writeJob(path("Listor"), job("Jobb")); }
};

// A job made again (a reinstall), or whose identity file was lost or damaged, finds its own
// backup recorded under an identity no job here has: taken as its backup by what it holds, the
// record rewritten, said in the log, and mirrored from then on.
TEST_F(AdoptionFlow, AJobMadeAgainOrWithItsIdentityLostBacksUpIntoItsOwnBackup) {
    const struct {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"made again",
         [this] {
             JobFiles(path("Listor"), "Jobb").remove(12);
             writeJob();
         }},
        {"identity lost", [this] { QFile::remove(JobFiles(path("Listor"), "Jobb").path(12)); }},
        {"identity damaged",
         [this] { testutil::writeFile(JobFiles(path("Listor"), "Jobb").path(12), "skräp"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dst_).removeRecursively();
        QDir(src_).removeRecursively();
        testutil::makeDir(dst_);
        testutil::writeFile(src_ + "/a.txt", "a", old_);
        testutil::writeFile(src_ + "/Mapp/b.txt", "bb", old_);
        testutil::writeFile(src_ + "/Mapp/d.txt", "d", old_);
        writeJob();
        runUnattended("Jobb");
        const QString before = id();
        ASSERT_EQ(recordId(), before) << logText().toStdString();

        c.change();
        testutil::writeFile(src_ + "/c.txt", "ny", old_);
        writeJob();
        frmutförbackup* w = runUnattended("Jobb");
        EXPECT_FALSE(w->runHadErrors()) << logText().toStdString();
        EXPECT_NE(id(), before);
        EXPECT_EQ(recordId(), id());
        EXPECT_TRUE(QFile::exists(target("c.txt")));
        EXPECT_TRUE(logText().contains("Mappen togs som jobbets backup")) << logText().toStdString();

        // Its own from now on: mirrored without a question.
        QFile::remove(src_ + "/Mapp/b.txt");
        w = runUnattended("Jobb");
        EXPECT_FALSE(w->runHadErrors()) << logText().toStdString();
        EXPECT_FALSE(QFile::exists(target("Mapp/b.txt")));
    }
}

// An identity file that cannot be read is an error of the run: nothing is copied, and no new
// identity takes its place. Once it reads again, the job runs as before.
TEST_F(AdoptionFlow, AnIdentityThatCannotBeReadIsAnErrorAndNeverReplaced) {
    testutil::writeFile(src_ + "/a.txt", "a", old_);
    writeJob();
    runUnattended("Jobb");
    const QString before = id();
    ASSERT_FALSE(before.isEmpty());
    const QString file = JobFiles(path("Listor"), "Jobb").path(12);
    testutil::writeFile(src_ + "/b.txt", "b", old_);
    platform::injectFault(file, EIO);
    frmutförbackup* w = runUnattended("Jobb");
    platform::clearFaults();
    EXPECT_TRUE(w->runHadErrors());
    EXPECT_TRUE(logText().contains("FEL: Jobbets identitet kunde inte läsas (" + file))
        << logText().toStdString();
    EXPECT_EQ(id(), before);
    EXPECT_FALSE(QFile::exists(target("b.txt")));

    w = runUnattended("Jobb");
    EXPECT_FALSE(w->runHadErrors()) << logText().toStdString();
    EXPECT_TRUE(QFile::exists(target("b.txt")));
    EXPECT_EQ(recordId(), before);
}

// An old backup of a music library, its files only three folders down below hundreds of artist
// folders, is the job's: taken unattended and recorded.
TEST_F(AdoptionFlow, AnOldBackupOfALargeLibraryIsAdopted) {
    for (int artist = 0; artist < 300; ++artist)
        for (int album = 0; album < 3; ++album)
            sourceAndCopy(QString("Artist %1/Album %2/spår.mp3").arg(artist).arg(album),
                          QByteArray::number(artist * 3 + album));
    writeJob();
    frmutförbackup* w = runUnattended("Jobb");
    EXPECT_FALSE(w->runHadErrors()) << logText().toStdString();
    EXPECT_EQ(recordId(), id());
    EXPECT_TRUE(logText().contains("Mappen togs som jobbets backup")) << logText().toStdString();
}

// Folders at the backup path that are not the job's old backup, though they hold copies of some of
// its files: left alone by unattended runs, the lost files named, and the way through said. The
// job's own old backup beside them is taken.
TEST_F(AdoptionFlow, AStrangersFilesSurviveUnattendedRunsAndAreNamed) {
    const struct {
        const char* name;
        std::function<void()> make;
        QString named; // a file the refusal names
    } cases[] = {
        {"the partner's photos",
         [this] {
             for (int i = 0; i < 30; ++i)
                 sourceAndCopy(QString("DCIM/IMG_%1.jpg").arg(i), QByteArray::number(i));
             for (int i = 0; i < 25; ++i)
                 testutil::writeFile(target(QString("DCIM/Semester_%1.jpg").arg(i)), "semester", old_);
         },
         "DCIM/Semester_0.jpg"},
        {"another camera's older photos",
         [this] {
             for (int i = 0; i < 40; ++i) {
                 testutil::writeFile(src_ + QString("/DCIM/IMG_%1.jpg").arg(i), "egen bild", old_);
                 testutil::writeFile(target(QString("DCIM/IMG_%1.jpg").arg(i)), "annan", old_.addDays(-30));
             }
         },
         "DCIM/IMG_0.jpg"},
        {"another computer's files",
         [this] {
             for (int i = 0; i < 10; ++i)
                 sourceAndCopy(QString("Dokument/brev%1.txt").arg(i), "brev");
             testutil::writeFile(src_ + "/Dokument/rapport.txt", "ny", old_.addDays(2));
             testutil::writeFile(target("Dokument/rapport.txt"), "äldre", old_);
             for (int i = 0; i < 6; ++i)
                 testutil::writeFile(target(QString("Bärbar/anteckning%1.txt").arg(i)), "bärbar", old_);
         },
         "Bärbar/anteckning0.txt"},
        {"a stick emptied and filled with films",
         [this] {
             testutil::writeFile(src_ + "/a.txt", "a", old_);
             writeJob();
             runUnattended("Jobb");
             QFile::remove(target("a.txt"));
             // The job last ran yesterday; the films came today.
             testutil::setMTime(JobFiles(path("Listor"), "Jobb").path(7),
                                QDateTime::currentDateTime().addDays(-1));
             for (int i = 0; i < 8; ++i)
                 testutil::writeFile(target(QString("film%1.mkv").arg(i)), "film", old_);
         },
         "film0.mkv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dst_).removeRecursively();
        QDir(src_).removeRecursively();
        testutil::makeDir(dst_);
        writeJob();
        c.make();
        writeJob(); // every folder the case made is the job's
        const auto before = snapshot(target(""));
        for (int run = 0; run < 2; ++run) {
            frmutförbackup* w = runUnattended("Jobb");
            EXPECT_TRUE(w->runHadErrors());
            EXPECT_EQ(snapshot(target("")), before);
            EXPECT_TRUE(logText().contains("FEL: Mappen är inte jobbets backup")) << logText().toStdString();
            EXPECT_TRUE(logText().contains(c.named)) << logText().toStdString();
            EXPECT_TRUE(logText().contains("kör jobbet en gång manuellt och svara \"Ja\""))
                << logText().toStdString();
        }
    }

    // Control: the job's own old backup, every file as the source has it.
    QDir(dst_).removeRecursively();
    QDir(src_).removeRecursively();
    for (int i = 0; i < 30; ++i)
        sourceAndCopy(QString("DCIM/IMG_%1.jpg").arg(i), QByteArray::number(i));
    writeJob();
    frmutförbackup* w = runUnattended("Jobb");
    EXPECT_FALSE(w->runHadErrors()) << logText().toStdString();
    EXPECT_EQ(recordId(), id());
}

// By hand the question names the folder and the files at stake, and its default is "Nej": Enter
// keeps every file and uses nothing of the folder.
TEST_F(AdoptionFlow, EnterInTheAdoptionQuestionDeletesNothing) {
    for (int i = 0; i < 10; ++i)
        sourceAndCopy(QString("IMG_%1.jpg").arg(i), QByteArray::number(i));
    for (int i = 0; i < 5; ++i)
        testutil::writeFile(target(QString("Semester_%1.jpg").arg(i)), "semester", old_);
    writeJob();
    const auto before = snapshot(target(""));
    frmutförbackup* w = openBackupWindow("Jobb");
    w->chksync->setChecked(true);
    dialogs().expectMessage("Du har valt att spegla", platform::Answer::Ok);
    dialogs().expectMessage("Mappen " + target("").chopped(1) + " är inte märkt som backup för jobbet Jobb",
                            platform::Answer::No);
    dialogs().expectWindow("frmklarbackup");
    w->cmdkörbackup2->click();
    const auto question = std::find_if(dialogs().calls().begin(), dialogs().calls().end(),
                                       [](const auto& c) { return c.text.contains("är inte märkt"); });
    ASSERT_NE(question, dialogs().calls().end());
    EXPECT_EQ(question->defaultAnswer, platform::Answer::No);
    EXPECT_TRUE(question->text.contains("Semester_0.jpg")) << question->text.toStdString();
    EXPECT_TRUE(question->text.contains("5 finns inte i källan och skulle raderas"))
        << question->text.toStdString();
    EXPECT_EQ(snapshot(target("")), before);
    EXPECT_TRUE(w->runHadErrors());
}

// A source entry named as the record, a folder or a file of another letter case, is never copied
// over the record and is named; the job's record stays and the next run is the job's as before.
TEST_F(AdoptionFlow, TheRecordSurvivesASourceEntryOfItsName) {
    testutil::writeFile(src_ + "/a.txt", "a", old_);
    testutil::writeFile(src_ + "/" + backuprecord::fileName() + "/inne.txt", "inne", old_);
    testutil::writeFile(src_ + "/" + backuprecord::fileName().toUpper(), "stor", old_);
    writeJob();
    for (int run = 0; run < 2; ++run) {
        frmutförbackup* w = runUnattended("Jobb");
        EXPECT_TRUE(w->runHadErrors());
        EXPECT_EQ(recordId(), id()) << logText().toStdString();
        EXPECT_TRUE(QFile::exists(target("a.txt")));
        EXPECT_FALSE(logText().contains("annat jobb")) << logText().toStdString();
        EXPECT_TRUE(logText().contains("FEL: Namnet är Tamrel Backups eget och kopierades inte: " + src_ +
                                       "/" + backuprecord::fileName()))
            << logText().toStdString();
        EXPECT_TRUE(logText().contains("kopierades inte: " + src_ + "/" + backuprecord::fileName().toUpper()))
            << logText().toStdString();
    }
}

// A restore by hand that copied the backup back with its record: the record in the source is
// left where it is, never copied and never a reason to refuse. The disks swapped (the backup at
// the source's place, no record at the backup's) are still refused.
TEST_F(AdoptionFlow, ARecordCopiedBackWithTheFilesIsIgnored) {
    testutil::writeFile(src_ + "/a.txt", "a", old_);
    writeJob();
    runUnattended("Jobb");
    QFile::copy(target(backuprecord::fileName()), src_ + "/" + backuprecord::fileName());
    testutil::writeFile(src_ + "/b.txt", "b", old_);
    frmutförbackup* w = runUnattended("Jobb");
    EXPECT_FALSE(w->runHadErrors()) << logText().toStdString();
    EXPECT_TRUE(QFile::exists(target("b.txt")));
    EXPECT_TRUE(logText().contains("En backups märkning i källan kopierades inte"))
        << logText().toStdString();
    EXPECT_EQ(recordId(), id());

    QFile::remove(target(backuprecord::fileName()));
    testutil::writeFile(target("c.txt"), "c", old_);
    w = runUnattended("Jobb");
    EXPECT_TRUE(w->runHadErrors());
    EXPECT_TRUE(logText().contains("FEL: Källmappen innehåller jobbets egen backup"))
        << logText().toStdString();
    EXPECT_TRUE(QFile::exists(target("c.txt")));
}

// A first backup that runs out of room while it makes its folders leaves a recorded root: the
// record comes before any folder.
TEST_F(AdoptionFlow, ANewRootIsRecordedBeforeItsFolders) {
    const testutil::SmallDisk disk(dst_, "size=1m,nr_inodes=16");
    if (!disk.mounted())
        GTEST_SKIP() << "this machine does not let the test mount a small tmpfs";
    for (int i = 0; i < 40; ++i)
        testutil::writeFile(src_ + QString("/Mapp%1/fil.txt").arg(i), "x", old_);
    writeJob();
    runUnattended("Jobb");
    EXPECT_EQ(recordId(), id()) << logText().toStdString();
}

// A record that cannot be written (the disk is full) is an error naming the folder and why, and
// the run never reads as one without errors.
TEST_F(AdoptionFlow, ARecordThatCannotBeWrittenIsAnError) {
    const testutil::SmallDisk disk(dst_, "size=64k");
    if (!disk.mounted())
        GTEST_SKIP() << "this machine does not let the test mount a small tmpfs";
    testutil::writeFile(src_ + "/tom.txt", "", old_);
    writeJob();
    testutil::makeDir(target(""));
    disk.fill();
    frmutförbackup* w = runUnattended("Jobb");
    EXPECT_TRUE(w->runHadErrors());
    EXPECT_TRUE(logText().contains("FEL: Jobbets märkning kunde inte skrivas i backupmappen " +
                                   target("").chopped(1)))
        << logText().toStdString();
    EXPECT_FALSE(QFile::exists(target(backuprecord::fileName())));
}

} // namespace
