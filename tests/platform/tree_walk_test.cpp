#include "platform/files.h"
#include "platform/tree_walk.h"
#include "support/fixture.h"

#include <QFile>
#include <QHash>

namespace {

struct Recorder : platform::TreeWalk::Visitor {
    QStringList listed;
    QHash<QString, QList<long>> reads; // every reading told, by folder
    void found(const QString& path) override { listed << path; }
    void read(const QString& path, platform::FolderFiles&& files) override { reads[path] << files.files; }
};

} // namespace

class TreeWalkTest : public ProgramTest {
  protected:
    QString root() const { return work("src"); }
    QString at(const QString& rel) const { return root() + '/' + rel; }
};

// Each listed folder's reading is told once with what a count of its files by the pattern finds,
// whether the walk read it ahead to know it (same device), behind a link, or at its start; a left-out
// folder is met by its identity under any name.
TEST_F(TreeWalkTest, EachListedFolderIsReadOnceWithItsFileCount) {
    for (const char* f : {"a.txt", "b.dat", "x/c.txt", "x/y/d.txt", "x/y/e.txt", "eget/f.txt", "z/.keep"})
        testutil::writeFile(at(f), "x");
    ASSERT_TRUE(QFile::link(at("x/y"), at("länk")));
    ASSERT_TRUE(QFile::link(at("eget"), at("x/till_eget"))); // a second name for the left-out folder

    for (const bool links : {true, false}) {
        SCOPED_TRACE(links);
        platform::TreeWalk::Options o;
        o.followLinks = links;
        o.leaveOut = {at("eget")};
        o.filePattern = QStringLiteral("*.txt");
        Recorder r;
        platform::TreeWalk(root(), o).run(r);
        const QStringList expected = links ? QStringList{root(), at("länk"), at("x"), at("x/y"), at("z")}
                                           : QStringList{root(), at("x"), at("x/y"), at("z")};
        EXPECT_EQ(r.listed, expected);
        EXPECT_EQ(r.reads.size(), expected.size());
        for (const QString& folder : expected)
            EXPECT_EQ(r.reads.value(folder), QList<long>{platform::countFiles(folder, o.filePattern)})
                << folder.toStdString();
    }
}
