// The built program with its job files on a disk that is full: the run that cannot save them says
// so, and the job runs again once there is room. One such run left the last-run file empty and
// said "utan fel", and every later run refused the job.
#include "support/e2e.h"
#include "support/fixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>

TEST(FullDisk, AJobWhoseFilesCannotBeSavedIsAnErrorAndRunsAgainLater) {
    QTemporaryDir dir;
    QTemporaryDir work;
    const QString group = dir.path() + "/Listor";
    testutil::makeDir(group);
    const QByteArray at = QFile::encodeName(group);
    if (::mount("none", at.constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    struct Unmount {
        QByteArray at;
        ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
    } unmount{at};

    const QString source = work.path() + "/källa";
    const QString backup = work.path() + "/backup";
    testutil::writeFile(source + "/a.txt", "innehåll");
    testutil::makeDir(backup);
    testutil::writeJob(group, testutil::jobOver("Jobb", source, backup));
    const QString fill = group + "/.fyllning";
    {
        QFile f(fill);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray block(1024, 'x');
        while (f.write(block) == block.size() && f.flush()) {
        }
    }

    auto r = testutil::runProgram(dir.path(), {"Jobb"});
    EXPECT_EQ(r.exitCode, 1) << r.output.toStdString();
    QString log = QString::fromUtf8(testutil::readBytes(dir.path() + "/log.txt"));
    EXPECT_TRUE(log.contains("FEL: Felkod 61 Disken är full")) << log.toStdString();
    EXPECT_FALSE(log.contains("utan fel"));
    EXPECT_FALSE(QFile::exists(group + "/Jobb.007"));

    ASSERT_TRUE(QFile::remove(fill));
    testutil::writeFile(source + "/b.txt", "mer");
    r = testutil::runProgram(dir.path(), {"Jobb"});
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    log = QString::fromUtf8(testutil::readBytes(dir.path() + "/log.txt"));
    EXPECT_TRUE(log.contains("utan fel")) << log.toStdString();
    EXPECT_EQ(testutil::readLines(group + "/Jobb.007").size(), 2);
    EXPECT_EQ(testutil::treeFiles(backup).size(), 2);
}
