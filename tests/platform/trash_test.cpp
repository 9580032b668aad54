#include "platform/files.h"
#include "support/fixture.h"
#include "support/mounted.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

// A user whose data folder does not exist yet (a fresh account) still gets a real trash, and
// nothing lands in the program's current folder.
TEST(Trash, AMissingDataFolderIsMadeInsteadOfTrashingIntoTheCurrentFolder) {
    QTemporaryDir home, cwd;
    const QByteArray oldHome = qgetenv("HOME");
    const QString oldCwd = QDir::currentPath();
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + "/.local/share"));
    QDir::setCurrent(cwd.path());
    testutil::writeFile(home.path() + "/backup/gammal.txt", "x");
    testutil::writeFile(home.path() + "/backup/mapp/b.txt", "y");

    platform::moveToTrash(home.path() + "/backup/gammal.txt");
    platform::moveToTrash(home.path() + "/backup/mapp/");

    QDir::setCurrent(oldCwd);
    testutil::useTestDataHome();
    qputenv("HOME", oldHome);
    const QString trash = home.path() + "/.local/share/Trash";
    EXPECT_EQ(testutil::readBytes(trash + "/files/gammal.txt"), QByteArray("x"));
    EXPECT_EQ(testutil::readBytes(trash + "/files/mapp/b.txt"), QByteArray("y"));
    EXPECT_TRUE(QFileInfo::exists(trash + "/info/gammal.txt.trashinfo"));
    EXPECT_TRUE(QDir(cwd.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

// Where the home trash cannot be made, Qt moves the item into "files/" of the current folder:
// that is no trash, so the move is taken back and refused. A name the trash cannot record is
// refused at once, never looked for a free record name for ever.
TEST(Trash, AMoveOutsideTheTrashAndANameTooLongAreRefusedAndTheFileStays) {
    QTemporaryDir home, cwd;
    const QString oldCwd = QDir::currentPath();
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + "/.local/share"));
    QDir::setCurrent(cwd.path());
    const QString file = home.path() + "/backup/gammal.txt";
    testutil::writeFile(file, "x");
    platform::setTrashMoveHook([&](const QString& path, QString* inTrash) {
        QDir().mkpath(cwd.path() + "/files");
        QDir().mkpath(cwd.path() + "/info");
        testutil::writeFile(cwd.path() + "/info/gammal.txt.trashinfo", "[Trash Info]\n");
        *inTrash = cwd.path() + "/files/gammal.txt";
        return QFile::rename(path, *inTrash);
    });
    EXPECT_THROW(platform::moveToTrash(file), platform::RunError);
    platform::setTrashMoveHook({});

    const QString longName = home.path() + "/backup/" + QString(250, QLatin1Char('l'));
    testutil::writeFile(longName, "y");
    EXPECT_THROW(platform::moveToTrash(longName), platform::RunError);

    QDir::setCurrent(oldCwd);
    testutil::useTestDataHome();
    EXPECT_EQ(testutil::readBytes(file), QByteArray("x"));
    EXPECT_EQ(testutil::readBytes(longName), QByteArray("y"));
    EXPECT_TRUE(QDir(cwd.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

namespace {
int errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const platform::RunError& e) {
        return e.number;
    }
    return 0;
}

bool writeRaw(const QByteArray& path, const QByteArray& content) {
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    ::close(fd);
    return ok;
}

// The names in a folder as their bytes, sorted.
QList<QByteArray> rawNames(const QString& folder) {
    QList<QByteArray> out;
    DIR* d = ::opendir(QFile::encodeName(folder).constData());
    if (!d)
        return out;
    while (dirent* e = ::readdir(d))
        if (qstrcmp(e->d_name, ".") != 0 && qstrcmp(e->d_name, "..") != 0)
            out << QByteArray(e->d_name);
    ::closedir(d);
    std::sort(out.begin(), out.end());
    return out;
}
} // namespace

// Through the handle of the folder it lies in, what is there goes to the trash: a name that is not
// text too, and the same name twice side by side; the item the folder holds, even when the
// folder's path leads elsewhere by now; what is not the file decided on is put back.
TEST(Trash, AMoveThroughAFolderHandleTakesWhatThatFolderHolds) {
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + "/data"));
    const QString trash = home.path() + "/data/Trash";
    const QString backup = home.path() + "/backup";
    testutil::writeFile(backup + "/mapp/a.txt", "kopia");
    testutil::writeFile(home.path() + "/annan/a.txt", "användarens");
    const QByteArray odd("fil\xff.txt");
    const QByteArray oddPath = QFile::encodeName(backup + "/mapp/") + odd;
    ASSERT_TRUE(writeRaw(oddPath, "udda"));
    const int folder = ::open(QFile::encodeName(backup + "/mapp").constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);

    platform::moveToTrashAt(folder, odd, backup + "/mapp/fil?.txt");
    EXPECT_EQ(rawNames(trash + "/files"), QList<QByteArray>({odd}));
    QFile info;
    const QByteArray recordPath = QFile::encodeName(trash + "/info/") + odd + ".trashinfo";
    const int recordFd = ::open(recordPath.constData(), O_RDONLY);
    ASSERT_TRUE(info.open(recordFd, QIODevice::ReadOnly, QFile::AutoCloseHandle));
    const QByteArray record = info.readAll();
    // The names that are not text go here: the temporary folder's removal cannot name them.
    ::unlink(recordPath.constData());
    ::unlink((QFile::encodeName(trash + "/files/") + odd).constData());
    EXPECT_TRUE(record.contains("Path=" + QFile::encodeName(backup) + "/mapp/fil%FF.txt\n")) << record.data();

    // The backup's folder moved away and a link to the user's folder put in its place.
    ASSERT_TRUE(QFile::rename(backup + "/mapp", backup + "/flyttad"));
    ASSERT_TRUE(QFile::link(home.path() + "/annan", backup + "/mapp"));
    const platform::FileInfo other = platform::fileInfo(home.path() + "/annan/a.txt");
    EXPECT_EQ(errorOf([&] { platform::moveToTrashAt(folder, "a.txt", backup + "/mapp/a.txt", &other); }),
              platform::kTargetChanged);
    EXPECT_EQ(testutil::readBytes(backup + "/flyttad/a.txt"), "kopia") << "put back";
    EXPECT_TRUE(rawNames(trash + "/info").isEmpty()) << "its record taken back too";
    platform::moveToTrashAt(folder, "a.txt", backup + "/mapp/a.txt");
    testutil::writeFile(backup + "/flyttad/a.txt", "nästa");
    platform::moveToTrashAt(folder, "a.txt", backup + "/mapp/a.txt");
    ::close(folder);
    testutil::useTestDataHome();

    EXPECT_EQ(testutil::readBytes(home.path() + "/annan/a.txt"), "användarens");
    EXPECT_EQ(testutil::readBytes(trash + "/files/a.txt"), "kopia");
    EXPECT_EQ(testutil::readBytes(trash + "/files/a.txt-0001"), "nästa");
    EXPECT_TRUE(QFileInfo::exists(trash + "/info/a.txt-0001.trashinfo"));
    EXPECT_EQ(rawNames(backup + "/flyttad"), QList<QByteArray>());
}

