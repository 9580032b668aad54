// Whole runs onto real removable disks that take a name in any letter case for one entry (exFAT
// through exfat-fuse, FAT through fusefat): folders replaced by files, folders alike but for
// letter case, and versions after a folder renamed in case only. What a disk holds is read after
// it was mounted again, never from what its driver remembers.
#include "flow_support.h"

#include "support/fuse_disk.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>

namespace {

using Kind = testutil::FuseDisk::Kind;

class CaseFoldFlow : public FlowTest {
  protected:
    // Mounts a disk of `kind`; false (the test skipped) where the machine cannot.
    bool mount(Kind kind) {
        const QString at = work(kind == Kind::ExFat ? "exfat" : "fat");
        disk_ = std::make_unique<testutil::FuseDisk>(kind, work(""), at);
        if (!disk_->mounted())
            return false;
        disk_at_ = at;
        return true;
    }
    // A job `name` of the source `Kalla<n>` (the FAT driver takes ASCII names only) into its own
    // backup folder on the disk.
    void useCase(int n, const QString& name) {
        src_ = work(QStringLiteral("Kalla%1").arg(n));
        dst_ = disk_at_ + QStringLiteral("/Backup%1").arg(n);
        testutil::makeDir(src_);
        testutil::makeDir(dst_);
        testutil::JobSpec j = job(name);
        j.options[0] = "JA"; // the job's folders are read anew at each run
        testutil::writeJob(path("Listor"), j);
    }
    // The disk mounted again, once the backup window that holds folders on it is gone.
    void remount() {
        prog().unload<frmutförbackup>();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(disk_->remount());
    }
    // The files below the backup's root as the disk holds them, mounted again.
    QStringList onDisk() {
        remount();
        return testutil::treeFiles(dst_ + src_);
    }
    // Runs the job from the command line, mirroring: true when the run ended without error.
    bool runUnattended(const QString& name) {
        frmutförbackup* w = openBackupWindow(name);
        w->chksync->setChecked(true);
        w->commandline();
        return !w->runHadErrors();
    }

    std::unique_ptr<testutil::FuseDisk> disk_;
    QString disk_at_;
};

// A source folder (or a link to one) replaced by a file of its name in any letter case: the
// folder's copies are mirrored away and the file is copied, and the next run has nothing to do.
// A folder renamed in letter case only keeps its copies (the control).
TEST_F(CaseFoldFlow, AFolderReplacedByAFileOnAnExFatDisk) {
    if (!mount(Kind::ExFat))
        GTEST_SKIP() << "exFAT disk: " << disk_->skipReason().toStdString();
    struct Case {
        const char* what;
        bool link;        // the folder was a link to a folder outside the source
        QString file;     // the file that took its place
        bool stillFolder; // the control: a folder renamed in letter case only
    };
    const Case cases[] = {
        {"a folder, a file of the same name", false, "Bilder", false},
        {"a folder, a file named so in lower case", false, "bilder", false},
        {"a link to a folder, a file in capitals", true, "BILDER", false},
        {"a folder renamed in letter case only", false, "bilder", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString job = "Jobb" + QString::number(++n);
        useCase(n, job);
        const QString folder = c.link ? work(QStringLiteral("Utanfor%1").arg(n)) : src_ + "/Bilder";
        testutil::writeFile(folder + "/sommar.jpg", "sommar", old_);
        testutil::writeFile(folder + "/vinter.jpg", "vinter", old_);
        if (c.link) {
            ASSERT_TRUE(QFile::link(folder, src_ + "/Bilder"));
        }
        testutil::writeFile(src_ + "/readme.txt", "readme", old_);
        ASSERT_FALSE(run(job, true)->runHadErrors()) << logText().toStdString();
        ASSERT_EQ(onDisk(), QStringList({"Bilder/sommar.jpg", "Bilder/vinter.jpg", "readme.txt"}));

        if (c.link) {
            ASSERT_TRUE(QFile::remove(src_ + "/Bilder"));
        }
        if (c.stillFolder) {
            ASSERT_TRUE(QDir().rename(src_ + "/Bilder", src_ + '/' + c.file));
        } else {
            if (!c.link) {
                ASSERT_TRUE(QDir(src_ + "/Bilder").removeRecursively());
            }
            testutil::writeFile(src_ + '/' + c.file, "en fil nu", old_.addDays(1));
        }
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass);
            EXPECT_FALSE(run(job, true)->runHadErrors()) << logText().toStdString();
            EXPECT_FALSE(logText().contains("Fel under spegling")) << logText().toStdString();
        }
        if (c.stillFolder) {
            EXPECT_FALSE(logText().contains("Raderad")) << logText().toStdString();
            EXPECT_EQ(onDisk().size(), 3);
            EXPECT_EQ(testutil::readBytes(target("bilder/sommar.jpg")), "sommar");
        } else {
            EXPECT_EQ(onDisk(), QStringList({c.file, "readme.txt"}));
            EXPECT_EQ(testutil::readBytes(target(c.file)), "en fil nu");
        }
    }
}

