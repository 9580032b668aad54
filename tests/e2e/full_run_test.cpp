// The built program run from the command line the way a script or a scheduler starts it: whole
// backups, repeated runs, versioning and mirroring, checked on the files a user relies on.
#include "support/e2e.h"
#include "support/fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>

namespace {

// Every folder below `root` (hidden ones too), each before the folders inside it.

// Megabytes as the program prints them: in the decimal sign of the user's locale.
QString mb(QString text) {
    // Every comma in the expected text becomes the system locale's decimal point, so expectations
    // can be written with commas throughout; under a locale whose decimal point is '.', "0,07 MB"
    // becomes "0.07 MB".
    return text.replace(',', QLocale::system().decimalPoint());
}

// Joins the prefix to each name and sorts the result, so the expected list is in sorted order
// whatever order the names were given in. For example, prefix "tmp/w/Källa/" and "brev.txt" give
// "tmp/w/Källa/brev.txt".
QStringList prefixed(const QString& prefix, const QStringList& names) {
    QStringList out;
    for (const QString& n : names)
        out << prefix + n;
    out.sort();
    return out;
}

// Each test gets a fresh program folder (job files in Listor, logs, saved logs) and a fresh work
// folder holding the source and the backup. Tests run the built program against these and check
// files and log lines.
class CommandLineRun : public ::testing::Test {
  protected:
    void SetUp() override {
        // An assertion in SetUp ends the test before its body runs, so no test runs without both
        // temporary folders.
        ASSERT_TRUE(program_.isValid());
        ASSERT_TRUE(work_.isValid());
        src_ = work_.path() + "/Källa";
        dst_ = work_.path() + "/Backup";
        old_ = QDateTime(QDate(2023, 11, 5), QTime(7, 8, 9));
        testutil::writeFile(src_ + "/brev.txt", "hej", old_);
        testutil::writeFile(src_ + "/.dold", "gömd", old_.addSecs(17));
        // The one large file: its 70000 bytes, plus a few bytes from the others, give the "0,07
        // MB" expected in the saved log's name.
        testutil::writeFile(src_ + "/bilder/sol.jpg", QByteArray(70000, 's'), old_.addDays(-400));
        testutil::writeFile(src_ + "/bilder/2023/jul.png", "jul", old_.addSecs(-3600));
        testutil::writeFile(src_ + "/.config/inst.ini", "x=1", old_);
        testutil::makeDir(src_ + "/tom");
        testutil::makeDir(dst_);
        // Paths are relative to src_, hidden ones included; the five entries match "5 kopierade
        // filer" in the log.
        files_ = {"brev.txt", ".dold", "bilder/sol.jpg", "bilder/2023/jul.png", ".config/inst.ini"};
    }

    testutil::JobSpec job(const QString& name) const { return testutil::jobOver(name, src_, dst_); }
    void write(const testutil::JobSpec& j) const { testutil::writeJob(program_.path() + "/Listor", j); }
    // The single argument is a job name, optionally followed by ",1" or ",2" as the mirror tests
    // use it.
    testutil::RunResult run(const QString& argument) const {
        return testutil::runProgram(program_.path(), {argument});
    }
    QStringList log() const { return testutil::readLines(program_.path() + "/log.txt"); }
    QString logText() const { return log().join('\n'); }
    QStringList savedLogs() const {
        return QDir(program_.path() + "/Sparade loggar").entryList(QDir::Files, QDir::Name);
    }
    // Where the relative path type puts a source file.
    QString target(const QString& rel) const { return dst_ + src_ + '/' + rel; }

