/*
 * Tests the platform file layer on real files under a temporary folder: listing, counting and
 * looking up names, kept folder readings, pattern matching, copying with its time, deleting, the
 * trash and renaming. Failures arrive as RunError, and errorOf turns a call into its error number,
 * or -1 when nothing is thrown. Faults are injected by path, some with a suffix such as #write,
 * #create, #link or #time, and FilesTest's TearDown clears them together with the swap hook and
 * the case-folding setting. Many copy tests list the whole target folder afterwards to prove no
 * temporary name was left.
 */
#include "platform/dir_entries.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/held_folder.h"
#include "platform/paths.h"
#include "support/fixture.h"
#include "support/fuse_disk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

// Keeps the order the listing returned, so comparing with a QStringList checks the sort as well as
// the names.
QStringList names(const std::vector<FileEntry>& v) {
    QStringList out;
    for (const FileEntry& e : v)
        out << e.name;
    return out;
}

// Returns the number of the RunError that f throws, or -1 when f returns normally; any other
// exception is not caught here.
int errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const RunError& e) {
        return e.number;
    }
    return -1;
}

// Everything in a folder, hidden names included.
QStringList entries(const QString& folder) {
    // Sorted by QDir::Name, so the expected lists in the tests are written in that order.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// A file of `size` bytes holding eight at each of `dataAt`, and holes elsewhere.
bool writeSparse(const QString& path, const std::vector<qint64>& dataAt, qint64 size) {
    // Each eight-byte write lands at its offset and the ftruncate afterwards sets the length, so
    // every range not written stays a hole; with no offsets the whole file is one hole, e.g. 64
    // MiB with no data at all.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    for (const qint64 at : dataAt)
        ok = ok && ::pwrite(fd, "tamrel!!", 8, at) == 8;
    ok = ok && ::ftruncate(fd, size) == 0;
    ::close(fd);
    return ok;
}

class FilesTest : public ::testing::Test {
  protected:
    // The fault table, swap hook and case-folding setting are not fixture members, so they are
    // reset here, even when a test stopped at a failed ASSERT.
    void TearDown() override {
        clearFaults();
        setSwapHook({});
        standInCaseFolding({});
    }
    QString p(const QString& name) const { return dir_.path() + '/' + name; }
    QTemporaryDir dir_;
};

} // namespace

TEST_F(FilesTest, ListsRegularFilesAndFileLinksInSwedishOrderWithoutSpecialFiles) {
    for (const char* n : {"b.txt", "A.txt", "ä.txt", "Ö.txt", "z.txt", "å.txt", ".dold"})
        testutil::writeFile(p(n), "x");
    testutil::makeDir(p("mapp"));
    ASSERT_EQ(::symlink("b.txt", QFile::encodeName(p("länk.txt")).constData()), 0);
    ASSERT_EQ(::symlink("saknas", QFile::encodeName(p("trasig")).constData()), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(p("rör")).constData(), 0600), 0);

    // Expected order: the dot name first, case ignored (A before b), and å, ä, Ö after z as in the
    // Swedish alphabet. The folder, the dangling link "trasig" and the fifo "rör" are left out,
    // while the link to b.txt counts as a file.
    EXPECT_EQ(listFileNames(dir_.path()),
              QStringList({".dold", "A.txt", "b.txt", "länk.txt", "z.txt", "å.txt", "ä.txt", "Ö.txt"}));
    EXPECT_EQ(listFolders(dir_.path()), QStringList({"mapp"}));
    // The pattern matches regardless of case and leaves out ".dold", which has no .txt ending.
    EXPECT_EQ(names(listFiles(dir_.path(), "*.TXT")),
              QStringList({"A.txt", "b.txt", "länk.txt", "z.txt", "å.txt", "ä.txt", "Ö.txt"}));
}

TEST_F(FilesTest, ListingGivesSizeTimeAndFollowsFolderLinks) {
    const QDateTime t = QDateTime::fromSecsSinceEpoch(1600000000, Qt::UTC);
    testutil::writeFile(p("data/fil.bin"), QByteArray(1234, 'x'), t);
    testutil::makeDir(p("data/Under"));
    ASSERT_EQ(::symlink("data/Under", QFile::encodeName(p("data/annan")).constData()), 0);
    const auto files = listFiles(p("data"));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].size, 1234);
    EXPECT_EQ(files[0].mtime, 1600000000);
    EXPECT_FALSE(files[0].refused);
    // The link text "data/Under" is resolved relative to data, where no such path exists, so the
    // link dangles and is not listed.
    EXPECT_EQ(listFolders(p("data")), QStringList({"Under"})) << "dangling relative link: not a folder";
    ASSERT_EQ(::unlink(QFile::encodeName(p("data/annan")).constData()), 0);
    ASSERT_EQ(::symlink("Under", QFile::encodeName(p("data/annan")).constData()), 0);
    EXPECT_EQ(listFolders(p("data")), QStringList({"annan", "Under"}));
    // A folder reached through a link has the same folderId as its target, so a walk can notice it
    // has been there before.
    EXPECT_EQ(folderId(p("data/annan")), folderId(p("data/Under"))) << "a loop is recognisable";
    EXPECT_FALSE(folderId(p("data")) == folderId(p("data/Under")));

    // A missing folder and an unreadable one give different numbers, 76 and 70.
    EXPECT_EQ(errorOf([&] { listFiles(p("saknas")); }), 76);
    injectFault(p("data"), EACCES);
    EXPECT_EQ(errorOf([&] { listFolders(p("data")); }), 70);
}