// On a disk of its own the item goes to the trash at the top of that disk, its record naming it
// from there: "UID" in ".Trash" where that is a sticky folder, else ".Trash-UID"; never the home
// trash, which would take a copy.
TEST(Trash, AnItemOnAnotherDiskGoesToTheTrashAtTheTopOfThatDisk) {
    QTemporaryDir home;
    const QString disk = home.path() + "/disk";
    testutil::makeDir(disk);
    const testutil::Mounted mounted(disk);
    if (!mounted.real())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + "/data"));
    const QString uid = QString::number(::getuid());
    testutil::writeFile(disk + "/backup/a.txt", "a");
    testutil::writeFile(disk + "/backup/b.txt", "b");
    testutil::writeFile(disk + "/backup/c.txt", "c");

    platform::moveToTrash(disk + "/backup/a.txt");
    ASSERT_TRUE(QFile::link(home.path(), disk + "/.Trash"));
    platform::moveToTrash(disk + "/backup/b.txt");
    QFile::remove(disk + "/.Trash");
    testutil::makeDir(disk + "/.Trash");
    ::chmod(QFile::encodeName(disk + "/.Trash").constData(), 01777);
    platform::moveToTrash(disk + "/backup/c.txt");
    testutil::useTestDataHome();

    EXPECT_EQ(testutil::treeFiles(disk + "/.Trash-" + uid + "/files"), QStringList({"a.txt", "b.txt"}));
    EXPECT_TRUE(testutil::readBytes(disk + "/.Trash-" + uid + "/info/a.txt.trashinfo")
                    .contains("\nPath=backup/a.txt\n"));
    EXPECT_EQ(testutil::treeFiles(disk + "/.Trash/" + uid + "/files"), QStringList({"c.txt"}));
    EXPECT_FALSE(QFileInfo::exists(home.path() + "/data/Trash/files"));
}
