// A source folder that is a disk of its own, replaced or swapped for another disk: the job knows
// the disk it backed up and leaves another one out, and without that memory the emptiness test
// and the bound on what one mirror deletes keep the backup.
#include "flow_support.h"
#include "support/small_disk.h"

#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QStandardPaths>
#include <functional>
#include <sys/mount.h>

namespace {

// A disk of its own: a small ext2 file system on a loop device, made in a hidden pool and moved to
// where it is plugged in, known by its block device wherever it is. Unmounted and let go wherever it
// is when the object goes. (A tmpfs is no disk to remember: the next one reuses its number.)
class Disk {
  public:
    Disk(const QString& pool, const QString& label) : at_(pool + '/' + label) {
        testutil::makeDir(at_);
        const QString image = pool + '/' + label + ".img";
        QFile f(image);
        if (!f.open(QIODevice::WriteOnly) || !f.resize(qint64(4) << 20))
            return;
        f.close();
        if (QProcess::execute(tool("mkfs.ext2"), {"-q", "-F", image}) != 0)
            return;
        QProcess loop;
        loop.start(tool("losetup"), {"-f", "--show", image});
        if (!loop.waitForFinished(20000) || loop.exitCode() != 0)
            return;
        loop_ = QString::fromLocal8Bit(loop.readAllStandardOutput()).trimmed();
        real_ = !loop_.isEmpty() && ::mount(QFile::encodeName(loop_).constData(),
                                            QFile::encodeName(at_).constData(), "ext2", 0, nullptr) == 0;
    }
    ~Disk() {
        if (real_ && ::umount2(QFile::encodeName(at_).constData(), 0) != 0)
            ::umount2(QFile::encodeName(at_).constData(), MNT_DETACH);
        if (!loop_.isEmpty())
            QProcess::execute(tool("losetup"), {"-d", loop_});
    }
    Disk(const Disk&) = delete;
    Disk& operator=(const Disk&) = delete;
    bool real() const { return real_; }
    const QString& at() const { return at_; }
    bool moveTo(const QString& to) {
        testutil::makeDir(to);
        if (::mount(QFile::encodeName(at_).constData(), QFile::encodeName(to).constData(), nullptr, MS_MOVE,
                    nullptr) != 0)
            return false;
        at_ = to;
        return true;
    }

