#include "platform/disk_identity.h"
#include "support/fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/mount.h>

using namespace platform;

// Two disks are told apart at one place, one disk is known again wherever it is mounted, and a
// folder on it, a link to it and a folder not there are answered as such.
TEST(DiskIdentity, TellsDisksApartAndKnowsOneDiskAgainWhereverItIsMounted) {
    QTemporaryDir dir;
    const QString a = dir.path() + "/a", b = dir.path() + "/b", at = dir.path() + "/disk";
    for (const QString& f : {a, b, at})
        testutil::makeDir(f);
    auto mount = [](const QString& label, const QString& where) {
        return ::mount(label.toUtf8().constData(), QFile::encodeName(where).constData(), "tmpfs", 0,
                       nullptr) == 0;
    };
    if (!mount("stickA", a))
        GTEST_SKIP() << "tmpfs cannot be mounted here";
    ASSERT_TRUE(mount("stickB", b));
    testutil::makeDir(a + "/Foton");
    QFile::link(a, dir.path() + "/länk");
    const QMap<QString, QString> first =
        diskIdentities({a, b, a + "/Foton", dir.path() + "/länk", dir.path() + "/borta", dir.path()});
    EXPECT_TRUE(first.value(a).startsWith("enhet ")) << first.value(a).toStdString();
    EXPECT_TRUE(first.value(a).contains(" stickA tmpfs /"));
    EXPECT_NE(first.value(a), first.value(b));
    EXPECT_EQ(first.value(a + "/Foton"), first.value(a));
    EXPECT_EQ(first.value(dir.path() + "/länk"), first.value(a));
    EXPECT_EQ(first.value(dir.path() + "/borta"), QString());
    EXPECT_NE(first.value(dir.path()), first.value(a));
    EXPECT_EQ(foldersOnAnotherDisk({a, a + "/Foton", dir.path() + "/länk", dir.path()}),
              QStringList({a, dir.path() + "/länk"}));

    // Disk A moved to another place keeps its identity; B at A's old place is still B.
    ASSERT_EQ(::mount(QFile::encodeName(a).constData(), QFile::encodeName(at).constData(), nullptr, MS_MOVE,
                      nullptr),
              0);
    ASSERT_EQ(::mount(QFile::encodeName(b).constData(), QFile::encodeName(a).constData(), nullptr, MS_MOVE,
                      nullptr),
              0);
    EXPECT_EQ(diskIdentities({at}).value(at), first.value(a));
    EXPECT_EQ(diskIdentities({a}).value(a), first.value(b));
    ::umount2(QFile::encodeName(at).constData(), MNT_DETACH);
    ::umount2(QFile::encodeName(a).constData(), MNT_DETACH);
}