TEST_F(FilesTest, NamesThatAreNotValidUtf8OrHoldControlCharactersAreMarkedRefused) {
    const QByteArray base = QFile::encodeName(dir_.path());
    // Raw bytes: \xff is not valid UTF-8 and \x01 is a control character; "bra?.txt" is a plain
    // name to compare against.
    for (const QByteArray& raw :
         {QByteArray("/bad\xff.txt"), QByteArray("/ctl\x01.txt"), QByteArray("/bra?.txt")}) {
        const int fd = ::open((base + raw).constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    const auto files = listFiles(dir_.path());
    ASSERT_EQ(files.size(), 3u);
    // Refused names are shown with ? in place of the bad byte and still sort among the others:
    // bad, bra, ctl.
    EXPECT_EQ(files[0].name, "bad?.txt");
    EXPECT_TRUE(files[0].refused);
    EXPECT_EQ(files[1].name, "bra?.txt");
    EXPECT_FALSE(files[1].refused) << "a question mark is a valid name character on Linux";
    EXPECT_EQ(files[2].name, "ctl?.txt");
    EXPECT_TRUE(files[2].refused);
    removeFolderRecursively(dir_.path());
    EXPECT_FALSE(QFileInfo::exists(dir_.path())) << "such names are still deleted";
}

TEST_F(FilesTest, CountingAgreesWithTheListingWithoutSpecialFilesOrFolders) {
    const QByteArray base = QFile::encodeName(dir_.path());
    for (const char* n : {"a.txt", "B.TXT", "c.doc", ".dold.txt"})
        testutil::writeFile(p(n), "x");
    testutil::makeDir(p("mapp.txt"));
    ASSERT_EQ(::symlink("a.txt", (base + "/länk.txt").constData()), 0);
    ASSERT_EQ(::symlink("mapp.txt", (base + "/mapplänk.txt").constData()), 0);
    ASSERT_EQ(::symlink("saknas", (base + "/trasig.txt").constData()), 0);
    ASSERT_EQ(::mkfifo((base + "/rör.txt").constData(), 0600), 0);
    const int fd = ::open((base + "/fel\xff.txt").constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);

    // countFiles must match listFiles for each pattern, including an empty pattern and one that
    // matches nothing.
    for (const char* pattern : {"*.*", "*.txt", "*.doc;b.*", "", "x*"})
        EXPECT_EQ(countFiles(dir_.path(), pattern), long(listFiles(dir_.path(), pattern).size())) << pattern;
    // The folder mapp.txt, the link to it, the dangling trasig.txt and the fifo rör.txt do not
    // count; the refused name fel?.txt does.
    EXPECT_EQ(countFiles(dir_.path(), "*.txt"), 5) << "a.txt, B.TXT, .dold.txt, länk.txt, fel?.txt";
    EXPECT_EQ(errorOf([&] { countFiles(p("saknas"), "*.*"); }), 76);
    injectFault(dir_.path(), EACCES);
    EXPECT_EQ(errorOf([&] { countFiles(dir_.path(), "*.*"); }), 70);
    // QTemporaryDir cannot remove a name that is not text.
    ::unlink((base + "/fel\xff.txt").constData());
}

TEST_F(FilesTest, LookupByNameSeesFilesAsTheyAreNow) {
    const QDateTime t = QDateTime::fromSecsSinceEpoch(1600000000, Qt::UTC);
    testutil::writeFile(p("mål/fil.bin"), QByteArray(10, 'x'), t);
    testutil::makeDir(p("mål/mapp"));
    ASSERT_EQ(::symlink("fil.bin", QFile::encodeName(p("mål/länk")).constData()), 0);
    const FolderLookup lookup(p("mål"));
    FileEntry e;
    ASSERT_TRUE(lookup.find("fil.bin", e));
    EXPECT_EQ(e.size, 10);
    EXPECT_EQ(e.mtime, 1600000000);
    EXPECT_TRUE(lookup.find("länk", e)) << "a link to a file counts as the file";
    EXPECT_FALSE(lookup.find("mapp", e));
    EXPECT_FALSE(lookup.find("saknas", e));
    EXPECT_FALSE(lookup.find("FIL.BIN", e)) << "names are exact";
    EXPECT_FALSE(lookup.find(QString(), e)) << "the folder itself is no file";

    // A file that changes after the folder was read is seen as it is now; one that goes is gone.
    testutil::writeFile(p("mål/fil.bin"), QByteArray(20, 'y'), t.addSecs(60));
    ASSERT_TRUE(lookup.find("fil.bin", e));
    EXPECT_EQ(e.size, 20);
    EXPECT_EQ(e.mtime, 1600000060);
    ASSERT_EQ(::unlink(QFile::encodeName(p("mål/länk")).constData()), 0);
    EXPECT_FALSE(lookup.find("länk", e));

    FileEntry none;
    // A missing or unreadable folder gives false instead of throwing, unlike listFiles.
    EXPECT_FALSE(FolderLookup(p("saknas")).find("fil.bin", none));
    injectFault(p("mål"), EACCES);
    EXPECT_FALSE(FolderLookup(p("mål")).find("fil.bin", none)) << "an unreadable folder holds nothing";
}

// Each case rebuilds mapp with gammal.txt, takes a reading of it, backdates that reading by age,
// optionally sets a local-disk time, then may replace the folder or add ny.txt before asking
// kept.fresh. From the rows: a reading a moment old stands; at two or nine seconds it is read
// again, unless a since two seconds ahead is set and nothing was added; a new folder at the path
// never stands. files shows which happened: the old listing when it stands, the folder as it is
// now otherwise.
TEST_F(FilesTest, AKeptReadingStandsForItsFolderOnlyWhileFreshAndOnlyForThatFolder) {
    using std::chrono::seconds;
    const struct {
        const char* what;
        seconds age;   // of the reading
        bool replaced; // another folder stands at the path since
        // Read on a local disk, whose change time tells: the clock at the reading, from now.
        std::optional<seconds> since;
        bool change; // a file is added after the reading
        bool stands;
        QStringList files;
    } cases[] = {
        {"the folder read a moment ago: its reading stands",
         seconds(0),
         false,
         {},
         true,
         true,
         {"gammal.txt"}},
        {"read over a second ago: read again", seconds(2), false, {}, true, false, {"gammal.txt", "ny.txt"}},
        {"another folder at its path: read", seconds(0), true, {}, true, false, {"ny.txt"}},
        {"read long ago on a local disk, changed since: read again",
         seconds(9),
         false,
         seconds(0),
         true,
         false,
         {"gammal.txt", "ny.txt"}},
        {"read long ago on a local disk, not changed since a while before: its reading stands",
         seconds(9),
         false,
         seconds(2),
         false,
         true,
         {"gammal.txt"}},
        {"the same, but another folder at its path: read", seconds(9), true, seconds(2), false, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(p("mapp")).removeRecursively();
        QDir(p("förr")).removeRecursively();
        testutil::writeFile(p("mapp/gammal.txt"), "x");
        KeptListing read;
        {
            const Fd fd(::open(QFile::encodeName(p("mapp")).constData(), O_RDONLY | O_DIRECTORY));
            long count = 0;
            // Counting the open folder fills read through its last argument; the return must be 0.
            ASSERT_EQ(countOpenFolder(fd.fd, "*.*", count, {}, nullptr, &read), 0);
            struct stat st {};
            ASSERT_EQ(::fstat(fd.fd, &st), 0);
            // The identity comes from the same open handle, so it names the folder that was read
            // even if the path is replaced later.
            read.id = FolderId{quint64(st.st_dev), quint64(st.st_ino)};
        }
        // Subtracting age makes the reading that old without waiting.
        read.at = std::chrono::steady_clock::now() - c.age;
        if (c.since)
            read.since = std::chrono::system_clock::now() + *c.since;
        KeptListings kept;
        // Kept with a trailing slash yet looked up below without one, so both spellings of the
        // path must meet.
        kept.keep(p("mapp") + '/', std::move(read));
        if (c.replaced) {
            // After the rename the path holds a new, empty folder with another inode; in the last
            // case nothing is added, so files is empty.
            ASSERT_TRUE(QDir().rename(p("mapp"), p("förr")));
            testutil::makeDir(p("mapp"));
        }
        if (c.change)
            testutil::writeFile(p("mapp/ny.txt"), "y");
        const OpenedFolder folder(p("mapp"));
        EXPECT_EQ(kept.fresh(p("mapp"), folder.fd()) != nullptr, c.stands);
        // When fresh returns the kept reading, files lists from it, so ny.txt is absent in the
        // cases where the reading stands.
        EXPECT_EQ(names(folder.files("*.*", nullptr, kept.fresh(p("mapp"), folder.fd()))), c.files);
        EXPECT_EQ(kept.fresh(p("förr"), folder.fd()), nullptr) << "kept by its path";
    }
}

TEST_F(FilesTest, LargeFoldersSortLikeSmallOnes) {
    QStringList expected;
    for (int i = 0; i < 150; ++i) {
        // Names start with Ä, a or B in turn, so case and Swedish letters mix across 150 files.
        const QString n = QString("%1fil%2.txt").arg(i % 3 == 0 ? "Ä" : i % 3 == 1 ? "a" : "B").arg(i);
        testutil::writeFile(p(n), "");
        expected << n;
    }
    // The expected order comes from lessName itself; the listing and sortNames on the reversed
    // list must both reach it.
    std::sort(expected.begin(), expected.end(), lessName);
    EXPECT_EQ(listFileNames(dir_.path()), expected);
    QStringList copy = expected;
    std::reverse(copy.begin(), copy.end());
    sortNames(copy);
    EXPECT_EQ(copy, expected);
    EXPECT_TRUE(lessName("afil", "Bfil"));
    // Case is ignored: afil comes before Bfil although B comes before a in ASCII, and Ä sorts
    // after z.
    EXPECT_TRUE(lessName("zeta", "Äpple"));
}

TEST(Patterns, MatchLikeTheFileListBox) {
    // From the rows: case is ignored, also for å; *.* matches names without a dot and hidden
    // names; name.* matches the bare name; ? is exactly one character; several patterns split on ;
    // with spaces trimmed; an empty pattern or a lone ; matches nothing.
    EXPECT_TRUE(matchesPattern("README", "*.*")) << "names without a dot too";
    EXPECT_TRUE(matchesPattern(".dold", "*.*"));
    EXPECT_TRUE(matchesPattern("brev.DOC", "*.doc"));
    EXPECT_TRUE(matchesPattern("Brev.doc", "*.DOC"));
    EXPECT_FALSE(matchesPattern("brev.docx", "*.doc"));
    EXPECT_FALSE(matchesPattern("doc", "*.doc"));
    EXPECT_TRUE(matchesPattern("a.xls", "*.doc;*.xls"));
    EXPECT_TRUE(matchesPattern("a.xls", " *.doc ; *.xls "));
    EXPECT_FALSE(matchesPattern("a.ppt", "*.doc;*.xls"));
    EXPECT_TRUE(matchesPattern("rapport", "rapport.*"));
    EXPECT_TRUE(matchesPattern("rapport.pdf", "rapport.*"));
    EXPECT_TRUE(matchesPattern("bild1.jpg", "bild?.jpg"));
    EXPECT_FALSE(matchesPattern("bild12.jpg", "bild?.jpg"));
    EXPECT_TRUE(matchesPattern("foto[1].jpg", "foto[1].jpg")) << "brackets are plain characters";
    EXPECT_TRUE(matchesPattern("ÅRSBOK.TXT", "årsbok.*"));
    EXPECT_TRUE(matchesPattern("a.b.c", "*.c"));
    EXPECT_FALSE(matchesPattern("x.txt", ""));
    EXPECT_FALSE(matchesPattern("x.txt", ";"));
    // Many patterns in turn: each keeps its own meaning.
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 12; ++i) {
            const QString ext = QString("e%1").arg(i);
            EXPECT_TRUE(matchesPattern("fil." + ext, "*." + ext));
            EXPECT_FALSE(matchesPattern("fil." + ext + "x", "*." + ext));
        }
}

TEST_F(FilesTest, CopyKeepsTimeAndPermissionsAndLeavesNothingElse) {
    const QDateTime t = QDateTime::fromSecsSinceEpoch(1500000000, Qt::UTC);
    // 3 MiB plus 17 bytes, so the copy ends on a partial block; each byte is i*31 mod 251, so a
    // shifted or repeated block would not compare equal.
    QByteArray data(3 * 1024 * 1024 + 17, '\0');
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char(i * 31 % 251);
    testutil::writeFile(p("src/stor.bin"), data, t);
    ::chmod(QFile::encodeName(p("src/stor.bin")).constData(), 0640);
    testutil::makeDir(p("dst"));
    testutil::writeFile(p("dst/stor.bin"), "gammal");

    qint64 last = 0;
    // The progress callback receives the bytes done so far; its last call must report the full
    // size.
    copyKeepTime(p("src/stor.bin"), p("dst/stor.bin"), {}, [&](qint64 done) { last = done; });
    EXPECT_EQ(testutil::readBytes(p("dst/stor.bin")), data);
    EXPECT_EQ(last, data.size());
    EXPECT_EQ(fileTime(p("dst/stor.bin")), 1500000000);
    struct stat st {};
    ::stat(QFile::encodeName(p("dst/stor.bin")).constData(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Only stor.bin: the old text "gammal" was replaced and no temporary name remains.
    EXPECT_EQ(entries(p("dst")), QStringList({"stor.bin"}));

    testutil::writeFile(p("src/tom"), "");
    // The two-argument form on an empty source still yields a file of size zero.
    copyKeepTime(p("src/tom"), p("dst/tom"));
    EXPECT_TRUE(fileExists(p("dst/tom")));
    EXPECT_EQ(fileSize(p("dst/tom")), 0);
}

// A copy given its source's folder handle opens the file in that folder, whatever the path names
// meanwhile; the handles shared so are bounded, and each is let go with its last holder.
TEST_F(FilesTest, ACopyOpensItsSourceInTheFolderThatWasRead) {
    testutil::writeFile(p("src/a.txt"), "läst");
    testutil::makeDir(p("dst"));
    const int fd = ::open(QFile::encodeName(p("src")).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // before is the count of held folders at the start, so the end can check that every handle
    // taken here was let go.
    const int before = HeldFolder::held();
    // held gets a handle of its own: the descriptor is closed next and the copy below still works
    // through held->fd().
    std::shared_ptr<const HeldFolder> held = HeldFolder::of(fd);
    ::close(fd);
    ASSERT_TRUE(held);
    ASSERT_TRUE(QDir().rename(p("src"), p("flyttad")));
    testutil::writeFile(p("src/a.txt"), "en annan");
    // With the folder moved to flyttad and a new src holding other text, the copy must still read
    // "läst" through the held handle.
    copyKeepTime(p("src/a.txt"), p("dst/a.txt"), {}, {}, nullptr, nullptr, -1, held->fd());
    EXPECT_EQ(testutil::readBytes(p("dst/a.txt")), "läst");

    std::vector<std::shared_ptr<const HeldFolder>> more;
    // HeldFolder::of returns null once bound handles are held; releasing one lets the next call
    // succeed.
    while (auto h = HeldFolder::of(held->fd()))
        more.push_back(std::move(h));
    EXPECT_EQ(HeldFolder::held(), HeldFolder::bound());
    more.pop_back();
    EXPECT_TRUE(HeldFolder::of(held->fd()));
    more.clear();
    held.reset();
    EXPECT_EQ(HeldFolder::held(), before);
}

// A disk image of a few bytes of data in 64 MB copies as a few bytes: the holes stay holes,
// wherever they lie, and the copy reads the same.
TEST_F(FilesTest, ASparseFileStaysSparse) {
    // Rows put data in the middle, at both ends and nowhere, so holes at the start, at the end and
    // across the whole file are all tried.
    constexpr qint64 kSize = 64ll << 20;
    const struct {
        const char* name;
        std::vector<qint64> dataAt;
    } rows[] = {{"mitten.img", {32ll << 20}}, {"ändarna.img", {0, kSize - 8}}, {"tom.img", {}}};
    testutil::makeDir(p("src"));
    testutil::makeDir(p("dst"));
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const QByteArray src = QFile::encodeName(p(QStringLiteral("src/") + r.name));
        const QByteArray dst = QFile::encodeName(p(QStringLiteral("dst/") + r.name));
        ASSERT_TRUE(writeSparse(QFile::decodeName(src), r.dataAt, kSize));
        CopiedSizes sizes;
        copyKeepTime(QFile::decodeName(src), QFile::decodeName(dst), {}, {}, &sizes);
        struct stat st {};
        ASSERT_EQ(::stat(dst.constData(), &st), 0);
        EXPECT_EQ(st.st_size, kSize);
        EXPECT_EQ(sizes.target, kSize);
        // st_blocks counts 512-byte units, so this asks for under 1 MiB allocated for a 64 MiB
        // file.
        EXPECT_LT(qint64(st.st_blocks) * 512, 1 << 20);
        QFile a(QFile::decodeName(src)), b(QFile::decodeName(dst));
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        // Compared in 4 MiB chunks so the 64 MiB files are never read whole into memory.
        while (!a.atEnd())
            ASSERT_EQ(a.read(4 << 20), b.read(4 << 20));
    }
}

// A FAT disk driven through FUSE refuses to write past a file's end, or may take it without zeroing
// what it skips: a file with holes is written out whole there, reading the same as its original.
// (The control: on a disk that keeps holes, the test above.)
TEST_F(FilesTest, ASparseFileIsWrittenOutWholeOnADiskThatCannotKeepHoles) {
    TAMREL_FUSE_DISK(disk, Fat, dir_.path(), p("fat"));
    constexpr qint64 kSize = 4ll << 20;
    const struct {
        const char* name;
        std::vector<qint64> dataAt;
    } rows[] = {{"MITTEN.IMG", {2ll << 20}}, {"ANDARNA.IMG", {0, kSize - 8}}, {"TOM.IMG", {}}};
    testutil::makeDir(p("src"));
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const QString src = p(QStringLiteral("src/") + r.name);
        const QString dst = p(QStringLiteral("fat/") + r.name);
        ASSERT_TRUE(writeSparse(src, r.dataAt, kSize));
        // -1 means the copy threw nothing; the disk is then remounted, so the size and bytes are
        // checked as the disk holds them.
        EXPECT_EQ(errorOf([&] { copyKeepTime(src, dst); }), -1);
        ASSERT_TRUE(disk.remount());
        EXPECT_EQ(QFileInfo(dst).size(), kSize);
        EXPECT_EQ(testutil::readBytes(dst), testutil::readBytes(src));
    }
}

TEST_F(FilesTest, FailedCopyLeavesTheOldTargetAndNoTemporaryFile) {
    testutil::writeFile(p("src/a.txt"), "ny text");
    testutil::writeFile(p("dst/a.txt"), "gammal");

    injectFault(p("dst/a.txt#write"), ENOSPC);
    // Out of space while writing, and over quota on the folder below, both give 61; a read error
    // on the source gives 57.
    EXPECT_EQ(errorOf([&] { copyKeepTime(p("src/a.txt"), p("dst/a.txt")); }), 61);
    EXPECT_EQ(testutil::readBytes(p("dst/a.txt")), "gammal");
    EXPECT_EQ(entries(p("dst")), QStringList({"a.txt"}));
    clearFaults();

    injectFault(p("dst"), EDQUOT);
    EXPECT_EQ(errorOf([&] { copyKeepTime(p("src/a.txt"), p("dst/a.txt")); }), 61);
    clearFaults();
    injectFault(p("src/a.txt"), EIO);
    EXPECT_EQ(errorOf([&] { copyKeepTime(p("src/a.txt"), p("dst/a.txt")); }), 57);
    clearFaults();
    EXPECT_EQ(testutil::readBytes(p("dst/a.txt")), "gammal");

    // A missing source gives 53, a missing target folder 76, and a folder at the target name some
    // error, with the folder left in place.
    EXPECT_EQ(errorOf([&] { copyKeepTime(p("src/saknas.txt"), p("dst/b.txt")); }), 53);
    EXPECT_EQ(errorOf([&] { copyKeepTime(p("src/a.txt"), p("ingen/mapp/a.txt")); }), 76);
    testutil::makeDir(p("dst/mapp"));
    EXPECT_NE(errorOf([&] { copyKeepTime(p("src/a.txt"), p("dst/mapp")); }), -1)
        << "a folder is not replaced";
    EXPECT_TRUE(folderExists(p("dst/mapp")));
    EXPECT_EQ(entries(p("dst")), QStringList({"a.txt", "mapp"}));
}

// A disk may make a file without a name and then refuse to name it (a FUSE disk): the copy is made
// through a named temporary instead, and the copies after it on that disk too.
TEST_F(FilesTest, ANewCopyADiskWillNotNameIsMadeThroughANamedTemporary) {
    testutil::writeFile(p("src/a.txt"), "ny text");
    testutil::writeFile(p("src/b.txt"), "till");
    testutil::makeDir(p("dst"));
    // A default FileInfo as the expected target: the copy is decided on with no file at the name.
    const FileInfo none{};
    // Only a.txt's naming is faulted; the b.txt copy runs while the fault is still set and must
    // also finish, leaving no temporary names.
    injectFault(p("dst/a.txt#link"), EPERM);
    CopiedSizes sizes;
    copyKeepTime(p("src/a.txt"), p("dst/a.txt"), {}, {}, &sizes, &none);
    copyKeepTime(p("src/b.txt"), p("dst/b.txt"), {}, {}, &sizes, &none);
    clearFaults();
    EXPECT_EQ(testutil::readBytes(p("dst/a.txt")), "ny text");
    EXPECT_EQ(testutil::readBytes(p("dst/b.txt")), "till");
    EXPECT_EQ(entries(p("dst")), QStringList({"a.txt", "b.txt"}));
}

// FAT and exFAT refuse names such as "möte 10:30.txt" with EINVAL where the file or folder is made.
TEST_F(FilesTest, ANameTheBackupDiskRefusesIsSaidSo) {
    testutil::writeFile(p("src/a.txt"), "a");
    testutil::makeDir(p("dst"));
    const struct {
        const char* made;
        int err;
        std::function<void()> make;
        int number;
        QString description;
    } cases[] = {
        {"dst/möte 10:30.txt", EINVAL, [&] { copyKeepTime(p("src/a.txt"), p("dst/möte 10:30.txt")); }, 75,
         "Backupdisken tillåter inte det namnet"},
        {"dst/fråga?", EINVAL, [&] { makePath(p("dst/fråga?/a<b>")); }, 75,
         "Backupdisken tillåter inte det namnet"},
        {"dst/a.txt", EACCES, [&] { copyKeepTime(p("src/a.txt"), p("dst/a.txt")); }, 70, "Åtkomst nekad"},
    };
    // Each fault sits at the first name the call creates: the file for copyKeepTime, and for
    // makePath the folder dst/fråga? rather than the deeper a<b>, so nothing gets made under dst.
    // EINVAL must read as 75 with its own description, EACCES as 70.
    for (const auto& c : cases) {
        injectFault(p(c.made) + "#create", c.err);
        // got starts at -1, so a call that throws nothing fails the number check.
        RunError got{-1, {}};
        try {
            c.make();
        } catch (const RunError& e) {
            got = e;
        }
        EXPECT_EQ(got.number, c.number) << c.made;
        EXPECT_EQ(got.description, c.description) << c.made;
        EXPECT_TRUE(entries(p("dst")).isEmpty()) << c.made;
        clearFaults();
    }
}

TEST_F(FilesTest, ASourceWrittenToDuringTheCopyIsNotPutInPlace) {
    testutil::writeFile(p("src/a.log"), "rad 1\n");
    testutil::writeFile(p("dst/a.log"), "gammal");
    // during keeps the target folder as first seen mid-copy: the old a.log plus the temporary the
    // copy writes into.
    QStringList during;
    auto grow = [&](qint64) { // at every block: a log that never stops growing
        if (during.isEmpty())
            during = entries(p("dst"));
        QFile f(p("src/a.log"));
        if (f.open(QIODevice::Append))
            f.write("rad 2\n");
    };
    // Appending at every block changes the source under the copy, which must end with
    // kSourceChanged and leave the old target as it was.
    EXPECT_EQ(errorOf([&] { copyKeepTime(p("src/a.log"), p("dst/a.log"), {}, grow); }), kSourceChanged);
    EXPECT_EQ(testutil::readBytes(p("dst/a.log")), "gammal");
    EXPECT_EQ(entries(p("dst")), QStringList({"a.log"}));
    ASSERT_EQ(during.size(), 2);
    EXPECT_TRUE(isCopyTemporaryName(during.at(0))) << during.at(0).toStdString(); // the name a kill leaves
}

TEST_F(FilesTest, CancelledCopyLeavesNoTargetAndSpecialFilesAreRefusedAtOnce) {
    testutil::writeFile(p("src/stor.bin"), QByteArray(20 * 1024 * 1024, 'x'));
    testutil::makeDir(p("dst"));
    try {
        // A stop check that returns true at once must surface as RunError number 0.
        copyKeepTime(p("src/stor.bin"), p("dst/stor.bin"), [] { return true; });
        FAIL() << "not cancelled";
    } catch (const RunError& e) {
        EXPECT_EQ(e.number, 0);
    }
    EXPECT_TRUE(entries(p("dst")).isEmpty());

    ASSERT_EQ(::mkfifo(QFile::encodeName(p("src/rör")).constData(), 0600), 0);
    // Opening a fifo for reading blocks until a writer comes; the copy must refuse it with 75
    // instead.
    EXPECT_EQ(errorOf([&] { copyKeepTime(p("src/rör"), p("dst/rör")); }), 75) << "and no hang";
    EXPECT_TRUE(entries(p("dst")).isEmpty());
}

// A stop is looked for between blocks: at least once a MiB, so that a disk writing a third of a
// MB a second still sees it within a few seconds at most, holes or not.
TEST_F(FilesTest, ABigCopyAsksForAStopAtLeastOnceAMebibyte) {
    constexpr qint64 kData = 16ll << 20;
    // The sparse row puts 16 MiB of data after a 24 MiB hole and, through the ftruncate, another
    // 24 MiB hole after it: 64 MiB in all.
    const struct {
        const char* name;
        qint64 holeBefore;
    } rows[] = {{"hel.bin", 0}, {"glest.img", 24ll << 20}};
    testutil::makeDir(p("src"));
    testutil::makeDir(p("dst"));
    const QByteArray data(kData, 'x');
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const QByteArray src = QFile::encodeName(p(QStringLiteral("src/") + r.name));
        const int fd = ::open(src.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, data.constData(), size_t(kData), r.holeBefore), kData);
        ASSERT_EQ(::ftruncate(fd, r.holeBefore * 2 + kData), 0);
        ::close(fd);
        int asked = 0;
        copyKeepTime(QFile::decodeName(src), p(QStringLiteral("dst/") + r.name), [&] {
            ++asked;
            return false;
        });
        // kData >> 20 is 16, one stop check per MiB of data, and the sparse row must reach it as
        // well.
        EXPECT_GE(asked, kData >> 20);
    }
}

// A disk that does not take a file's time (NFS with root_squash) leaves the time of the copy;
// the copy says so, with the time it really holds.
TEST_F(FilesTest, ACopyTellsTheTimeItReallyHolds) {
    const QDateTime t = QDateTime::fromSecsSinceEpoch(1500000000, Qt::UTC);
    testutil::writeFile(p("src/a.txt"), "a", t);
    testutil::makeDir(p("dst"));
    CopiedSizes kept;
    copyKeepTime(p("src/a.txt"), p("dst/a.txt"), {}, {}, &kept);
    EXPECT_TRUE(kept.timeKept);
    // targetTime is the time the copy holds after setting it, and sourceTime the time it was
    // copied from.
    EXPECT_EQ(kept.targetTime, 1500000000);
    EXPECT_EQ(kept.sourceTime, 1500000000);

    // Setting the time on b.txt is refused with EPERM; the copy still completes, but timeKept is
    // false and targetTime is the time the file really has.
    injectFault(p("dst/b.txt#time"), EPERM);
    CopiedSizes lost;
    copyKeepTime(p("src/a.txt"), p("dst/b.txt"), {}, {}, &lost);
    EXPECT_EQ(testutil::readBytes(p("dst/b.txt")), "a") << "the copy itself is whole";
    EXPECT_FALSE(lost.timeKept);
    EXPECT_EQ(lost.targetTime, fileTime(p("dst/b.txt")));
    EXPECT_NE(lost.targetTime, 1500000000);
    EXPECT_EQ(lost.sourceTime, 1500000000);

    // The two-second grain of a FAT disk, which rounds down or up.
    for (qint64 d : {-1, 0, 1, 2})
        EXPECT_TRUE(timeWithinGrain(100 + d, 100)) << d;
    // Together with the loop above: 99 to 102 count as 100 while 98 and 103 do not, so the window
    // reaches one second below and two above.
    for (qint64 d : {-2, 3, 3600})
        EXPECT_FALSE(timeWithinGrain(100 + d, 100)) << d;
}

// The copy takes the target's place only where the file it was decided on still is: a save at the
// last moment stays, and where there was no file, nothing is replaced that appeared meanwhile or
// that a disk ignoring letter case takes for the same name.
TEST_F(FilesTest, TheCopyTakesTheTargetsPlaceOnlyWhereTheFileDecidedOnStillIs) {
    const struct {
        const char* what;
        bool targetThere;  // when the copy was decided on
        bool save;         // a file saved at the target's name right before the copy takes its place
        const char* other; // another spelling in the folder, on a disk that folds letter case
        QByteArray left;   // at the target's name afterwards
        bool kept;         // the copy was dropped (kTargetChanged)
        bool nameTaken;
    } cases[] = {
        {"the target decided on", true, false, nullptr, "ny", false, false},
        {"a save after the last look", true, true, nullptr, "sparad", true, false},
        {"nothing there", false, false, nullptr, "ny", false, false},
        {"a file made where there was none", false, true, nullptr, "sparad", true, true},
        {"another spelling", false, false, "README.txt", "versal", true, true},
    };
    // Each case gets its own folder fallN, so leftovers from one case cannot affect the next.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = p(QStringLiteral("fall%1").arg(++n));
        const QString target = folder + "/Readme.txt";
        testutil::writeFile(p("src/Readme.txt"), "ny");
        testutil::makeDir(folder);
        if (c.targetThere)
            testutil::writeFile(target, "gammal");
        if (c.other) {
            testutil::writeFile(folder + "/" + c.other, "versal");
            // Only the folder with another spelling is made to fold letter case, so Readme.txt and
            // README.txt name the same file there.
            standInCaseFolding(folder);
        }
        // The target is looked at before the copy; where nothing is there yet, expected describes
        // a missing file.
        const FileInfo expected = fileInfo(target);
        // The hook receives the target path as its second argument and runs right before the copy
        // takes its place.
        setSwapHook([&](const QString&, const QString& t) {
            if (!c.save)
                return;
            testutil::writeFile(t + ".new", "sparad"); // an editor's save: a new file renamed over
            ASSERT_EQ(::rename(QFile::encodeName(t + ".new").constData(), QFile::encodeName(t).constData()),
                      0);
        });
        CopiedSizes sizes;
        const int err =
            errorOf([&] { copyKeepTime(p("src/Readme.txt"), target, {}, {}, &sizes, &expected); });
        // A changed or newly appeared target, or another spelling, drops the copy with
        // kTargetChanged; nameTaken is set only where no file was decided on and one is found at
        // the name.
        EXPECT_EQ(err, c.kept ? kTargetChanged : -1);
        EXPECT_EQ(sizes.nameTaken, c.nameTaken);
        const QString at = c.other ? folder + "/" + c.other : target;
        EXPECT_EQ(testutil::readBytes(at), c.left);
        // Exactly one name is left: the target or the other spelling, with no temporary beside it.
        EXPECT_EQ(entries(folder), QStringList({lastPiece(at)})) << "nothing else left";
    }
}

