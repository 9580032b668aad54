/*
 * Tests version keeping: before a run replaces a backup copy, the old copy is saved in a version
 * folder under a name carrying a time stamp, and versions beyond a set number are deleted. Free
 * functions for folder paths, stamps, copy names, type lists and the keep count are tested
 * directly. The VersioningTest fixture pairs a source folder with a backup folder, switches
 * versioning on with a limit of 3, and drives engine->file_copy(0) over files made newer in the
 * source than in the backup. Results are read from the version folder, the backup copies, the logs
 * and the engine's counters.
 */
#include "core/job_files.h"
#include "engine_support.h"
#include "platform/copy.h"
#include "platform/errors.h"
#include "run/versioning.h"
#include "support/mounted.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <cerrno>
#include <map>

using testutil::readBytes;
using testutil::writeFile;

// versionFolderPath adds the source's path below the version root and ends in a slash, and a root
// source adds nothing. versionStamp pads each field with zeros, so midnight keeps the full length.
// versionCopyName puts the bracketed stamp before the last extension only, or at the end when
// there is no extension.
TEST(VersioningNames, FolderStampAndCopyName) {
    EXPECT_EQ(versionFolderPath("/mnt/usb/Versioner", "/home/anna/Dokument/Projekt"),
              "/mnt/usb/Versioner/home/anna/Dokument/Projekt/");
    EXPECT_EQ(versionFolderPath("/mnt/usb/Versioner/", "/"), "/mnt/usb/Versioner/");
    EXPECT_EQ(versionStamp(at().toSecsSinceEpoch()), "2024-05-01 14;03;27");
    // Midnight keeps its full length.
    EXPECT_EQ(versionStamp(QDateTime(QDate(2024, 5, 1), QTime(0, 0)).toSecsSinceEpoch()),
              "2024-05-01 00;00;00");
    EXPECT_EQ(versionCopyName("rapport.doc", "2024-05-01 14;03;27"), "rapport[2024-05-01 14;03;27].doc");
    EXPECT_EQ(versionCopyName("arkiv.tar.gz", "S"), "arkiv.tar[S].gz");
    EXPECT_EQ(versionCopyName("Makefile", "2024-05-01 14;03;27"), "Makefile[2024-05-01 14;03;27]");
}

// The file's last extension is compared with the semicolon list ignoring letter case, and spaces
// around items do not count. docx is not doc, a dot in a folder name gives no extension to a file
// that has none, an empty list takes every file, and a trailing empty item does not make every
// file match.
TEST(VersioningNames, TypeListComparesTheExtensionIgnoringLetterCase) {
    EXPECT_TRUE(versionedType("/b/report.doc", "doc;XLS"));
    EXPECT_TRUE(versionedType("/b/report.xls", "doc;XLS"));
    EXPECT_TRUE(versionedType("/b/REPORT.DOC", "doc;XLS"));
    EXPECT_TRUE(versionedType("/b/Budget.Xls", "doc; xls"));
    EXPECT_FALSE(versionedType("/b/report.docx", "doc;XLS"));
    EXPECT_FALSE(versionedType("/b/v1.0/README", "doc;0"));
    EXPECT_TRUE(versionedType("/b/v1.0/README", ""));
    EXPECT_FALSE(versionedType("/b/a.doc", "xls;"));
}

