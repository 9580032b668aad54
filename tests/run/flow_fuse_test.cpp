// Whole runs onto a real removable disk as its FUSE driver gives it: an exFAT disk that takes a
// name in any letter case for one file but gives each spelling an entry number of its own, and a
// FAT disk that refuses to append to a file.
#include "flow_support.h"

#include "support/fuse_disk.h"

#include <QLabel>

namespace {

using FuseFlow = FlowTest;

// A source folder renamed in letter case only keeps its copies through a mirroring run, which ends
// without error; a second source file that differs from the first only in letter case is named in
// a FEL line at every run and never replaces the first's copy.
TEST_F(FuseFlow, LetterCaseOnAnExFatDisk) {
    TAMREL_FUSE_DISK(disk, ExFat, work(""), work("exfat"));
    dst_ = work("exfat/Backup");
    testutil::makeDir(dst_);
    testutil::writeFile(src_ + "/Bilder/sommar.jpg", "sommar", old_);
    testutil::writeFile(src_ + "/readme.txt", "gemener", old_);
    testutil::JobSpec j = job("Jobb");
    j.options[0] = "JA"; // the job's folders are read anew at each run
    testutil::writeJob(path("Listor"), j);
    ASSERT_FALSE(run("Jobb", true)->runHadErrors()) << logText().toStdString();

    ASSERT_TRUE(QDir().rename(src_ + "/Bilder", src_ + "/bilder"));
    testutil::writeFile(src_ + "/bilder/vinter.jpg", "vinter", old_.addDays(1));
    frmutförbackup* w = run("Jobb", true);
    EXPECT_FALSE(w->runHadErrors()) << logText().toStdString();
    EXPECT_EQ(testutil::readBytes(target("bilder/sommar.jpg")), "sommar");
    EXPECT_EQ(testutil::readBytes(target("bilder/vinter.jpg")), "vinter");
    EXPECT_FALSE(logText().contains("Raderad")) << logText().toStdString();

    testutil::writeFile(src_ + "/README.txt", "versaler", old_.addDays(2));
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        w = run("Jobb", true);
        EXPECT_EQ(w->lblantalfel->text().toInt(), 1);
        EXPECT_EQ(logText().count("FEL: backupdisken skiljer inte på stora och små bokstäver: README.txt "
                                  "kopierades inte, eftersom readme.txt har samma namn där."),
                  1)
            << logText().toStdString();
        EXPECT_EQ(testutil::readBytes(target("readme.txt")), "gemener");
    }
}

} // namespace

// A FAT disk whose driver keeps no time a copy sets and refuses to append to a file: the record of
// those copies' times is written anew, so each run copies only what is new and none ends early.
TEST_F(FuseFlow, TheRecordOfUnkeptTimesOnAFatDiskIsKeptUpToDate) {
    TAMREL_FUSE_DISK(disk, Fat, work(""), work("fat"));
    dst_ = work("fat/Backup");
    src_ = work("Kalla"); // this driver takes ASCII names only
    testutil::makeDir(dst_);
    testutil::writeFile(src_ + "/a.txt", "a", old_);
    testutil::writeJob(path("Listor"), job("Jobb"));
    const struct {
        const char* added;
        const char* copied;
    } runs[] = {{nullptr, "1 fil"}, {"b.txt", "1 fil"}, {nullptr, "0 filer"}};
    for (const auto& r : runs) {
        SCOPED_TRACE(r.copied);
        if (r.added)
            testutil::writeFile(src_ + '/' + r.added, "b", old_);
        run("Jobb", false);
        EXPECT_FALSE(logText().contains("avbröts")) << logText().toStdString();
        EXPECT_TRUE(log().contains(QStringLiteral("  %1 kopierades totalt.").arg(r.copied)))
            << logText().toStdString();
    }
    EXPECT_EQ(testutil::readBytes(target("b.txt")), "b");
}

// A source file named like the record of unkept times, at the top of a job whose copies land in
// the backup folder itself: named at every run, never copied onto the record nor read into it; the
// same name deeper down is the user's file like any other.
TEST_F(FuseFlow, ASourceFileNamedLikeTheRecordOfUnkeptTimesIsNamedNotMerged) {
    TAMREL_FUSE_DISK(disk, Fat, work(""), work("fat"));
    dst_ = work("fat/Backup");
    src_ = work("Kalla");
    testutil::makeDir(dst_);
    const QString record = ".tamrel_ej_bevarade_tider.txt";
    const QByteArray users = "/elsewhere/a.txt\t1\t100\t200\r\n";
    testutil::writeFile(src_ + "/a.txt", "a", old_);
    testutil::writeFile(src_ + '/' + record, users, old_);
    testutil::writeFile(src_ + "/sub/" + record, "djupt", old_);
    testutil::JobSpec j = job("Jobb");
    j.options[2] = "1"; // the main folder's files straight into the backup folder
    testutil::writeJob(path("Listor"), j);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        frmutförbackup* w = run("Jobb", false);
        EXPECT_TRUE(w->runHadErrors());
        EXPECT_EQ(logText().count("FEL: filen har samma namn som programmets egen fil i backupmappen och "
                                  "kopierades inte."),
                  1)
            << logText().toStdString();
        EXPECT_TRUE(
            log().contains(QStringLiteral("  %1 kopierades totalt.").arg(pass == 0 ? "2 filer" : "0 filer")))
            << logText().toStdString();
        const QString kept = QString::fromUtf8(testutil::readBytes(dst_ + '/' + record));
        EXPECT_FALSE(kept.contains("/elsewhere/")) << kept.toStdString();
        EXPECT_TRUE(kept.contains("a.txt")) << kept.toStdString();
        EXPECT_EQ(testutil::readBytes(dst_ + "/sub/" + record), "djupt");
    }
}