TEST_F(FilesTest, CopyReplacesALinkAtTheTargetInsteadOfWritingThroughIt) {
    testutil::writeFile(p("src/a.txt"), "ny");
    testutil::writeFile(p("annat/viktig.txt"), "rör ej");
    testutil::makeDir(p("dst"));
    ASSERT_EQ(::symlink(QFile::encodeName(p("annat/viktig.txt")).constData(),
                        QFile::encodeName(p("dst/a.txt")).constData()),
              0);
    // The symlink at dst/a.txt is replaced by a regular file, while the file it pointed at keeps
    // its text.
    copyKeepTime(p("src/a.txt"), p("dst/a.txt"));
    EXPECT_EQ(testutil::readBytes(p("dst/a.txt")), "ny");
    EXPECT_FALSE(fileInfo(p("dst/a.txt")).isLink);
    EXPECT_EQ(testutil::readBytes(p("annat/viktig.txt")), "rör ej");
}

TEST_F(FilesTest, DeletingRemovesLinksAsLinks) {
    testutil::writeFile(p("ute/behåll.txt"), "x");
    testutil::writeFile(p("bort/a/b.txt"), "x");
    ASSERT_EQ(
        ::symlink(QFile::encodeName(p("ute")).constData(), QFile::encodeName(p("bort/a/länk")).constData()),
        0);
    // The trailing slash is accepted, and the link inside is removed as a link, so ute and its
    // file remain.
    deleteForGood(p("bort/"));
    EXPECT_FALSE(QFileInfo::exists(p("bort")));
    EXPECT_TRUE(QFileInfo::exists(p("ute/behåll.txt")));

    ASSERT_EQ(::symlink(QFile::encodeName(p("ute")).constData(), QFile::encodeName(p("länk")).constData()),
              0);
    deleteForGood(p("länk"));
    EXPECT_FALSE(fileInfo(p("länk")).isLink);
    EXPECT_TRUE(QFileInfo::exists(p("ute/behåll.txt")));

    injectFault(p("ute/behåll.txt"), EBUSY);
    // A busy file gives 75, a missing one 53, and removeFolder refuses a non-empty folder with 75
    // as well.
    EXPECT_EQ(errorOf([&] { removeFile(p("ute/behåll.txt")); }), 75);
    clearFaults();
    EXPECT_EQ(errorOf([&] { removeFile(p("ute/saknas.txt")); }), 53);
    EXPECT_EQ(errorOf([&] { removeFolder(p("ute")); }), 75) << "not empty";
    removeFile(p("ute/behåll.txt"));
    removeFolder(p("ute"));
    EXPECT_FALSE(QFileInfo::exists(p("ute")));
}

