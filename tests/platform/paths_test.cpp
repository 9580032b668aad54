/*
 * Checks the path helpers from platform/paths: separator handling, joining, mapping a source
 * folder to its place below a backup folder and back, comparing by whole pieces, and finding a
 * disk's mount root. VolumeTest registers a temporary mnt folder as a mount parent, so an empty
 * folder there counts as an unplugged disk and makePath refuses to create anything below it.
 * CaseFoldingTest checks foldsCase against real FAT, exFAT and plain folders, plus a read-only
 * view.
 */
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "support/fixture.h"
#include "support/fuse_disk.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>

using namespace platform;

TEST(Paths, SeparatorRulesNeverTurnTheRootIntoNothing) {
    EXPECT_EQ(withoutTrailingSeparator("/mnt/usb/Backup/"), "/mnt/usb/Backup");
    EXPECT_EQ(withoutTrailingSeparator("/mnt/usb/Backup"), "/mnt/usb/Backup");
    // Removing the only slash of "/" would leave an empty path, so the root is kept whole; an
    // empty path stays empty.
    EXPECT_EQ(withoutTrailingSeparator("/"), "/");
    EXPECT_EQ(withoutTrailingSeparator(""), "");
    EXPECT_EQ(withTrailingSeparator("/a"), "/a/");
    EXPECT_EQ(withTrailingSeparator("/"), "/");
    EXPECT_EQ(lastPiece("/home/anna/Bilder"), "Bilder");
    EXPECT_EQ(lastPiece("fil.txt"), "fil.txt");
    EXPECT_EQ(parentPath("/home/anna"), "/home");
    EXPECT_EQ(parentPath("/home"), "/");
    EXPECT_EQ(parentPath("fil.txt"), "");
    EXPECT_EQ(joinPath("/", "etc"), "/etc");
    // A separator at the end of the base and one at the start of the name collapse into one, so
    // "/a/" and "/b" give "/a/b".
    EXPECT_EQ(joinPath("/a/", "/b"), "/a/b");
    EXPECT_EQ(joinPath("", "b"), "b");
}

TEST(Paths, RelativeTargetAndItsInverse) {
    // The source's whole absolute path is placed below the backup folder, and the result always
    // ends in a separator. For example, "/mnt/usb/Backup" plus "/home/anna/Bilder" gives
    // "/mnt/usb/Backup/home/anna/Bilder/".
    EXPECT_EQ(relativeTarget("/mnt/usb/Backup", "/home/anna/Bilder"), "/mnt/usb/Backup/home/anna/Bilder/");
    EXPECT_EQ(relativeTarget("/mnt/usb/Backup/", "/home/anna/Bilder/"), "/mnt/usb/Backup/home/anna/Bilder/");
    EXPECT_EQ(relativeTarget("/", "/home/anna"), "/home/anna/");
    // A source of "/" maps to the backup folder itself.
    EXPECT_EQ(relativeTarget("/b", "/"), "/b/");
    EXPECT_EQ(relativeTarget("/b", "/data/a:b"), "/b/data/a:b/") << "colons are name characters";

    // The inverse returns the source with a trailing separator, so each of these round-trips
    // exactly, including "/".
    for (const QString& src : {QString("/home/anna/Bilder/"), QString("/data/a:b/"), QString("/")})
        EXPECT_EQ(sourceFromRelativeTarget("/mnt/usb/Backup", relativeTarget("/mnt/usb/Backup", src)), src);
    EXPECT_EQ(sourceFromRelativeTarget("/mnt/usb/Backup", "/mnt/usb/Backup/home/anna"), "/home/anna/");
    // An empty result means the target lies outside the backup folder; a name that merely begins
    // with "Backup" does not count.
    EXPECT_EQ(sourceFromRelativeTarget("/mnt/usb/Backup", "/mnt/usb/Backup2/home"), "")
        << "a neighbour folder is not below the backup folder";
    EXPECT_EQ(sourceFromRelativeTarget("/mnt/usb/Backup", "/mnt/other"), "");
}

TEST(Paths, SameOrBelowComparesWholePieces) {
    EXPECT_TRUE(isSameOrBelow("/home/anna", "/home/anna"));
    EXPECT_TRUE(isSameOrBelow("/home/anna/", "/home/anna"));
    EXPECT_TRUE(isSameOrBelow("/home/anna/x", "/home/anna/"));
    // "/home/annalena" shares its text prefix with "/home/anna" but not its last piece, so it is
    // not below it.
    EXPECT_FALSE(isSameOrBelow("/home/annalena", "/home/anna"));
    EXPECT_FALSE(isSameOrBelow("/home", "/home/anna"));
    EXPECT_TRUE(isSameOrBelow("/anything", "/"));
    EXPECT_FALSE(isSameOrBelow("/home/Anna", "/home/anna")) << "names are case-sensitive";
}

TEST(Paths, VolumesOfTheUsualMountFolders) {
    // Under /media/<user> and /run/media/<user> the root is the next piece. Under /mnt it is the
    // piece just below. Any other path, and the user folder itself, belong to "/".
    EXPECT_EQ(volumeRoot("/media/anna/USB/Backup/x"), "/media/anna/USB");
    EXPECT_EQ(volumeRoot("/run/media/anna/USB/Backup"), "/run/media/anna/USB");
    EXPECT_EQ(volumeRoot("/mnt/disk"), "/mnt/disk");
    EXPECT_EQ(volumeRoot("/mnt/disk/a/b"), "/mnt/disk");
    EXPECT_EQ(volumeRoot("/media/anna"), "/");
    EXPECT_EQ(volumeRoot("/home/anna"), "/");
    // A path on "/" counts as present even if it does not exist.
    EXPECT_TRUE(volumePresent("/home/anna/whatever"));
    EXPECT_TRUE(isNetworkPath("//server/share"));
    EXPECT_FALSE(isNetworkPath("/tmp"));
    EXPECT_FALSE(isNetworkPath("/tmp/does/not/exist"));
}

