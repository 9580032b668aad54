// Whole runs whose job files are damaged or cannot be saved: the job still runs, and what could
// not be saved is an error of the run.
#include "flow_support.h"

#include "core/program.h"
#include "platform/errors.h"
#include "support/mounted.h"

#include <QLabel>
#include <cerrno>
#include <sys/resource.h>

namespace {

class JobFilesFlow : public FlowTest {
  protected:
    QString programLog() { return prog().systemLog().text(); }
};

// A last-run file or run memory that a full disk left empty, or that was cut short, refused the job
// at every run ("Inmatning efter filslut"). It is taken as absent, said once, and the run writes
// the last-run file anew.
TEST_F(JobFilesFlow, ADamagedLastRunFileOrRunMemoryIsTakenAsAbsent) {
    struct Case {
        const char* file;
        QByteArray content;
    };
    const Case cases[] = {
        {"Jobb.007", ""},
        {"Jobb.007", "2026-0"},
        {"Jobb.011", ""},
        {"Jobb.011", "\x01\x02 trasig"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " '" + c.content.toStdString() + "'");
        QDir(dst_).removeRecursively();
        testutil::makeDir(dst_);
        testutil::writeFile(src_ + "/a.txt", "a", old_);
        testutil::writeJob(path("Listor"), job("Jobb"));
        QFile::remove(path("Listor/Jobb.007"));
        QFile::remove(path("Listor/Jobb.011"));
        testutil::writeFile(path("Listor/") + c.file, c.content);
        prog().systemLog().setText({});

        frmutförbackup* w = run("Jobb", false);
        EXPECT_FALSE(w->runHadErrors()) << logText().toStdString();
        EXPECT_EQ(testutil::treeFiles(target("")), QStringList({"a.txt"}));
        EXPECT_EQ(log().last(), "  Backup slutfördes utan fel.");
        EXPECT_EQ(programLog().count("kunde inte läsas och togs för saknad: " + path("Listor/") + c.file), 1)
            << programLog().toStdString();
        const QStringList lastRun = testutil::readLines(path("Listor/Jobb.007"));
        EXPECT_EQ(lastRun.size(), 2);
        EXPECT_TRUE(QDate::fromString(lastRun.value(0).left(10), "yyyy-MM-dd").isValid());
    }
}

// What the run remembers of the job could not be saved: said, counted, never "utan fel".
TEST_F(JobFilesFlow, RunMemoryThatCannotBeSavedIsAnErrorOfTheRun) {
    const QString musik = src_ + "/Musik";
    testutil::makeDir(musik);
    testutil::Mounted disk(musik);
    testutil::writeFile(musik + "/låt.mp3", "1", old_);
    testutil::JobSpec j = job("Jobb");
    j.folders = {src_, musik};
    testutil::writeJob(path("Listor"), j);
    platform::injectFault(path("Listor/Jobb.011"), ENOSPC);

    frmutförbackup* w = run("Jobb", false);
    platform::clearFaults();
    EXPECT_TRUE(w->runHadErrors());
    EXPECT_EQ(w->lblantalfel->text().toInt(), 1) << logText().toStdString();
    EXPECT_TRUE(log().contains("FEL: Felkod 61 Disken är full. Jobbets fil kunde inte sparas. (Jobb: Jobb)"))
        << logText().toStdString();
    EXPECT_TRUE(log().contains("Filnamn: " + path("Listor/Jobb.011")));
    EXPECT_EQ(log().last(), "  Backup slutfördes med fel!");
    EXPECT_EQ(testutil::treeFiles(target("")), QStringList({"Musik/låt.mp3"}));
}

// A field the editor would refuse made the structure refresh's save fail without a word: new
// folders were never backed up, and every run said "utan fel". The run says it and copies the
// folders the refresh found.
TEST_F(JobFilesFlow, ARefreshThatCannotBeSavedIsAnErrorAndItsFoldersAreCopied) {
    struct Case {
        const char* what;
        int line; // of .003
        const char* value;
        const char* why;
    };
    const Case cases[] = {
        {"a size the editor refuses", 4, "0,5", "Du måste ange en giltig maxstorlek för filer!"},
        {"a types line with a blank", 0, "*.txt; *.md", "De angivna filtyperna för det här jobbet verkar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(src_).removeRecursively();
        QDir(dst_).removeRecursively();
        testutil::makeDir(dst_);
        testutil::writeFile(src_ + "/a.txt", "a", old_);
        testutil::writeFile(src_ + "/Ny/b.txt", "b", old_);
        testutil::JobSpec j = job("Jobb");
        j.folders = {src_}; // Ny is new since the job was saved
        j.options[0] = "JA";
        j.filters[c.line] = c.value;
        testutil::writeJob(path("Listor"), j);
        const QByteArray folders = testutil::readBytes(path("Listor/Jobb.000"));

        dialogs().expectWindow("frmerror"); // the editor's refusal, shown to whoever runs by hand
        frmutförbackup* w = run("Jobb", false);
        EXPECT_TRUE(w->runHadErrors());
        EXPECT_EQ(w->lblantalfel->text().toInt(), 1) << logText().toStdString();
        const qsizetype at =
            log().indexOf("FEL: Jobbets uppdaterade mappstruktur kunde inte sparas och gäller bara den här "
                          "körningen. (Jobb: Jobb)");
        ASSERT_GE(at, 0) << logText().toStdString();
        EXPECT_TRUE(log().value(at + 1).startsWith(QString("Orsak: ") + c.why))
            << log().value(at + 1).toStdString();
        EXPECT_EQ(log().last(), "  Backup slutfördes med fel!");
        EXPECT_EQ(testutil::treeFiles(target("")), QStringList({"Ny/b.txt", "a.txt"}));
        EXPECT_EQ(testutil::readBytes(path("Listor/Jobb.000")), folders);
        EXPECT_EQ(prog().job().listmappar, QStringList({src_})); // what the job's files hold
    }
}

} // namespace

// A backup a thousand folders deep, mirrored under a low limit of open files: what the source
// still has is kept, and what it no longer has is deleted to the bottom.
TEST_F(JobFilesFlow, ADeepBackupIsMirroredUnderALowLimitOfOpenFiles) {
    QStringList folders{src_};
    QString folder = src_;
    for (int level = 0; level < 1000; ++level) {
        folder += "/d";
        folders << folder;
    }
    ASSERT_TRUE(QDir().mkpath(folder));
    testutil::writeFile(src_ + "/a.txt", "a", old_);
    testutil::writeFile(folder + "/botten.txt", "b", old_);
    testutil::JobSpec j = job("Jobb");
    j.folders = folders;
    j.options[0] = "JA"; // the structure refresh drops what the source no longer has
    testutil::writeJob(path("Listor"), j);

    // Only the runs go under the limit: the test's own look at the tree holds a handle per level.
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    auto runLow = [&] {
        rlimit low = before;
        low.rlim_cur = 256;
        EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
        frmutförbackup* w = run("Jobb", true);
        ::setrlimit(RLIMIT_NOFILE, &before);
        return w;
    };

    frmutförbackup* w = runLow();
    EXPECT_FALSE(w->runHadErrors()) << logText().left(3000).toStdString();
    EXPECT_EQ(testutil::treeFiles(target("")).size(), 2);

    // The source's deep folders are gone: their copies go to the bottom.
    QDir(src_ + "/d").removeRecursively();
    w = runLow();
    EXPECT_EQ(testutil::treeFiles(target("")), QStringList({"a.txt"})) << logText().left(3000).toStdString();
    EXPECT_FALSE(QDir(target("d")).exists());
}
