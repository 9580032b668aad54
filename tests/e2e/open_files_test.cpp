// The built program under a low limit of open files: a tree a thousand folders deep, and one of
// many folders, are copied whole. The backup side held a handle per level of the deepest folder
// and copied nothing ("Felkod 67"); many folders further down failed most of their copies.
#include "support/e2e.h"
#include "support/fixture.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

struct Tree {
    QStringList folders; // in the order of a job's folder list: each folder before those inside it
    int files = 0;
};

Tree deepTree(const QString& root, int depth) {
    Tree t;
    QString folder = root;
    for (int level = 0; level <= depth; ++level) {
        if (level > 0)
            folder += "/d";
        t.folders << folder;
    }
    EXPECT_TRUE(QDir().mkpath(folder));
    for (qsizetype level = 0; level < t.folders.size(); level += 10) {
        testutil::writeFile(t.folders[level] + "/f.txt", "innehåll");
        ++t.files;
    }
    testutil::writeFile(folder + "/sist.txt", "botten");
    ++t.files;
    return t;
}

Tree wideTree(const QString& root, int outer, int inner, int perFolder) {
    Tree t;
    t.folders << root;
    for (int i = 0; i < outer; ++i) {
        t.folders << root + QString("/a%1").arg(i);
        for (int j = 0; j < inner; ++j) {
            const QString folder = root + QString("/a%1/b%2").arg(i).arg(j);
            t.folders << folder;
            for (int k = 0; k < perFolder; ++k) {
                testutil::writeFile(folder + QString("/f%1.txt").arg(k), QByteArray(k + 1, 'x'));
                ++t.files;
            }
        }
    }
    return t;
}

} // namespace

TEST(OpenFiles, DeepAndWideTreesAreCopiedWholeUnderALowLimit) {
    struct Case {
        const char* what;
        bool deep;
        int limit;
        int outer = 30, inner = 10, perFolder = 9;
    };
    const Case cases[] = {
        {"1000 levels, 1024 files open", true, 1024},
        {"1000 levels, 64 files open", true, 64},
        {"300 folders, 64 files open", false, 64},
        // Many small folders: the copy threads each hold a folder pair open at once.
        {"1350 folders of two files, 64 files open", false, 64, 27, 50, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        QTemporaryDir work;
        // The many folders lie deep enough that handles held per level add up.
        const QString source = work.path() + (c.deep ? QString() : QString("/n").repeated(20)) + "/s";
        const QString backup = work.path() + "/b";
        const Tree tree = c.deep ? deepTree(source, 1000) : wideTree(source, c.outer, c.inner, c.perFolder);
        testutil::makeDir(backup);
        testutil::JobSpec j;
        j.name = "Djup";
        j.folders = tree.folders;
        j.mainFolders = {source};
        j.backupFolder = backup;
        testutil::writeJob(dir.path() + "/Listor", j);

        const auto r = testutil::runProgram(dir.path(), {"Djup"}, 240000, c.limit);
        EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
        EXPECT_EQ(testutil::treeFiles(backup).size(), tree.files);
        const QString log = QString::fromUtf8(testutil::readBytes(dir.path() + "/log.txt"));
        EXPECT_FALSE(log.contains("FEL")) << log.left(2000).toStdString();
        EXPECT_TRUE(log.contains("utan fel")) << log.right(2000).toStdString();
    }
}