// versionsOf keeps only names made of the same base, a bracketed stamp of the exact shape, and the
// same extension in the same letter case, ordered oldest first. A different base, an upper-case
// extension, a stamp of another shape, the plain name, or an extra suffix is left out.
// versionsToKeep reads the leading digits and turns an empty, zero or non-numeric setting into 1.
TEST(VersioningNames, OnlyRealVersionsAreListedOldestFirstAndKeepIsAtLeastOne) {
    const std::set<QString> names = {
        "rapport[2024-05-01 14;03;27].doc", "rapport[2023-01-01 09;00;00].doc",
        "rapport[2024-05-01 14;03;27].DOC", "rapport_x[2020-01-01 00;00;00].doc",
        "rapport[kopia 2020-01-01 00].doc", "rapport.doc",
        "Makefile[2024-01-01 10;00;00]",    "rapport[2024-05-01 14;03;27].doc.bak"};
    EXPECT_EQ(versionsOf(names, "rapport.doc"),
              QStringList({"rapport[2023-01-01 09;00;00].doc", "rapport[2024-05-01 14;03;27].doc"}));
    EXPECT_EQ(versionsOf(names, "Makefile"), QStringList({"Makefile[2024-01-01 10;00;00]"}));
    EXPECT_EQ(versionsToKeep("3"), 3);
    EXPECT_EQ(versionsToKeep("12 st"), 12);
    EXPECT_EQ(versionsToKeep(""), 1);
    EXPECT_EQ(versionsToKeep("0"), 1);
    EXPECT_EQ(versionsToKeep("abc"), 1);
}

class VersioningTest : public EngineTest {
  protected:
    // Versioning is switched on before readChoices, but txtversionmax is set after it; tests that
    // change the limit without calling readChoices again show that the limit is read at copy time.
    // verFolder is the version root with the source's path below it and ends in a slash, so names
    // are appended to it directly.
    void SetUp() override {
        EngineTest::SetUp();
        m->txtpattern = "*.*";
        src = work("src/Projekt");
        dst = work("backup/Projekt");
        ver = work("versioner");
        pairUp(src, dst);
        m->txtversionshantering = "JA";
        m->txtversionmapp = ver;
        m->readChoices();
        m->txtversionmax = "3";
        verFolder = platform::relativeTarget(ver, src);
        // The job has its identity: its version folder gets its record, where old versions go.
        testutil::makeDir(prog().jobbgruppmapp);
        // The group's name Jobb is the name the error log later shows for the job.
        JobFiles(prog().jobbgruppmapp, "Jobb").writeNewId();
    }
    // A source newer than its backup copy.
    void changed(const QString& name, const QByteArray& now, const QByteArray& before,
                 const QDateTime& oldTime) {
        // The source gets the new bytes stamped 60 seconds after oldTime and the backup gets the
        // old bytes at oldTime, so file_copy sees a newer source and replaces the backup copy,
        // keeping a version of it first.
        writeFile(src + "/" + name, now, oldTime.addSecs(60));
        writeFile(dst + "/" + name, before, oldTime);
    }
    QString src, dst, ver, verFolder;
};

// Versions one, two and three days old plus the new one exceed the limit of 3, so the three-day
// one is pruned, and annan.doc is no version of rapport.doc and stays. The new version is stamped
// with the replaced backup copy's own time, not with the time of the run, and it keeps that
// modification time.
TEST_F(VersioningTest, TheOldCopyIsKeptAndOnlyTheSetNumberOfVersionsStays) {
    for (int i = 0; i < 3; ++i)
        writeFile(verFolder +
                      versionCopyName("rapport.doc", versionStamp(at(-86400 * (i + 1)).toSecsSinceEpoch())),
                  "äldre", at());
    writeFile(verFolder + "annan.doc", "rör ej", at());
    changed("rapport.doc", "version 5", "version 4", at());

    engine->file_copy(0);

    EXPECT_EQ(readBytes(dst + "/rapport.doc"), "version 5");
    const QString kept = "rapport[2024-05-01 14;03;27].doc";
    EXPECT_EQ(readBytes(verFolder + kept), "version 4");
    EXPECT_EQ(testutil::mtimeOf(verFolder + kept), at().toSecsSinceEpoch());
    EXPECT_EQ(testutil::treeFiles(verFolder), QStringList({"annan.doc", "rapport[2024-04-29 14;03;27].doc",
                                                           "rapport[2024-04-30 14;03;27].doc", kept}));
    // One "+" line with the full path for the version made, and no line for the pruned one.
    EXPECT_EQ(log("log_filversion.txt"), QStringList({"+ " + verFolder + kept}));
    EXPECT_EQ(engine->versioner_totalt, 1);
    EXPECT_EQ(engine->versioner_jobb, 1);
    EXPECT_TRUE(engine->versionshantering_använd);
}