    // program_ is the program's own folder (Listor, log.txt, Sparade loggar); work_ holds the
    // source, the backup and any other test files.
    QTemporaryDir program_, work_;
    QString src_, dst_;
    QDateTime old_;
    QStringList files_;
};

TEST_F(CommandLineRun, ABackupCopiesTheWholeTreeExactlyAndARepeatCopiesNothing) {
    write(job("Jobb"));
    const auto r = run("Jobb");
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString() << logText().toStdString();

    // Exactly the source's files, nothing else (no test file, no half-written copy).
    EXPECT_EQ(testutil::treeFiles(dst_), prefixed(src_.mid(1) + '/', files_));
    // The empty source folder must exist in the backup as a folder, even though it contributes no
    // files.
    EXPECT_TRUE(QFileInfo(target("tom")).isDir());
    for (const QString& f : files_) {
        EXPECT_EQ(testutil::readBytes(target(f)), testutil::readBytes(src_ + '/' + f)) << f.toStdString();
        EXPECT_EQ(testutil::mtimeOf(target(f)), testutil::mtimeOf(src_ + '/' + f)) << f.toStdString();
    }

    QStringList l = log();
    ASSERT_GE(l.size(), 3);
    // The log opens with an empty line before its heading.
    EXPECT_EQ(l.at(0), "");
    EXPECT_TRUE(l.at(1).startsWith("Startkommando-startad Backup utförd ")) << l.at(1).toStdString();
    for (const QString& f : files_)
        EXPECT_TRUE(l.contains("+ " + target(f))) << f.toStdString() << '\n' << logText().toStdString();
    EXPECT_TRUE(l.contains("5 kopierade filer"));
    EXPECT_TRUE(l.contains("Spegling: NEJ"));
    EXPECT_EQ(l.last(), "  Backup slutfördes utan fel.");

    // The saved copy is the finished log under a name that sums up the run.
    QStringList saved = savedLogs();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_TRUE(saved.at(0).startsWith("log ")) << saved.at(0).toStdString();
    EXPECT_TRUE(saved.at(0).endsWith(
        mb(" Startkommando-startad Backup av JOBB. 5 filer av 5 kopierades. 0,07 MB. Inga fel.txt")))
        << saved.at(0).toStdString();
    // The saved copy is byte for byte the finished log.txt.
    EXPECT_EQ(testutil::readBytes(program_.path() + "/Sparade loggar/" + saved.at(0)),
              testutil::readBytes(program_.path() + "/log.txt"));

    // Nothing changed: nothing is copied and the copies keep their times.
    const QDateTime before = QFileInfo(target("brev.txt")).lastModified();
    const auto r2 = run("Jobb");
    ASSERT_EQ(r2.exitCode, 0) << r2.output.toStdString() << logText().toStdString();
    l = log();
    EXPECT_TRUE(l.contains("0 kopierade filer")) << logText().toStdString();
    EXPECT_TRUE(l.contains("  5 filer genomsöktes totalt."));
    for (const QString& line : l)
        EXPECT_FALSE(line.startsWith("+ ") || line.startsWith("  /")) << line.toStdString();
    // An unchanged time shows the copy was not rewritten.
    EXPECT_EQ(QFileInfo(target("brev.txt")).lastModified(), before);
    EXPECT_EQ(savedLogs().size(), 2);

    // An unknown job copies nothing and says so through its exit status.
    EXPECT_EQ(run("Jobb finns inte").exitCode, 1);
    // The job was saved as "Jobb"; a name that differs only in case is not found.
    EXPECT_EQ(run("jobb").exitCode, 1);
}

TEST_F(CommandLineRun, AChangedFileReplacesItsCopyAndTheOldCopyIsKeptAsAVersion) {
    testutil::JobSpec j = job("Jobb");
    const QString versions = work_.path() + "/Versioner";
    // Versioning is turned on with its folder outside the backup.
    j.versioning = {"JA", "", "", "3", versions};
    write(j);
    ASSERT_EQ(run("Jobb").exitCode, 0) << logText().toStdString();
    // The first run fills an empty backup and replaces nothing, so the version folder is not even
    // created.
    EXPECT_FALSE(QDir(versions).exists()) << "nothing was replaced yet";

    // One hour later than the copy's time, so the file counts as changed.
    const QDateTime changed = old_.addSecs(3600);
    testutil::writeFile(src_ + "/brev.txt", "hej igen", changed);
    const auto r = run("Jobb");
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString() << logText().toStdString();

    EXPECT_EQ(testutil::readBytes(target("brev.txt")), QByteArray("hej igen"));
    EXPECT_EQ(testutil::mtimeOf(target("brev.txt")), changed.toSecsSinceEpoch());
    // The version's name carries the replaced copy's time: old_ 2023-11-05 07:08:09 gives
    // "brev[2023-11-05 07;08;09].txt".
    const QString stamp = old_.toString("yyyy-MM-dd HH;mm;ss");
    // mid(1) drops the source's leading '/', so the version sits under the source's full path
    // inside the version folder.
    const QString versionRel = src_.mid(1) + "/brev[" + stamp + "].txt";
    ASSERT_EQ(testutil::treeFiles(versions), QStringList{versionRel});
    EXPECT_EQ(testutil::readBytes(versions + '/' + versionRel), QByteArray("hej"));
    // Only the changed file was touched.
    EXPECT_EQ(testutil::treeFiles(dst_), prefixed(src_.mid(1) + '/', files_));
    // The large file is still complete, showing it was left alone.
    EXPECT_EQ(testutil::readBytes(target("bilder/sol.jpg")).size(), 70000);

    const QStringList l = log();
    EXPECT_TRUE(l.contains("  " + target("brev.txt"))) << logText().toStdString();
    EXPECT_TRUE(l.contains("1 kopierad fil"));
    EXPECT_TRUE(l.contains("1 äldre fil sparad av versionshantering"));
    // Both the summary line and the closing line, ending in a period, count the version.
    EXPECT_TRUE(l.contains("  1 äldre fil sparad av versionshantering."));
    // Versions are also logged in their own file, with "+ " and the version's full path.
    EXPECT_TRUE(testutil::readLines(program_.path() + "/log_filversion.txt")
                    .contains("+ " + versions + '/' + versionRel));
}

TEST_F(CommandLineRun, NamesThatAreLegalOnLinuxAreCopiedAndMirroredLikeAnyOther) {
    // Shell and glob characters, a leading dash, surrounding spaces, a colon and a percent sign
    // are all legal in Linux file names.
    const QStringList odd = {"a*b.txt",   "fråga?.txt",         "-rf",      " blanka .txt",  "semi;kolon.txt",
                             "[hak].txt", "stjärn*mapp/in.txt", "100%.txt", "kolon:namn.txt"};
    for (const QString& f : odd)
        testutil::writeFile(src_ + '/' + f, f.toUtf8(), old_);
    write(job("Jobb"));
    const auto r = run("Jobb");
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString() << logText().toStdString();
    for (const QString& f : odd)
        EXPECT_EQ(testutil::readBytes(target(f)), f.toUtf8()) << f.toStdString();

    // Nothing was removed at the source, so a mirror run deletes none of them.
    const QStringList before = testutil::treeFiles(dst_);
    // ",1" runs the job with mirroring; with nothing removed at the source, the backup must stay
    // exactly as it was.
    const auto r2 = run("Jobb,1");
    ASSERT_EQ(r2.exitCode, 0) << r2.output.toStdString() << logText().toStdString();
    EXPECT_EQ(testutil::treeFiles(dst_), before);
    QFile::remove(src_ + "/a*b.txt");
    QDir(src_ + "/stjärn*mapp").removeRecursively();
    // The job is written again after the removal, so its folder list follows the source as in
    // removeFromSource.
    write(job("Jobb"));
    const auto r3 = run("Jobb,1");
    ASSERT_EQ(r3.exitCode, 0) << r3.output.toStdString() << logText().toStdString();
    EXPECT_FALSE(QFile::exists(target("a*b.txt")));
    EXPECT_FALSE(QFileInfo::exists(target("stjärn*mapp")));
    // Two files fewer: "a*b.txt" and the one file inside "stjärn*mapp".
    EXPECT_EQ(testutil::treeFiles(dst_).size(), before.size() - 2);
}

TEST_F(CommandLineRun, ProgramsAroundTheJobAreEndedBeforeAndStartedAfterIt) {
    // The test's own process id makes the name unique, so closing programs by this name can only
    // reach the process started here.
    const QString name = QStringLiteral("tamrele2e%1").arg(QCoreApplication::applicationPid());
    const QString holder = work_.path() + '/' + name;
    // A copy of sleep under that name gives a running process that carries exactly this name.
    ASSERT_TRUE(QFile::copy("/bin/sleep", holder));
    QFile::setPermissions(holder, QFile::permissions(holder) | QFile::ExeOwner);
    qint64 pid = 0;
    // 600 seconds outlasts the test unless the job ends the process.
    ASSERT_TRUE(QProcess::startDetached(holder, {"600"}, QString(), &pid));
    const QString after = work_.path() + "/efter.sh";
    // The script writes klar.txt next to itself, in work_, which proves it was started.
    testutil::writeFile(after, "#!/bin/sh\necho klar > \"$(dirname \"$0\")/klar.txt\"\n");
    QFile::setPermissions(after, QFile::permissions(after) | QFile::ExeOwner);
    testutil::JobSpec j = job("Jobb");
    j.programs = {name, after};
    write(j);

    const auto r = run("Jobb");
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString() << logText().toStdString();
    const QStringList l = log();
    // Exactly one instance was running, so the log must say one was closed.
    const qsizetype closed = l.indexOf("Stängde 1 instans(er) av programmet " + name);
    ASSERT_GE(closed, 0) << logText().toStdString();
    // The program was closed before the first file was copied.
    EXPECT_LT(closed, l.indexOf("+ " + target("brev.txt")));
    // The script was started after the copy summary was logged.
    EXPECT_GT(l.indexOf("Startade filen " + after), l.indexOf("5 kopierade filer"));
    // The started program runs on its own; it is given ample time to leave its mark.
    for (int i = 0; i < 500 && !QFile::exists(work_.path() + "/klar.txt"); ++i)
        QThread::msleep(20);
    EXPECT_EQ(testutil::readBytes(work_.path() + "/klar.txt"), QByteArray("klar\n"));
    const QByteArray stat = testutil::readBytes(QStringLiteral("/proc/%1/stat").arg(pid));
    // In /proc/<pid>/stat the state letter comes two characters after the last ')', which closes
    // the command name; an empty read means the process is gone, and state 'Z' means it has ended
    // and only awaits reaping.
    const bool alive = !stat.isEmpty() && stat.at(stat.lastIndexOf(')') + 2) != 'Z';
    EXPECT_FALSE(alive);
    // Ends the leftover sleep so it does not outlive the test.
    if (alive)
        ::kill(pid_t(pid), SIGKILL);
}

TEST_F(CommandLineRun, ABackupFolderOnADiskThatIsNotThereIsNeverCreated) {
    // The process id keeps the path unique; the assertion on the next line checks that no such
    // disk exists.
    const QString disk = QStringLiteral("/mnt/tamrel-saknas-%1").arg(QCoreApplication::applicationPid());
    ASSERT_FALSE(QFileInfo::exists(disk));
    testutil::JobSpec j = job("Jobb");
    j.backupFolder = disk + "/Backup";
    write(j);
    const auto r = run("Jobb");
    EXPECT_EQ(r.exitCode, 1) << r.output.toStdString();
    // The missing disk's folder must not be created by the run, not even as an empty mount point.
    EXPECT_FALSE(QFileInfo::exists(disk));
    EXPECT_TRUE(log().contains("De jobb du valt gick inte att skriva till. Avslutar körningen."))
        << logText().toStdString();
}

// Mirroring a job whose main folder's content goes straight into the backup folder, with the
// job's version folder inside it and links to things outside it.
class MirrorRun : public CommandLineRun {
  protected:
    // After the first mirror-job run, the backup gets leftovers the source lacks: a folder link
    // and a file link pointing outside, and a hidden file. A version file is placed beforehand in
    // the version folder, which lies inside the backup.
    void SetUp() override {
        CommandLineRun::SetUp();
        versions_ = dst_ + "/Versioner";
        outside_ = work_.path() + "/Utanför";
        testutil::writeFile(outside_ + "/viktig.txt", "rör ej");
        testutil::writeFile(outside_ + "/annan.txt", "rör ej heller");
        testutil::writeFile(versions_ + "/brev[2020-01-01 10;00;00].txt", "gammal");
        write(mirrorJob());
        ASSERT_EQ(run("Spegel").exitCode, 0) << logText().toStdString();
        // Unlike target(), the copies land straight in dst_, without the source's path.
        ASSERT_TRUE(QFile::exists(dst_ + "/bilder/2023/jul.png"));
        ASSERT_TRUE(QFile::link(outside_, dst_ + "/länk"));
        ASSERT_TRUE(QFile::link(outside_ + "/annan.txt", dst_ + "/bilder/fillänk.txt"));
        testutil::writeFile(dst_ + "/.skräp", "bort");
    }
    testutil::JobSpec mirrorJob() const {
        testutil::JobSpec j = job("Spegel");
        j.options = {"NEJ", "NEJ", "1", "NEJ", "NEJ"};
        j.versioning = {"JA", "", "", "5", versions_};
        return j;
    }
    // The user removes source folders and lets the job's folder list follow.
    void removeFromSource(const QStringList& rel) {
        for (const QString& r : rel) {
            const QString p = src_ + '/' + r;
            if (QFileInfo(p).isDir())
                QDir(p).removeRecursively();
            else
                QFile::remove(p);
        }
        // The job is written again so its folder list matches what is left at the source.
        write(mirrorJob());
    }
    QStringList schemasync() const {
        return QDir(program_.path() + "/Schemasync").entryList({"*.schemasync"}, QDir::Files);
    }