  private:
    static QString tool(const QString& name) {
        return QStandardPaths::findExecutable(name, {"/usr/sbin", "/sbin", "/usr/bin", "/bin"});
    }
    QString at_, loop_;
    bool real_ = false;
};

class SourceDisksFlow : public FlowTest {
  protected:
    void SetUp() override {
        FlowTest::SetUp();
        pool_ = work("pool");
        foton_ = src_ + "/Foton";
        testutil::writeFile(src_ + "/a.txt", "a", old_);
        testutil::makeDir(foton_);
    }
    // A case starts from an empty source and backup and no memory of the job's disks.
    void startOver() {
        QDir(src_).removeRecursively();
        QDir(dst_).removeRecursively();
        testutil::makeDir(dst_);
        QFile::remove(path("Listor/Jobb.011"));
        QFile::remove(path("log.txt"));
        testutil::writeFile(src_ + "/a.txt", "a", old_);
    }
    // A disk with twelve photos, plugged in at the Foton folder and backed up by a mirroring run
    // of the job, which rescans its folders before each run.
    std::unique_ptr<Disk> backedUpDisk() {
        auto disk = std::make_unique<Disk>(pool_, "fotodisk");
        if (!disk->real() || !disk->moveTo(foton_))
            return nullptr;
        for (int i = 0; i < 12; ++i)
            testutil::writeFile(foton_ + QStringLiteral("/bild%1.jpg").arg(i), "foto", old_);
        testutil::JobSpec j = job("Jobb");
        j.options[0] = "JA";
        testutil::writeJob(path("Listor"), j);
        EXPECT_FALSE(run("Jobb", true)->runHadErrors()) << logText().toStdString();
        EXPECT_EQ(testutil::treeFiles(target("Foton")).size(), 12) << logText().toStdString();
        return disk;
    }
    bool unattendedRun() {
        frmutförbackup* w = openBackupWindow("Jobb");
        w->chksync->setChecked(true);
        w->commandline();
        return w->runHadErrors();
    }
    // The job's disk at `mountAt` unplugged, then plugged in again, or another disk in its place
    // whose `folder` holds another photo of a name the job's disk has.
    std::unique_ptr<Disk> replugged(Disk& disk, const QString& mountAt, bool sameDisk,
                                    const QString& folder) {
        std::unique_ptr<Disk> other;
        EXPECT_TRUE(disk.moveTo(pool_ + "/borta"));
        if (sameDisk) {
            EXPECT_TRUE(disk.moveTo(mountAt));
            return other;
        }
        other = std::make_unique<Disk>(pool_, "annan");
        EXPECT_TRUE(other->moveTo(mountAt));
        testutil::writeFile(folder + "/bild0.jpg", "en annan", old_.addDays(-5));
        return other;
    }
    QString otherDiskLine() const {
        return "FEL: Mappen saknas eller är en annan disk än förra gången jobbet kördes, och den "
               "säkerhetskopierades inte: " +
               foton_;
    }
    QString pool_, foton_;
};

#define NEED_MOUNTS(disk)                                                                                    \
    if (!(disk))                                                                                             \
    GTEST_SKIP() << "an ext2 disk on a loop device cannot be mounted and moved here"

// Known by what it remembers: a new empty disk in place of the one that died, and a clone with an
// older photo and without the newest swapped in, are left out (nothing copied to their backup,
// nothing deleted from it), said and counted; a by-hand run asks, and a disk accepted there is
// the job's from then on. The same disk moved away and back is mirrored as before.
TEST_F(SourceDisksFlow, AnotherDiskAtASourceFolderIsLeftOutOfTheRun) {
    enum class Swap { NewEmptyDisk, Clone, SameDiskBack };
    struct Case {
        const char* name;
        Swap swap;
        bool byHand;
        bool accept; // by hand: the other disk is the job's now
    };
    const Case cases[] = {
        {"a new empty disk, unattended", Swap::NewEmptyDisk, false, false},
        {"a clone swapped in, by hand, not accepted", Swap::Clone, true, false},
        {"a clone accepted by hand", Swap::Clone, true, true},
        {"the same disk moved away and back", Swap::SameDiskBack, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        auto disk = backedUpDisk();
        NEED_MOUNTS(disk);
        // The user edits a photo on the disk and adds one; the backup gets both.
        testutil::writeFile(foton_ + "/bild0.jpg", "redigerad", old_.addDays(10));
        testutil::writeFile(foton_ + "/ny.jpg", "ny", old_.addDays(10));
        ASSERT_FALSE(run("Jobb", true)->runHadErrors()) << logText().toStdString();
        ASSERT_TRUE(testutil::readLines(path("Listor/Jobb.011")).join('\n').contains(foton_));
        const auto backup = snapshot(target("Foton"));
        QFile::remove(src_ + "/a.txt"); // the rest of the job is mirrored all the same

        std::unique_ptr<Disk> other;
        if (c.swap == Swap::SameDiskBack) {
            ASSERT_TRUE(disk->moveTo(pool_ + "/borta"));
            ASSERT_TRUE(disk->moveTo(foton_));
            QFile::remove(foton_ + "/bild5.jpg");
        } else {
            ASSERT_TRUE(disk->moveTo(pool_ + "/borta"));
            other = std::make_unique<Disk>(pool_, "annan");
            ASSERT_TRUE(other->real() && other->moveTo(foton_));
            if (c.swap == Swap::NewEmptyDisk) {
                testutil::makeDir(foton_ + "/lost+found");
            } else {
                for (int i = 0; i < 12; ++i)
                    testutil::writeFile(foton_ + QStringLiteral("/bild%1.jpg").arg(i), "foto", old_);
            }
        }
        QFile::remove(path("log.txt"));
        bool errors = false;
        if (c.byHand) {
            frmutförbackup* w = openBackupWindow("Jobb");
            w->chksync->setChecked(true);
            dialogs().expectMessage("Du har valt att spegla", platform::Answer::Ok);
            dialogs().expectMessage(
                "Mappen\r\n" + foton_ +
                    "\r\när en annan disk än förra gången jobbet \"Jobb\" kördes. Dess backup\r\n" +
                    target("Foton") + "\r\ninnehåller 13 filer.",
                c.accept ? platform::Answer::Yes : platform::Answer::No);
            dialogs().expectWindow("frmklarbackup");
            w->cmdkörbackup2->click();
            errors = w->runHadErrors();
            const std::vector<platform::Dialogs::Call> calls = dialogs().calls();
            ASSERT_GE(calls.size(), 2u);
            EXPECT_EQ(calls[calls.size() - 2].defaultAnswer, platform::Answer::No); // Enter keeps it out
        } else {
            errors = unattendedRun();
        }
        EXPECT_FALSE(QFile::exists(target("a.txt"))) << logText().toStdString();
        const bool leftOut = c.swap != Swap::SameDiskBack && !c.accept;
        EXPECT_EQ(errors, leftOut) << logText().toStdString();
        EXPECT_EQ(log().contains(otherDiskLine()), leftOut) << logText().toStdString();
        if (leftOut) {
            EXPECT_EQ(snapshot(target("Foton")), backup) << logText().toStdString();
            EXPECT_TRUE(logText().contains("kör jobbet en gång för hand och svara Ja på frågan om disken"));
            // And again at the next run: the memory still names the job's own disk.
            EXPECT_TRUE(unattendedRun());
            EXPECT_EQ(snapshot(target("Foton")), backup) << logText().toStdString();
        } else if (c.swap == Swap::SameDiskBack) {
            EXPECT_FALSE(QFile::exists(target("Foton/bild5.jpg")));
            EXPECT_EQ(testutil::treeFiles(target("Foton")).size(), 12);
        } else {
            EXPECT_FALSE(QFile::exists(target("Foton/ny.jpg"))) << logText().toStdString();
            EXPECT_FALSE(unattendedRun()) << logText().toStdString(); // the job's disk now
        }
    }
}

// The main folder itself is on the disk: below its mount point, or reached through a link. A new
// disk swapped in is left out unattended; the same disk back is backed up as before.
TEST_F(SourceDisksFlow, AMainFolderOnADiskIsKnownByItsDiskToo) {
    for (const bool throughLink : {false, true}) {
        for (const bool sameDisk : {false, true}) {
            SCOPED_TRACE(std::string(throughLink ? "through a link" : "below the mount point") +
                         (sameDisk ? ", the same disk" : ", another disk"));
            QDir(dst_).removeRecursively();
            testutil::makeDir(dst_);
            QFile::remove(path("Listor/Jobb.011"));
            const QString mountAt = work("media/DISK");
            auto disk = std::make_unique<Disk>(pool_, "fotodisk");
            NEED_MOUNTS(disk->real() && disk->moveTo(mountAt));
            const QString onDisk = mountAt + "/Foton";
            QFile::remove(work("Länk"));
            QFile::link(onDisk, work("Länk"));
            src_ = throughLink ? work("Länk") : onDisk;
            for (int i = 0; i < 3; ++i)
                testutil::writeFile(onDisk + QStringLiteral("/bild%1.jpg").arg(i), "foto", old_);
            testutil::writeJob(path("Listor"), job("Jobb"));
            ASSERT_FALSE(unattendedRun()) << logText().toStdString();
            const auto backup = snapshot(dst_);
            ASSERT_EQ(backup.size(), 3);
            const std::unique_ptr<Disk> other = replugged(*disk, mountAt, sameDisk, onDisk);
            QFile::remove(onDisk + "/bild2.jpg");
            QFile::remove(path("log.txt"));
            EXPECT_EQ(unattendedRun(), !sameDisk) << logText().toStdString();
            const QString line =
                "FEL: Mappen saknas eller är en annan disk än förra gången jobbet kördes, och "
                "den säkerhetskopierades inte: " +
                src_;
            EXPECT_EQ(log().contains(line), !sameDisk) << logText().toStdString();
            if (sameDisk)
                EXPECT_EQ(snapshot(dst_).size(), 2);
            else
                EXPECT_EQ(snapshot(dst_), backup);
            src_ = work("Källa");
        }
    }
}

// Without memory (a job duplicated, the first run after an update), a disk replaced by a new one
// or not mounted: a new file system's lost+found, a trash folder and hidden files do not make a
// source folder anything but empty, and two stray files leave it to the bound, which an
// unattended run does not pass. With the disk there, a deleted photo goes from the backup.
TEST_F(SourceDisksFlow, WithoutMemoryANewOrMissingDiskKeepsItsBackup) {
    const QString byEmptiness = "FEL: Mappen saknas eller är inte ansluten (den är tom men dess backup "
                                "innehåller filer) och speglades inte: " +
                                foton_;
    struct Case {
        const char* name;
        bool unplug;
        QStringList folders, files; // what the new disk or the bare mount point holds
        QString line;
    };
    const Case cases[] = {
        {"a new disk", false, {"lost+found"}, {}, byEmptiness},
        {"a trash on the bare mount point", true, {".Trash-1000"}, {".directory"}, byEmptiness},
        {"two stray files on the bare mount point",
         true,
         {},
         {"LÄSMIG.txt", "anteckning.txt"},
         "FEL: Huvudmappen speglades inte, eftersom speglingen skulle ha raderat 12 av 13 filer i dess "
         "backup, mer än hälften: " +
             src_},
        {"the disk there, a photo deleted", false, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        auto disk = backedUpDisk();
        NEED_MOUNTS(disk);
        const auto backup = snapshot(dst_);
        std::unique_ptr<Disk> other;
        if (c.line.isEmpty()) {
            QFile::remove(foton_ + "/bild5.jpg");
        } else {
            ASSERT_TRUE(disk->moveTo(pool_ + "/borta"));
            if (!c.unplug) {
                other = std::make_unique<Disk>(pool_, "ny");
                ASSERT_TRUE(other->real() && other->moveTo(foton_));
            }
            for (const QString& f : c.folders)
                testutil::makeDir(foton_ + '/' + f);
            for (const QString& f : c.files)
                testutil::writeFile(foton_ + '/' + f, "", old_);
        }
        QFile::remove(path("Listor/Jobb.011"));
        QFile::remove(path("log.txt"));
        const bool errors = unattendedRun();
        if (c.line.isEmpty()) {
            EXPECT_FALSE(errors) << logText().toStdString();
            EXPECT_FALSE(QFile::exists(target("Foton/bild5.jpg")));
            continue;
        }
        EXPECT_TRUE(errors);
        EXPECT_TRUE(log().contains(c.line)) << logText().toStdString();
        auto kept = snapshot(dst_);
        for (const QString& f : c.files)
            kept.remove(src_.mid(1) + "/Foton/" + f);
        EXPECT_EQ(kept, backup) << logText().toStdString();
    }
}

// A folder on a file system without a block device (an encrypted vault, an overlay) gets a new
// device number at each mount: it is known by what was mounted and keeps its identity across
// mounts, while another vault mounted there is still another disk.
TEST_F(SourceDisksFlow, AVaultKeepsItsIdentityAcrossMounts) {
    const QString valv = src_ + "/Valv";
    auto mountVault = [&](const QString& name) {
        const QString base = pool_ + '/' + name;
        for (const char* d : {"/lower", "/upper", "/work"})
            testutil::makeDir(base + d);
        testutil::makeDir(valv);
        const QByteArray options = QFile::encodeName("lowerdir=" + base + "/lower,upperdir=" + base +
                                                     "/upper,workdir=" + base + "/work");
        return ::mount(name.toUtf8().constData(), QFile::encodeName(valv).constData(), "overlay", 0,
                       options.constData()) == 0;
    };
    auto unmount = [](const QString& at) { ::umount2(QFile::encodeName(at).constData(), MNT_DETACH); };
    for (const bool sameVault : {true, false}) {
        SCOPED_TRACE(sameVault ? "the same vault again" : "another vault");
        startOver();
        QDir(pool_).removeRecursively();
        if (!mountVault("valv"))
            GTEST_SKIP() << "an overlay cannot be mounted here";
        struct Unmount {
            std::function<void()> f;
            ~Unmount() { f(); }
        } atEnd{[&] { unmount(valv); }};
        for (int i = 0; i < 12; ++i)
            testutil::writeFile(valv + QStringLiteral("/bild%1.jpg").arg(i), "foto", old_);
        testutil::JobSpec j = job("Jobb");
        j.options[0] = "JA";
        testutil::writeJob(path("Listor"), j);
        ASSERT_FALSE(run("Jobb", true)->runHadErrors()) << logText().toStdString();
        ASSERT_TRUE(testutil::readLines(path("Listor/Jobb.011")).join('\n').contains(valv));
        const auto backup = snapshot(target("Valv"));
        ASSERT_EQ(backup.size(), 12);
        unmount(valv);
        // Another mount meanwhile takes the number the vault had.
        testutil::makeDir(pool_ + "/upptagen");
        testutil::SmallDisk taker(pool_ + "/upptagen");
        ASSERT_TRUE(mountVault(sameVault ? "valv" : "annat"));
        if (sameVault) {
            QFile::remove(valv + "/bild5.jpg");
        } else {
            for (int i = 0; i < 12; ++i)
                testutil::writeFile(valv + QStringLiteral("/bild%1.jpg").arg(i), "annat", old_.addDays(-3));
        }
        QFile::remove(path("log.txt"));
        const bool errors = unattendedRun();
        const QString line =
            "FEL: Mappen saknas eller är en annan disk än förra gången jobbet kördes, och den "
            "säkerhetskopierades inte: " +
            valv;
        EXPECT_EQ(errors, !sameVault) << logText().toStdString();
        EXPECT_EQ(log().contains(line), !sameVault) << logText().toStdString();
        if (sameVault)
            EXPECT_EQ(testutil::treeFiles(target("Valv")).size(), 11) << logText().toStdString();
        else
            EXPECT_EQ(snapshot(target("Valv")), backup) << logText().toStdString();
    }
}

// A scheduled run whose job backed nothing up (its one main folder is another disk now) is no
// backup: its last run stays as it was (so the old-backup warning still counts), the scheduler
// panel's row and the head of log.txt say it could not be done and name the job and the reason,
// and log.txt says what to do. The same disk back is a backup as ever.
TEST_F(SourceDisksFlow, ARefusedScheduledRunIsNotShownAsABackup) {
    for (const bool sameDisk : {true, false}) {
        SCOPED_TRACE(sameDisk ? "the same disk" : "another disk");
        QDir(dst_).removeRecursively();
        testutil::makeDir(dst_);
        QFile::remove(path("Listor/Jobb.011"));
        QFile::remove(path("Listor/Jobb.007"));
        const QString mountAt = work("media/DISK");
        auto disk = std::make_unique<Disk>(pool_, "fotodisk");
        NEED_MOUNTS(disk->real() && disk->moveTo(mountAt));
        src_ = mountAt + "/Foton";
        for (int i = 0; i < 3; ++i)
            testutil::writeFile(src_ + QStringLiteral("/bild%1.jpg").arg(i), "foto", old_);
        testutil::writeJob(path("Listor"), job("Jobb"));
        prog().clock.setNow(QDateTime(QDate(2024, 5, 1), QTime(6, 0, 0)));
        ASSERT_FALSE(unattendedRun()) << logText().toStdString();
        ASSERT_EQ(testutil::readLines(path("Listor/Jobb.007")).value(0), "2024-05-01 06:00");
        const std::unique_ptr<Disk> other = replugged(*disk, mountAt, sameDisk, src_);
        prog().clock.setNow(QDateTime(QDate(2024, 6, 1), QTime(6, 0, 0)));
        frmutförbackup* w = openBackupWindow("Jobb");
        w->schema();
        EXPECT_EQ(testutil::readLines(path("Listor/Jobb.007")).value(0),
                  sameDisk ? "2024-06-01 06:00" : "2024-05-01 06:00");
        QListWidget* finished = prog().form<frmmain>()->listschemalogg;
        ASSERT_GT(finished->count(), 0);
        const QString row = finished->item(finished->count() - 1)->text();
        const QString line = "Mappen saknas eller är en annan disk än förra gången jobbet kördes, och den "
                             "säkerhetskopierades inte: " +
                             src_;
        if (sameDisk) {
            EXPECT_TRUE(row.startsWith("2024-06-01 06:00:00 Backup utförd av \"Jobb\". "))
                << row.toStdString();
            EXPECT_TRUE(log().value(1).startsWith("Schemalagd Backup utförd ")) << logText().toStdString();
        } else {
            EXPECT_EQ(row,
                      "2024-06-01 06:00:00 Backup kunde inte utföras: Jobbet ''Jobb'' kördes inte: " + line);
            EXPECT_TRUE(log().value(1).startsWith("Schemalagd Backup kunde inte utföras "))
                << logText().toStdString();
            EXPECT_TRUE(logText().contains("kör jobbet en gång för hand och svara Ja på frågan om disken"));
            ASSERT_FALSE(savedLogs().isEmpty());
            EXPECT_TRUE(savedLogs().last().contains("Kunde inte utföras"))
                << savedLogs().last().toStdString();
        }
        src_ = work("Källa");
    }
}

} // namespace