// The same on a FAT disk; and the bound counts what the mirror would delete there: a folder of
// many files replaced by a file is more than half of its backup, which an unattended run refuses.
TEST_F(CaseFoldFlow, AFolderReplacedByAFileOnAFatDiskAndTheBound) {
    if (!mount(Kind::Fat))
        GTEST_SKIP() << "FAT disk: " << disk_->skipReason().toStdString();
    const struct {
        const char* what;
        int files; // in the folder
        bool refused;
    } cases[] = {
        {"a folder of a few files", 2, false},
        {"a folder of most of the backup's files", 12, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString job = "Jobb" + QString::number(++n);
        useCase(n, job);
        for (int i = 0; i < c.files; ++i)
            testutil::writeFile(src_ + QStringLiteral("/Bilder/bild%1.jpg").arg(i), "bild", old_);
        testutil::writeFile(src_ + "/readme.txt", "readme", old_);
        // This driver keeps no time a copy sets, which each copy says: the runs are judged by
        // what they did.
        run(job, true);
        ASSERT_EQ(onDisk().size(), c.files + 1) << logText().toStdString();

        ASSERT_TRUE(QDir(src_ + "/Bilder").removeRecursively());
        testutil::writeFile(src_ + "/bilder", "en fil nu", old_.addDays(1));
        runUnattended(job);
        EXPECT_FALSE(logText().contains("Fel under spegling")) << logText().toStdString();
        const QString refusal =
            QStringLiteral("speglingen skulle ha raderat %1 av %2 filer").arg(c.files).arg(c.files + 1);
        EXPECT_EQ(logText().contains(refusal), c.refused) << logText().toStdString();
        EXPECT_EQ(onDisk().size(), c.refused ? c.files + 1 : 2);
        if (!c.refused) {
            EXPECT_EQ(testutil::readBytes(target("bilder")), "en fil nu");
        }
    }
}

// Versions on a FAT disk, which keeps no time a copy sets, after a source folder renamed in letter
// case only: the rename run copies and versions nothing, and a file changed later gets one version,
// run after run, without error; a folder renamed to another name (the control) is copied anew.
TEST_F(CaseFoldFlow, VersionsOnAFatDiskAfterAFolderRenamedInCase) {
    if (!mount(Kind::Fat))
        GTEST_SKIP() << "FAT disk: " << disk_->skipReason().toStdString();
    const struct {
        const char* what;
        const char* to;
        const char* copied; // by the rename run
    } cases[] = {
        {"renamed in letter case only", "bilder", "0 filer"},
        {"renamed to another name", "Foton", "3 filer"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString job = "Jobb" + QString::number(++n);
        useCase(n, job);
        const QString versions = dst_ + "/Versioner";
        testutil::JobSpec j = this->job(job);
        j.options[0] = "JA";
        j.versioning = {"JA", "", "", "5", versions};
        testutil::writeJob(path("Listor"), j);
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            testutil::writeFile(src_ + "/Bilder/" + name, "1", old_);
        // The versions on the disk, mounted again.
        const auto versionCount = [&] {
            remount();
            return int(testutil::treeFiles(versions).filter("[").size());
        };
        run(job, true);
        testutil::writeFile(src_ + "/Bilder/a.jpg", "2", old_.addDays(1));
        run(job, true);
        ASSERT_EQ(versionCount(), 1) << logText().toStdString();

        ASSERT_TRUE(QDir().rename(src_ + "/Bilder", src_ + '/' + c.to));
        run(job, true);
        EXPECT_TRUE(log().contains(QStringLiteral("  %1 kopierades totalt.").arg(c.copied)))
            << logText().toStdString();
        EXPECT_FALSE(logText().contains("versionshantering: Felkod")) << logText().toStdString();
        EXPECT_EQ(versionCount(), 1) << logText().toStdString();
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass);
            testutil::writeFile(src_ + '/' + c.to + "/b.jpg", QByteArray::number(3 + pass),
                                old_.addDays(2 + pass));
            run(job, true);
            EXPECT_TRUE(log().contains("  1 fil kopierades totalt.")) << logText().toStdString();
            EXPECT_FALSE(logText().contains("versionshantering: Felkod")) << logText().toStdString();
            EXPECT_EQ(versionCount(), 2 + pass) << logText().toStdString();
        }
    }
}