class VolumeTest : public ::testing::Test {
  protected:
    // The temporary mnt folder is treated like /mnt. TearDown removes it and any injected faults
    // so later tests see the usual rules.
    void SetUp() override { addVolumeParent(dir_.path() + "/mnt"); }
    void TearDown() override {
        clearVolumeParents();
        clearFaults();
    }
    QString p(const QString& n) const { return dir_.path() + '/' + n; }
    QTemporaryDir dir_;
};

TEST_F(VolumeTest, AnEmptyMountFolderIsAnUnpluggedDiskAndNothingIsCreatedBelowIt) {
    testutil::makeDir(p("mnt/usb"));
    EXPECT_EQ(volumeRoot(p("mnt/usb/Backup/a")), p("mnt/usb"));
    EXPECT_FALSE(volumePresent(p("mnt/usb/Backup")));
    try {
        // Creating Backup here would write onto the disk that holds the mount folder. makePath
        // must instead throw error 76 with the description checked below.
        makePath(p("mnt/usb/Backup/home/anna"));
        FAIL() << "created below a missing volume";
    } catch (const RunError& e) {
        EXPECT_EQ(e.number, 76);
        EXPECT_EQ(e.description, "Sökvägen hittades inte");
    }
    EXPECT_FALSE(QFileInfo::exists(p("mnt/usb/Backup")));
    // A mount folder that does not exist also throws, and is not created either.
    EXPECT_THROW(makePath(p("mnt/saknas/Backup")), RunError);
    EXPECT_FALSE(QFileInfo::exists(p("mnt/saknas")));

    // Any entry in the mount folder makes it count as a mounted disk. makePath then creates every
    // missing level, accepts a trailing separator, and treats an existing path as success.
    testutil::writeFile(p("mnt/usb/.volym"), "");
    EXPECT_TRUE(volumePresent(p("mnt/usb/Backup")));
    makePath(p("mnt/usb/Backup/home/anna/"));
    EXPECT_TRUE(folderExists(p("mnt/usb/Backup/home/anna")));
    makePath(p("mnt/usb/Backup/home/anna")); // already there: no error
}

TEST_F(VolumeTest, MakePathReportsWhatStopsIt) {
    testutil::writeFile(p("fil"), "x");
    EXPECT_THROW(makePath(p("fil/under")), RunError);
    // Access to `skyddad` now fails with EACCES; makePath reports 70 and leaves no partial folder
    // behind.
    injectFault(p("skyddad"), EACCES);
    try {
        makePath(p("skyddad/a/b"));
        FAIL();
    } catch (const RunError& e) {
        EXPECT_EQ(e.number, 70);
    }
    EXPECT_FALSE(QFileInfo::exists(p("skyddad")));
    // An empty path is an error, not a no-op.
    EXPECT_THROW(makePath(""), RunError);
    EXPECT_FALSE(volumeFolderPresent(p("mnt/ingen")));
    EXPECT_TRUE(volumeFolderPresent("/"));
}

// Whether a disk ignores letter case is told by what it does, on real disks: the FUSE exFAT and
// FAT drivers give each spelling an entry number of its own. A folder that cannot be written into
// (a read-only view) is told by its listing; no probe file is left anywhere.
class CaseFoldingTest : public ProgramTest {};

TEST_F(CaseFoldingTest, ADiskIsKnownToFoldLetterCaseByWhatItDoes) {
    TAMREL_FUSE_DISK(exfat, ExFat, work(""), work("exfat"));
    TAMREL_FUSE_DISK(fat, Fat, work(""), work("fat"));
    for (const char* f : {"plain", "exfat", "fat"})
        testutil::writeFile(work(f) + "/Rapport.txt", "r");
    // A bind mount then a read-only remount gives a read-only view of the exFAT disk. Linux
    // applies MS_RDONLY to a bind mount only on remount.
    testutil::makeDir(work("exfat-ro"));
    ASSERT_EQ(::mount(QFile::encodeName(work("exfat")).constData(),
                      QFile::encodeName(work("exfat-ro")).constData(), nullptr, MS_BIND, nullptr),
              0);
    ASSERT_EQ(::mount(nullptr, QFile::encodeName(work("exfat-ro")).constData(), nullptr,
                      MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr),
              0);
    const struct {
        const char* folder;
        bool folds;
    } cases[] = {{"plain", false}, {"exfat", true}, {"fat", true}, {"exfat-ro", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        forgetCaseFolding(); // the read-only view is the same disk
        EXPECT_EQ(foldsCase(work(c.folder)), c.folds);
        // The listing must still show only Rapport.txt, so the case check leaves no probe file in
        // any of the four folders.
        EXPECT_EQ(QDir(work(c.folder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList({"Rapport.txt"}));
    }
    ::umount2(QFile::encodeName(work("exfat-ro")).constData(), MNT_DETACH);
}