// Old versions are deleted in the folder the version was written to: that folder swapped for a
// link to the user's own files meanwhile, none of theirs goes.
TEST_F(VersioningTest, OldVersionsArePrunedInTheFolderWrittenNotWhereALinkLeadsSince) {
    const QString user = work("egna");
    const QString oldest = versionCopyName("rapport.doc", versionStamp(at(-86400 * 3).toSecsSinceEpoch()));
    for (int i = 0; i < 3; ++i) {
        const QString name =
            versionCopyName("rapport.doc", versionStamp(at(-86400 * (i + 1)).toSecsSinceEpoch()));
        writeFile(verFolder + name, "äldre", at());
        writeFile(user + "/" + name, "användarens", at());
    }
    changed("rapport.doc", "version 5", "version 4", at());
    const QString folder = platform::withoutTrailingSeparator(verFolder);
    // At the first copy into the version folder, the hook moves the real folder aside and leaves a
    // link to the user's folder in its place. The isSymLink test makes this happen only once.
    platform::setCopyHook([&](const QString&, const QString& target) {
        if (target.startsWith(verFolder) && !QFileInfo(folder).isSymLink()) {
            QFile::rename(folder, folder + ".flyttad");
            QFile::link(user, folder);
        }
    });
    engine->file_copy(0);
    // Cleared right after the copy so the hook cannot act in later tests.
    platform::setCopyHook({});

    // The user's three files all remain. In the moved folder the new version made four, and
    // pruning took the oldest, leaving three.
    EXPECT_EQ(testutil::treeFiles(user).size(), 3);
    EXPECT_EQ(testutil::treeFiles(folder + ".flyttad").size(), 3);
    EXPECT_FALSE(QFileInfo::exists(folder + ".flyttad/" + oldest));
}

// What a killed version copy left is removed in the version folder itself: where a link stands in
// its place, nothing of what it leads to goes, and the link gives way to a folder of the job's.
TEST_F(VersioningTest, LeftoversAreRemovedOnlyInTheVersionFolderNeverThroughALink) {
    const QString user = work("egna");
    // temporaryName gives the name a half-finished copy of rapport.doc would carry; a file of that
    // name in the user's folder is reachable only through the link made below.
    const QString leftover = platform::temporaryName("rapport.doc");
    writeFile(user + "/" + leftover, "användarens");
    const QString folder = platform::withoutTrailingSeparator(verFolder);
    testutil::makeDir(platform::parentPath(folder));
    ASSERT_TRUE(QFile::link(user, folder));
    changed("rapport.doc", "version 5", "version 4", at());
    engine->file_copy(0);
    EXPECT_EQ(readBytes(user + "/" + leftover), "användarens");
    // Afterwards a real folder stands at the version folder's path and holds the new version.
    EXPECT_FALSE(QFileInfo(folder).isSymLink());
    EXPECT_EQ(readBytes(verFolder + "rapport[2024-05-01 14;03;27].doc"), "version 4");
}

// The limit of 1 takes effect without readChoices. The second run's version, stamped an hour
// later, holds the copy the first run made, and the first version is pruned, so a name with no
// extension is still recognized as a version.
TEST_F(VersioningTest, FilesWithoutExtensionArePrunedToo) {
    m->txtversionmax = "1";
    changed("Makefile", "ny", "gammal", at());
    engine->file_copy(0);
    changed("Makefile", "nyast", "ny", at(3600));
    engine->file_copy(0);
    EXPECT_EQ(testutil::treeFiles(verFolder), QStringList({"Makefile[2024-05-01 15;03;27]"}));
    EXPECT_EQ(readBytes(verFolder + "Makefile[2024-05-01 15;03;27]"), "ny");
}