// Two source folders alike but for letter case, on an exFAT disk: the one whose spelling the disk
// holds keeps the copy, the other is named in a FEL line at every run and neither merged into it
// nor the cause of any deletion; what either holds stays in the backup. A twin in a third
// spelling of a folder renamed in case is named the same way, and the renamed folder's copies
// stay its own. On the test's own disk, which tells case apart, both are copied (the control).
TEST_F(CaseFoldFlow, TwinFoldersOnAnExFatDisk) {
    if (!mount(Kind::ExFat))
        GTEST_SKIP() << "exFAT disk: " << disk_->skipReason().toStdString();
    const QString twinLine =
        "FEL: backupdisken skiljer inte på stora och små bokstäver: mappen %1 kopierades "
        "inte, eftersom mappen %2 har samma namn där.";
    {
        SCOPED_TRACE("two twins");
        useCase(1, "Jobb1");
        testutil::writeFile(src_ + "/Proj/a.txt", "P a", old_);
        testutil::writeFile(src_ + "/Proj/both.txt", "P both", old_);
        testutil::writeFile(src_ + "/PROJ/b.txt", "Q b", old_);
        testutil::writeFile(src_ + "/PROJ/both.txt", "Q both", old_.addDays(1));
        testutil::writeFile(src_ + "/PROJ/under/c.txt", "Q c", old_);
        run("Jobb1", true);
        const QStringList first = onDisk();
        ASSERT_EQ(first.filter("both.txt").size(), 1) << first.join(' ').toStdString();
        const QString kept = first.filter("both.txt").first().section('/', 0, 0);
        const QString other = kept == "Proj" ? "PROJ" : "Proj";
        // What an earlier run merged into the copy, and a file neither twin holds.
        testutil::writeFile(target(kept + "/b.txt"), "Q b", old_);
        testutil::writeFile(target(kept + "/gone.txt"), "gone", old_);
        remount();
        const QMap<QString, FileState> before = snapshot(src_);
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass);
            frmutförbackup* w = run("Jobb1", true);
            EXPECT_EQ(w->lblantalfel->text().toInt(), 1) << logText().toStdString();
            EXPECT_EQ(logText().count(twinLine.arg(other, kept)), 1) << logText().toStdString();
            EXPECT_EQ(logText().count("Raderad"), pass == 0 ? 1 : 0) << logText().toStdString();
        }
        const QStringList expected = kept == "Proj"
                                         ? QStringList({"Proj/a.txt", "Proj/b.txt", "Proj/both.txt"})
                                         : QStringList({"PROJ/b.txt", "PROJ/both.txt", "PROJ/under/c.txt"});
        EXPECT_EQ(onDisk(), expected);
        EXPECT_EQ(testutil::readBytes(target(kept + "/both.txt")), kept == "Proj" ? "P both" : "Q both");
        EXPECT_EQ(snapshot(src_), before);
    }
    {
        SCOPED_TRACE("a twin in a third spelling of a folder renamed in case");
        useCase(2, "Jobb2");
        testutil::writeFile(src_ + "/Bilder/x.jpg", "bilder x", old_);
        testutil::writeFile(src_ + "/Bilder/y.jpg", "bilder y", old_);
        ASSERT_FALSE(run("Jobb2", true)->runHadErrors()) << logText().toStdString();
        ASSERT_TRUE(QDir().rename(src_ + "/Bilder", src_ + "/bilder"));
        testutil::writeFile(src_ + "/BILDER/x.jpg", "tvilling", old_.addDays(1));
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass);
            frmutförbackup* w = run("Jobb2", true);
            EXPECT_EQ(w->lblantalfel->text().toInt(), 1) << logText().toStdString();
            EXPECT_EQ(logText().count(twinLine.arg("BILDER", "Bilder")), 1) << logText().toStdString();
        }
        EXPECT_EQ(onDisk(), QStringList({"Bilder/x.jpg", "Bilder/y.jpg"}));
        EXPECT_EQ(testutil::readBytes(target("Bilder/x.jpg")), "bilder x");
    }
    {
        SCOPED_TRACE("a twin in a third spelling of a file renamed in case");
        useCase(4, "Jobb4");
        testutil::writeFile(src_ + "/Readme.txt", "den enda", old_);
        ASSERT_FALSE(run("Jobb4", true)->runHadErrors()) << logText().toStdString();
        ASSERT_TRUE(QFile::rename(src_ + "/Readme.txt", src_ + "/README.txt"));
        testutil::writeFile(src_ + "/readme.txt", "tvillingen", old_.addDays(1));
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass);
            frmutförbackup* w = run("Jobb4", true);
            EXPECT_EQ(w->lblantalfel->text().toInt(), 1) << logText().toStdString();
            EXPECT_EQ(logText().count("FEL: backupdisken skiljer inte på stora och små bokstäver: readme.txt "
                                      "kopierades inte, eftersom Readme.txt har samma namn där."),
                      1)
                << logText().toStdString();
        }
        EXPECT_EQ(onDisk(), QStringList({"Readme.txt"}));
        EXPECT_EQ(testutil::readBytes(target("Readme.txt")), "den enda");
    }
    {
        SCOPED_TRACE("the control, on a disk that tells case apart");
        src_ = work("Kalla3");
        dst_ = work("Backup3");
        testutil::makeDir(dst_);
        testutil::writeFile(src_ + "/Proj/a.txt", "P a", old_);
        testutil::writeFile(src_ + "/PROJ/b.txt", "Q b", old_);
        testutil::JobSpec j = job("Jobb3");
        j.options[0] = "JA";
        testutil::writeJob(path("Listor"), j);
        ASSERT_FALSE(run("Jobb3", true)->runHadErrors()) << logText().toStdString();
        EXPECT_EQ(testutil::treeFiles(dst_ + src_), QStringList({"PROJ/b.txt", "Proj/a.txt"}));
    }
}

} // namespace
