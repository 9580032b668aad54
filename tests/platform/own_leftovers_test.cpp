// What the program makes for itself and a kill leaves behind (the probe of a disk's letter case,
// the temporary of a record written whole) is removed by the next time it is made there, without a
// word; what only looks alike, or another process's still at work, is left alone.
#include "platform/copy.h"
#include "platform/dir_entries.h"
#include "platform/paths.h"
#include "platform/small_files.h"
#include "support/fixture.h"
#include "support/fuse_disk.h"

#include <QDir>
#include <fcntl.h>

using namespace platform;

namespace {

class OwnLeftovers : public ProgramTest {
  protected:
    // A file of `bytes` in `folder`, its time `age` seconds ago.
    void leave(const QString& folder, const QString& name, qint64 age, const QByteArray& bytes = {}) {
        testutil::writeFile(folder + '/' + name, bytes, QDateTime::currentDateTimeUtc().addSecs(-age));
    }
    static QStringList names(const QString& folder) {
        QStringList n = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        n.sort();
        return n;
    }
};

TEST_F(OwnLeftovers, ARecordWrittenWholeRemovesTheTemporariesAKillLeftOfIt) {
    const QString folder = work("Versioner");
    testutil::makeDir(folder);
    const QString record = ".tamrel-backup-versioner";
    const QString killed = temporaryName(record), other = temporaryName("annan.txt");
    QString lookAlike = temporaryName(record);
    lookAlike[lookAlike.size() - 1] = lookAlike.back() == 'a' ? 'b' : 'a'; // its check fails
    leave(folder, killed, 3600, "halv");
    leave(folder, other, 3600);     // of another file: the copy's own cleanup takes it
    leave(folder, lookAlike, 3600); // the user's
    testutil::makeDir(folder + '/' + temporaryName(record)); // a folder is nobody's temporary
    const QStringList before = names(folder);

    const Fd fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_GE(fd.fd, 0);
    writeSmallFileIn(fd.fd, record.toUtf8(), "id\r\n");
    QStringList expected = before;
    expected.removeOne(killed);
    expected << record;
    expected.sort();
    EXPECT_EQ(names(folder), expected);
    EXPECT_EQ(testutil::readBytes(folder + '/' + record), "id\r\n");
}

// The probe of a disk's letter case, on a FAT stick and on a disk that tells case apart: one a kill
// left (of this version's name, or the earlier version's empty ".tamrel-Fall-<process>-<n>") goes
// at the next probe there, one made just now stays (another process's at work); the probe itself
// leaves nothing.
TEST_F(OwnLeftovers, TheNextProbeOfADisksLetterCaseRemovesTheOneAKillLeft) {
    TAMREL_FUSE_DISK(fat, Fat, work(""), work("fat"));
    for (const char* where : {"plain", "fat"}) {
        SCOPED_TRACE(where);
        const QString folder = work(where) + "/Backup";
        testutil::makeDir(folder);
        const QString killed = temporaryName(QString(), "Fall");
        leave(folder, killed, 3600);
        leave(folder, ".tamrel-Fall-4242-0", 3600);
        leave(folder, ".tamrel-Fall-4242-1", 3600, "användarens"); // not empty: no probe
        leave(folder, ".tamrel-Fall-4242-x", 3600);                // not the probe's form
        leave(folder, temporaryName(QString(), "Fall"), 0);        // another process's, at work now
        leave(folder, "rapport.txt", 3600, "r");
        forgetCaseFolding();
        EXPECT_EQ(foldsCase(folder), QLatin1String(where) == "fat");
        const QStringList left = names(folder);
        EXPECT_EQ(left.size(), 4) << left.join(' ').toStdString();
        EXPECT_TRUE(left.contains(".tamrel-Fall-4242-1") && left.contains(".tamrel-Fall-4242-x") &&
                    left.contains("rapport.txt") && !left.contains(killed) &&
                    !left.contains(".tamrel-Fall-4242-0"))
            << left.join(' ').toStdString();
    }
}

} // namespace