// An empty txtversionshantering still keeps versions. txtversion_mb is written with a decimal
// comma, and 0,5 allows exactly 500,000 bytes: a file of that size gets a version and one a byte
// larger does not. An empty file gets one, and the type list doc matches upper-case DOC but skips
// jpg.
TEST_F(VersioningTest, OnlyNejSwitchesItOffAndTheLimitsChooseTheFiles) {
    m->txtversionshantering = "";
    m->readChoices();
    m->txtversion_mb = "0,5";
    m->txtversionpattern = "doc";
    changed("liten.doc", "ny", QByteArray(500'000, 'x'), at()); // exactly at the limit
    changed("stor.doc", "ny", QByteArray(500'001, 'x'), at());
    changed("tom.doc", "ny", "", at());
    changed("bild.jpg", "ny", "1", at());
    changed("RAPPORT.DOC", "ny", "1", at()); // the type in other letters
    engine->file_copy(0);
    EXPECT_EQ(testutil::treeFiles(verFolder),
              QStringList({"RAPPORT[2024-05-01 14;03;27].DOC", "liten[2024-05-01 14;03;27].doc",
                           "tom[2024-05-01 14;03;27].doc"}));
    // A file too large for a version is still replaced.
    EXPECT_EQ(readBytes(dst + "/stor.doc"), "ny"); // replaced all the same

    // Only NEJ switches versioning off: this change adds no version, and versioner_totalt stays at
    // the 3 made before.
    m->txtversionshantering = "NEJ";
    m->readChoices();
    changed("liten.doc", "nyare", "ny", at(7200));
    engine->file_copy(0);
    EXPECT_EQ(testutil::treeFiles(verFolder).size(), 3);
    EXPECT_EQ(engine->versioner_totalt, 3);
}

// The injected EIO makes the version copy fail, and the backup copy it should have saved is then
// not replaced. annan.txt is still copied, and the failure counts as one error for the run and one
// for the job. ändrade_totalt stays 0 because the only changed file was left in place, while
// genomsökta_totalt counts both files looked at.
TEST_F(VersioningTest, AFailedVersionCopyLeavesTheTargetInPlace) {
    changed("rapport.doc", "ny", "gammal", at());
    writeFile(src + "/annan.txt", "x", at());
    platform::injectFault(verFolder, EIO);

    engine->file_copy(0);

    EXPECT_EQ(readBytes(dst + "/rapport.doc"), "gammal");
    EXPECT_EQ(readBytes(dst + "/annan.txt"), "x");
    EXPECT_EQ(testutil::treeFiles(dst), QStringList({"annan.txt", "rapport.doc"}));
    EXPECT_EQ(engine->antalfel, 1);
    EXPECT_EQ(engine->fel_jobb, 1);
    EXPECT_EQ(engine->ändrade_totalt, 0);
    EXPECT_EQ(engine->genomsökta_totalt, 2);
    EXPECT_TRUE(engine->imgerr);
    EXPECT_EQ(log("log_err.txt"),
              QStringList({"", "Fel i versionshantering: Felkod 57 I/O-fel på enheten (Jobb: Jobb)",
                           "Från: " + dst + "/rapport.doc",
                           "Till: " + verFolder + "rapport[2024-05-01 14;03;27].doc"}));
    EXPECT_EQ(progress.windowLines,
              QStringList({" Fel under versionshantering, " + verFolder + dst + "/rapport.doc"}));
    EXPECT_TRUE(program().systemLog().text().contains("FEL! Fel under versionshantering, " + verFolder + dst +
                                                      "/rapport.doc"));
    // No "+" line is written for a failed version, so the version log does not come into being.
    EXPECT_FALSE(QFile::exists(path("log_filversion.txt")));
}

// The version folder would lie on an absent volume, so nothing is made in the empty mount folder,
// the backup copy stays as it was, and one error is counted.
TEST_F(VersioningTest, NoVersionFolderIsMadeOnAVolumeThatIsNotThere) {
    platform::addVolumeParent(work("media"));
    testutil::makeDir(work("media/usb")); // an empty mount folder: the disk is unplugged
    m->txtversionmapp = work("media/usb/Versioner");
    changed("rapport.doc", "ny", "gammal", at());
    engine->file_copy(0);
    EXPECT_TRUE(QDir(work("media/usb")).isEmpty());
    EXPECT_EQ(readBytes(dst + "/rapport.doc"), "gammal");
    EXPECT_EQ(engine->antalfel, 1);
}

// A drive mounted at the version folder inside the backup folder is the user's: no version is
// written there and none of its files is pruned.
TEST_F(VersioningTest, NothingIsWrittenOrPrunedOnADriveMountedInTheBackupFolder) {
    // The two versions already on the mounted drive exceed the limit of 1, yet both remain; no new
    // version is written, the backup copy stays as it was, and one error is counted.
    m->txtbackupmapp = work("backup");
    m->txtversionmapp = work("backup/Versioner");
    m->txtversionmax = "1";
    verFolder = platform::relativeTarget(m->txtversionmapp, src);
    testutil::makeDir(work("backup/Versioner"));
    testutil::Mounted drive(work("backup/Versioner"));
    writeFile(verFolder + "rapport[2024-01-01 10;00;00].doc", "v1", at());
    writeFile(verFolder + "rapport[2024-02-01 10;00;00].doc", "v2", at());
    changed("rapport.doc", "ny", "gammal", at());
    engine->file_copy(0);
    EXPECT_EQ(testutil::treeFiles(verFolder),
              QStringList({"rapport[2024-01-01 10;00;00].doc", "rapport[2024-02-01 10;00;00].doc"}));
    EXPECT_EQ(readBytes(dst + "/rapport.doc"), "gammal");
    EXPECT_EQ(engine->antalfel, 1);
}

// Called directly in a simulation, versionshantering returns true, writes the "+" line and counts
// the version, but copies nothing and prunes none of the three old versions beyond the limit of 1.
TEST_F(VersioningTest, ASimulatedRunCountsAndListsButMakesNoCopy) {
    progress.sim = true;
    writeFile(verFolder + "rapport[2024-01-01 10;00;00].doc", "v1", at());
    writeFile(verFolder + "rapport[2024-02-01 10;00;00].doc", "v2", at());
    writeFile(verFolder + "rapport[2024-03-01 10;00;00].doc", "v3", at());
    m->txtversionmax = "1";
    changed("rapport.doc", "ny", "gammal", at());
    EXPECT_TRUE(engine->versionshantering(dst + "/rapport.doc", 0));
    EXPECT_EQ(testutil::treeFiles(verFolder).size(), 3); // nothing pruned
    EXPECT_EQ(log("log_filversion.txt"),
              QStringList({"+ " + verFolder + "rapport[2024-05-01 14;03;27].doc"}));
    EXPECT_EQ(engine->versioner_totalt, 1);
}

// Each of the three settings fails before anything is written into the source or the backup copy
// is replaced, one error each for three in all; the checked log line is the first run's.
TEST_F(VersioningTest, AnEmptyOrRootVersionFolderNeverWritesIntoTheSource) {
    for (const QString setting : {"", "/", "Versioner"}) {
        m->txtversionmapp = setting;
        changed("rapport.doc", "ny", "gammal", at());
        engine->file_copy(0);
        EXPECT_EQ(testutil::treeFiles(src), QStringList({"rapport.doc"})) << setting.toStdString();
        EXPECT_EQ(readBytes(dst + "/rapport.doc"), "gammal");
    }
    EXPECT_EQ(engine->antalfel, 3);
    EXPECT_EQ(log("log_err.txt")[1],
              "Fel i versionshantering: Felkod 76 Sökvägen hittades inte (Jobb: Jobb)");
}

// A name so long that the stamp would take it past what the disk takes: the version's name part
// is shortened (extension and stamp kept, so the versions are still pruned), the log says so, and
// the backup copy is kept current. A killed version copy's leftover goes at the next version.
TEST_F(VersioningTest, ALongNameGetsAShortenedVersionAndTheCopyIsKeptCurrent) {
    m->txtversionmax = "1";
    const QString name = QString(236, QLatin1Char('r')) + ".doc"; // 240 bytes
    const QString leftover = platform::temporaryName(name);
    // A leftover of an interrupted version copy sits in the version folder from the start; after
    // the two runs, only the kept version is left.
    writeFile(verFolder + leftover, "halv", at());
    changed(name, "ny", "gammal", at());
    engine->file_copy(0);
    changed(name, "nyast", "ny", at(3600));
    engine->file_copy(0);

    EXPECT_EQ(readBytes(dst + "/" + name), "nyast");
    // 236 letters and .doc, plus the 21-character bracketed stamp, make 261 bytes, past the 255
    // checked below, so the name part is shortened. The checks ask that at least 200 letters, the
    // whole stamp and the extension remain.
    const QString kept = versionCopyName(name, "2024-05-01 15;03;27");
    EXPECT_TRUE(kept.startsWith(QString(200, QLatin1Char('r'))) &&
                kept.endsWith("[2024-05-01 15;03;27].doc"));
    EXPECT_LE(kept.toUtf8().size(), 255);
    EXPECT_EQ(testutil::treeFiles(verFolder), QStringList({kept}));
    EXPECT_EQ(readBytes(verFolder + kept), "ny");
    // The shortening is not counted as a failed file.
    EXPECT_EQ(engine->misslyckade_totalt, 0);
    EXPECT_TRUE(log("log_filversion.txt").contains("+ " + verFolder + kept));
    EXPECT_TRUE(
        log("log_filversion.txt")
            .contains("  Versionens namn förkortades, eftersom filsystemet inte tar längre namn: " + name));
}

// A second version of one stamp is numbered; the numbers count after the stamps, and a long name
// keeps room for them.
TEST(VersioningNames, VersionsOfOneStampAreNumbered) {
    // A number in parentheses after the stamp separates versions with one stamp. versionsOf sorts
    // by stamp and then by number as a value, so 10 follows 2, and it rejects a number with a
    // leading zero or an empty one. Even 300 letters with number 999 stay within 255 bytes.
    const QString stamp = "2024-05-01 14;03;27";
    EXPECT_EQ(versionCopyName("rapport.doc", stamp, 2), "rapport[2024-05-01 14;03;27 (2)].doc");
    const std::set<QString> names = {
        "rapport[2024-05-01 14;03;27 (2)].doc",  "rapport[2024-05-01 14;03;27].doc",
        "rapport[2024-05-01 14;03;27 (10)].doc", "rapport[2023-01-01 09;00;00].doc",
        "rapport[2024-05-01 14;03;27 (01)].doc", "rapport[2024-05-01 14;03;27 ()].doc"};
    EXPECT_EQ(versionsOf(names, "rapport.doc"),
              QStringList({"rapport[2023-01-01 09;00;00].doc", "rapport[2024-05-01 14;03;27].doc",
                           "rapport[2024-05-01 14;03;27 (2)].doc", "rapport[2024-05-01 14;03;27 (10)].doc"}));
    EXPECT_LE(versionCopyName(QString(300, QLatin1Char('r')) + ".doc", stamp, 999).toUtf8().size(), 255);
}

// Each change is one run replacing the backup copy of a file: the version folder afterwards, each
// version with the old copy it was made of, and one "+" line per version made, each its own name.
TEST_F(VersioningTest, AVersionIsNeverLostToAnotherVersion) {
    struct Change {
        QString name;
        QByteArray before; // the backup copy replaced
        QDateTime time;    // its time
    };
    const QString longA = QString(236, QLatin1Char('r')) + "a.doc";
    const QString longB = QString(236, QLatin1Char('r')) + "b.doc";
    // Each row names its case and gives the limit, the changes applied in order, and the exact
    // expected contents of the version folder by name and bytes. In the freed-number row, four
    // versions of one stamp are made under a limit of 2, and v4 is still numbered 4 although lower
    // numbers were pruned.
    const struct {
        const char* what;
        QString max;
        std::vector<Change> changes;
        std::map<QString, QByteArray> kept;
        QString versionFolder = "Versioner";
    } rows[] = {
        {"the same time twice",
         "3",
         {{"rapport.doc", "v1", at()}, {"rapport.doc", "v2", at()}},
         {{"rapport[2024-05-01 14;03;27].doc", "v1"}, {"rapport[2024-05-01 14;03;27 (2)].doc", "v2"}}},
        {"a copy put back with an older time",
         "2",
         {{"rapport.doc", "v1", at()},
          {"rapport.doc", "v2", at(3600)},
          {"rapport.doc", "gammal", at(-86400)}},
         {{"rapport[2024-04-30 14;03;27].doc", "gammal"}, {"rapport[2024-05-01 15;03;27].doc", "v2"}}},
        // The number pruning freed is not taken again: the newer version of a stamp outlives the
        // older one when a later stamp comes.
        {"a number freed by pruning",
         "2",
         {{"rapport.doc", "v1", at()},
          {"rapport.doc", "v2", at()},
          {"rapport.doc", "v3", at()},
          {"rapport.doc", "v4", at()},
          {"rapport.doc", "v5", at(3600)}},
         {{"rapport[2024-05-01 14;03;27 (4)].doc", "v4"}, {"rapport[2024-05-01 15;03;27].doc", "v5"}}},
        {"two long names alike but for their ends",
         "1",
         {{longA, "a1", at()}, {longB, "b1", at()}, {longA, "a2", at(60)}},
         {{versionCopyName(longA, "2024-05-01 14;04;27"), "a2"},
          {versionCopyName(longB, "2024-05-01 14;03;27"), "b1"}}},
        {"a version folder written with a doubled slash",
         "3",
         {{"rapport.doc", "v1", at()}},
         {{"rapport[2024-05-01 14;03;27].doc", "v1"}},
         "backup//Versioner"},
    };
    // Each row gets its own root, numbered from 1, and a fresh engine, so counters from earlier
    // rows do not carry over; the version log is removed for the same reason.
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString root = work(QString::number(++n));
        engine = std::make_unique<BackupEngine>(progress);
        m->txtbackupmapp.clear();
        src = root + "/src/Projekt";
        dst = root + "/backup/Projekt";
        pairUp(src, dst);
        m->txtversionmapp = root + "/" + row.versionFolder;
        m->txtversionmax = row.max;
        // The expected folder collapses the doubled slash, so the doubled-slash row checks that
        // the setting as written lands in the same place.
        verFolder = platform::relativeTarget(root + "/" + QString(row.versionFolder).replace("//", "/"), src);
        QFile::remove(path("log_filversion.txt"));
        for (const Change& c : row.changes) {
            // As in changed(), the source is a minute newer than the backup copy it replaces.
            writeFile(src + "/" + c.name, "ny", c.time.addSecs(60));
            writeFile(dst + "/" + c.name, c.before, c.time);
            engine->file_copy(0);
            EXPECT_EQ(readBytes(dst + "/" + c.name), "ny");
        }
        EXPECT_EQ(engine->antalfel, 0);
        std::map<QString, QByteArray> found;
        for (const QString& name : testutil::treeFiles(verFolder))
            found[name] = readBytes(verFolder + name);
        EXPECT_EQ(found, row.kept);
        const QStringList plus = log("log_filversion.txt").filter(QRegularExpression("^\\+ "));
        // As many distinct "+" lines as changes means no two versions were logged under one name,
        // and each kept version must have its own line.
        EXPECT_EQ(QSet<QString>(plus.begin(), plus.end()).size(), qsizetype(row.changes.size()));
        for (const auto& [name, content] : row.kept)
            EXPECT_TRUE(plus.contains("+ " + verFolder + name)) << name.toStdString();
    }
}
