// The program's logs are written only to regular files: a FIFO (or anything else) in a log's place
// is named and passed over, never waited on. A FIFO nobody reads held a command-line run for ever.
#include "support/e2e.h"
#include "support/fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>

TEST(LogFiles, ALogThatIsNoRegularFileIsNamedAndPassedOverNeverWaitedOn) {
    const struct {
        const char* log;
        bool namedOnStandardError; // the program log cannot name itself
    } cases[] = {
        {"programlogg.txt", true},
        {"log_filversion.txt", false},
        {"log.txt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log);
        QTemporaryDir dir;
        QTemporaryDir work;
        const QString source = work.path() + "/källa", backup = work.path() + "/backup";
        testutil::writeFile(source + "/a.txt", "första", QDateTime::currentDateTime().addDays(-2));
        testutil::JobSpec j;
        j.name = "Jobb";
        j.folders = {source};
        j.mainFolders = {source};
        j.backupFolder = backup;
        j.versioning = {"JA", "", "", "10", work.path() + "/versioner"};
        testutil::writeJob(dir.path() + "/Listor", j);
        testutil::makeDir(backup);
        ASSERT_EQ(testutil::runProgram(dir.path(), {"Jobb"}, 60000).exitCode, 0);

        // A changed file makes a version, and one the disk refuses an error line.
        testutil::writeFile(source + "/a.txt", "andra", QDateTime::currentDateTime().addDays(-1));
        const QString fifo = dir.path() + '/' + c.log;
        QFile::remove(fifo);
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
        const auto r = testutil::runProgram(dir.path(), {"Jobb"}, 60000);
        ASSERT_NE(r.exitCode, -1) << "the run waited on the FIFO";
        EXPECT_EQ(testutil::readBytes(backup + source + "/a.txt"), "andra");
        EXPECT_FALSE(QFileInfo(fifo).isFile()); // never replaced by a file of the program's
        if (c.namedOnStandardError) {
            EXPECT_TRUE(r.errors.contains("programloggen är ingen vanlig fil och skrevs inte: " + fifo))
                << r.errors.toStdString();
        } else {
            const QString programLog =
                QString::fromUtf8(testutil::readBytes(dir.path() + "/programlogg.txt"));
            EXPECT_TRUE(programLog.contains(fifo)) << programLog.toStdString();
        }
    }
}