    QString versions_, outside_;
};

TEST_F(MirrorRun, MirroringDeletesExactlyWhatTheSourceNoLongerHas) {
    // Removing bilder/2023 also removes jul.png, the only file inside it.
    removeFromSource({"brev.txt", "bilder/2023"});
    const auto r = run("Spegel,1");
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString() << logText().toStdString();

    // The version folder survives though the source has none, and neither link appears any more.
    EXPECT_EQ(testutil::treeFiles(dst_),
              QStringList({".config/inst.ini", ".dold", "Versioner/brev[2020-01-01 10;00;00].txt",
                           "bilder/sol.jpg"}));
    EXPECT_FALSE(QFileInfo::exists(dst_ + "/bilder/2023"));
    // tom still exists at the source, so it stays.
    EXPECT_TRUE(QFileInfo(dst_ + "/tom").isDir());
    // What the links pointed at is untouched; the links themselves are gone like any other leftover.
    EXPECT_EQ(testutil::readBytes(outside_ + "/viktig.txt"), QByteArray("rör ej"));
    EXPECT_EQ(testutil::readBytes(outside_ + "/annan.txt"), QByteArray("rör ej heller"));
    EXPECT_FALSE(QFileInfo(dst_ + "/länk").isSymLink());
    EXPECT_FALSE(QFileInfo(dst_ + "/bilder/fillänk.txt").isSymLink());
    // The source is as the user left it.
    EXPECT_EQ(testutil::treeFiles(src_), QStringList({".config/inst.ini", ".dold", "bilder/sol.jpg"}));

    const QStringList l = log();
    EXPECT_TRUE(l.contains("- Raderad fil för spegling: " + dst_ + "/brev.txt")) << logText().toStdString();
    EXPECT_TRUE(l.contains("- Raderad fil för spegling: " + dst_ + "/.skräp"));
    EXPECT_TRUE(l.contains("- Raderad mapp för spegling: " + dst_ + "/bilder/2023"));
    for (const QString& line : l)
        EXPECT_FALSE(line.contains("Versioner")) << line.toStdString();
    EXPECT_TRUE(l.contains("Spegling: JA"));
    const qsizetype section = l.indexOf("Spegling:");
    ASSERT_GE(section, 0) << logText().toStdString();
    // Three single files (brev.txt, .skräp, fillänk.txt) and, besides bilder/2023 holding jul.png,
    // one more folder, which fits the folder link länk; 4 files in all, too small to show above
    // 0,00 MB.
    EXPECT_EQ(l.mid(section + 1, 4),
              QStringList({"  2 mappar raderades, 1 fil.", "  3 enstaka filer raderades.",
                           "  Totalt 4 raderade filer.", mb("  0,00 MB raderat.")}));
    EXPECT_EQ(l.last(), "  Backup slutfördes utan fel.");
    EXPECT_TRUE(schemasync().isEmpty());
}

TEST_F(MirrorRun, ASimulatedMirrorDeletesNothingAndSavesTheLeftoverList) {
    removeFromSource({"bilder/sol.jpg", "tom"});
    const QStringList before = testutil::treeFiles(dst_);
    // ",2" simulates the mirror: leftovers are logged and listed, but nothing is removed.
    const auto r = run("Spegel,2");
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString() << logText().toStdString();

    EXPECT_EQ(testutil::treeFiles(dst_), before);
    EXPECT_TRUE(QFileInfo(dst_ + "/tom").isDir());
    EXPECT_TRUE(QFileInfo(dst_ + "/länk").isSymLink());

    const QStringList l = log();
    EXPECT_TRUE(l.contains("- Fil som skulle raderas vid spegling: " + dst_ + "/bilder/sol.jpg"))
        << logText().toStdString();
    EXPECT_TRUE(l.contains("- Mapp som skulle raderas vid spegling: " + dst_ + "/tom"));
    EXPECT_TRUE(l.contains("Spegling: JA (simulerad)"));
    EXPECT_TRUE(l.contains("Spegling (simulerad):"));
    EXPECT_TRUE(l.contains("Filer och mappar som raderats manuellt från speglingsloggen loggas inte i denna "
                           "loggfil."));

    const QStringList lists = schemasync();
    ASSERT_EQ(lists.size(), 1);
    const QStringList entries = testutil::readLines(program_.path() + "/Schemasync/" + lists.at(0));
    EXPECT_TRUE(entries.contains(dst_ + "/bilder/sol.jpg")) << entries.join('\n').toStdString();
    EXPECT_TRUE(entries.contains(dst_ + "/tom/"));
    EXPECT_TRUE(entries.contains(dst_ + "/länk/"));
    // The version folder's contents never appear on the list.
    for (const QString& e : entries)
        EXPECT_FALSE(e.startsWith(versions_)) << e.toStdString();

    // A mirror run of a job that does not exist touches nothing.
    EXPECT_EQ(run("Finns inte,1").exitCode, 1);
    EXPECT_EQ(testutil::treeFiles(dst_), before);
}

// With the whole source gone, the run fails rather than treat every copy as a leftover.
TEST_F(MirrorRun, ASourceThatIsGoneAltogetherDeletesNothing) {
    const QStringList before = testutil::treeFiles(dst_);
    QDir(src_).removeRecursively();
    const auto r = run("Spegel,1");
    EXPECT_EQ(r.exitCode, 1) << r.output.toStdString() << logText().toStdString();
    EXPECT_EQ(testutil::treeFiles(dst_), before);
    for (const QString& line : log())
        EXPECT_FALSE(line.startsWith("- Raderad")) << line.toStdString();
    EXPECT_TRUE(log().contains(
        "FEL: Följande mappar (inkl. undermappar) kunde inte kopieras eftersom de inte existerar:"));
}

TEST_F(MirrorRun, WithTheMainFolderNameOnTopOnlyLeftoversGo) {
    testutil::JobSpec j = mirrorJob();
    j.name = "Topp";
    j.options = {"NEJ", "NEJ", "1", "JA", "NEJ"};
    // Spegel's copies stay beside it, but not its job: the two jobs' copies would share a folder.
    for (const QString& f : QDir(program_.path() + "/Listor").entryList({"Spegel.*"}, QDir::Files))
        QFile::remove(program_.path() + "/Listor/" + f);
    write(j);
    ASSERT_EQ(run("Topp").exitCode, 0) << logText().toStdString();
    const QString top = dst_ + "/Källa";
    ASSERT_EQ(testutil::readBytes(top + "/bilder/2023/jul.png"), QByteArray("jul"));
    // A leftover planted inside the job's own top folder, which the mirror run must remove.
    testutil::writeFile(top + "/bilder/gammal.txt", "bort");
    const auto r = run("Topp,1");
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString() << logText().toStdString();
    EXPECT_FALSE(QFile::exists(top + "/bilder/gammal.txt"));
    EXPECT_EQ(testutil::treeFiles(top), QStringList({".config/inst.ini", ".dold", "bilder/2023/jul.png",
                                                     "bilder/sol.jpg", "brev.txt"}));
    // The other job's copies beside it are not this job's to mirror.
    EXPECT_TRUE(QFile::exists(dst_ + "/bilder/sol.jpg"));
}

} // namespace