TEST_F(FilesTest, TrashTakesFilesFoldersAndFolderLinksAndReportsFailure) {
    QTemporaryDir data;
    // Pointing XDG_DATA_HOME at a temporary folder sends the trash to its Trash/files, which the
    // checks below read; useTestDataHome at the end resets it.
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    testutil::writeFile(p("a.txt"), "x");
    testutil::writeFile(p("mapp/b.txt"), "x");
    testutil::writeFile(p("mål/c.txt"), "x");
    ASSERT_EQ(::symlink(QFile::encodeName(p("mål")).constData(), QFile::encodeName(p("länk")).constData()),
              0);

    moveToTrash(p("a.txt"));
    moveToTrash(p("mapp/"));
    moveToTrash(p("länk"));
    // Only mål is left: the file, the folder and the link all went to the trash.
    EXPECT_EQ(entries(dir_.path()), QStringList({"mål"}));
    EXPECT_TRUE(QFileInfo::exists(p("mål/c.txt"))) << "the link went, not what it pointed at";
    const QString trash = data.path() + "/Trash/files";
    EXPECT_TRUE(QFileInfo(trash + "/a.txt").isFile());
    EXPECT_TRUE(QFileInfo(trash + "/mapp/b.txt").isFile());
    EXPECT_TRUE(QFileInfo(trash + "/länk").isSymLink());

    EXPECT_EQ(errorOf([&] { moveToTrash(p("saknas.txt")); }), 53);
    injectFault(p("mål/c.txt"), EACCES);
    // An unreadable file is not moved and reports 70, where a missing one gave 53.
    EXPECT_EQ(errorOf([&] { moveToTrash(p("mål/c.txt")); }), 70);
    EXPECT_TRUE(QFileInfo::exists(p("mål/c.txt")));
    testutil::useTestDataHome();
}

TEST_F(FilesTest, RenameAndStatusFollowTheFaultHook) {
    testutil::writeFile(p("a.txt"), "x");
    renamePath(p("a.txt"), p("b.txt"));
    EXPECT_FALSE(fileExists(p("a.txt")));
    EXPECT_TRUE(fileExists(p("b.txt")));
    EXPECT_FALSE(folderExists(p("b.txt")));
    // An injected ENOENT makes the existing b.txt look absent to fileInfo, fileTime and renamePath
    // alike.
    injectFault(p("b.txt"), ENOENT);
    EXPECT_FALSE(fileInfo(p("b.txt")).exists);
    EXPECT_EQ(errorOf([&] { fileTime(p("b.txt")); }), 53);
    EXPECT_EQ(errorOf([&] { renamePath(p("b.txt"), p("c.txt")); }), 53);
    clearFaults();
    // With the fault cleared, c.txt is still missing, since the faulted rename did not happen.
    EXPECT_EQ(errorOf([&] { fileSize(p("c.txt")); }), 53);
}
