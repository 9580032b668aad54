// What names a disk: its UUID, its block device, or what was mounted; never a device number alone.
#include "platform/disk_identity.h"
#include "support/small_disk.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A file system in memory is no disk to remember: the next one reuses its number. A remembered
// identity of the older kind without a block device is the same disk when what was mounted is.
TEST(DiskIdentity, OlderIdentitiesAndFileSystemsInMemory) {
    struct Case {
        const char* name;
        QString remembered, now;
        bool remembers, same;
    };
    const Case cases[] = {
        {"a UUID", "uuid 12-AB /", "uuid 12-AB /", true, true},
        {"another UUID", "uuid 12-AB /", "uuid 34-CD /", true, false},
        {"a block device", "enhet 7:0 /dev/loop0 ext2 /", "enhet 7:0 /dev/loop0 ext2 /", true, true},
        {"an older vault, now by its source", "enhet 0:52 /home/a/.valv fuse.gocryptfs /",
         "källa /home/a/.valv fuse.gocryptfs /", true, true},
        {"an older vault, another one now", "enhet 0:52 /home/a/.valv fuse.gocryptfs /",
         "källa /home/a/.annat fuse.gocryptfs /", true, false},
        {"an older share", "enhet nät //nas/foto cifs /", "källa //nas/foto cifs /", true, true},
        {"an older block device is no source", "enhet 7:0 /dev/loop0 ext2 /", "källa /dev/loop0 ext2 /", true,
         false},
        {"an older tmpfs", "enhet 0:44 none tmpfs /", "minne", false, false},
        {"a tmpfs now", "minne", "minne", false, true},
        {"nothing", "", "", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::rememberedDisk(c.remembered), c.remembers);
        EXPECT_EQ(platform::sameDisk(c.remembered, c.now), c.same);
    }
}

TEST(DiskIdentity, ATmpfsIsNamedAsMemoryNotByItsNumber) {
    QTemporaryDir dir;
    const QString at = dir.path() + "/ram";
    QDir().mkpath(at);
    testutil::SmallDisk disk(at);
    if (!disk.mounted())
        GTEST_SKIP() << "a tmpfs cannot be mounted here";
    const QString id = platform::diskIdentities({at}).value(at);
    EXPECT_EQ(id, "minne");
    EXPECT_FALSE(platform::rememberedDisk(id));
    // The folder it lies in is on a disk of its own kind, never named by a number alone.
    const QString outside = platform::diskIdentities({dir.path()}).value(dir.path());
    EXPECT_FALSE(outside.startsWith("enhet 0:")) << outside.toStdString();
}

} // namespace
