// How much one mirror may delete: more than half of a target root, and more than a handful of
// files, is asked in a run by hand and refused by an unattended one.
#include "flow_support.h"

#include <QLabel>

namespace {

class BoundFlow : public FlowTest {
  protected:
    // A backup of `files` files, of which the source then loses `gone`.
    void backupThenLose(int files, int gone) {
        QDir(src_).removeRecursively();
        QDir(dst_).removeRecursively();
        testutil::makeDir(dst_);
        QFile::remove(path("log.txt"));
        QFile::remove(path("Listor/Jobb.011")); // what an earlier case's mirror held
        for (int i = 0; i < files; ++i)
            testutil::writeFile(src_ + QStringLiteral("/m%1/f%2.txt").arg(i % 3).arg(i), "x", old_);
        testutil::writeJob(path("Listor"), job("Jobb"));
        ASSERT_FALSE(run("Jobb", false)->runHadErrors()) << logText().toStdString();
        ASSERT_EQ(testutil::treeFiles(dst_).size(), files);
        for (int i = 0; i < gone; ++i)
            QFile::remove(src_ + QStringLiteral("/m%1/f%2.txt").arg(i % 3).arg(i));
    }
};

TEST_F(BoundFlow, AMirrorDeletingMoreThanHalfIsAskedByHandAndRefusedUnattended) {
    enum class How { ByHand, CommandLine };
    struct Case {
        const char* name;
        int files, gone;
        How how;
        platform::Answer answer; // by hand, when asked
        bool asked, deleted;
    };
    const Case cases[] = {
        {"by hand, refused", 20, 15, How::ByHand, platform::Answer::No, true, false},
        {"by hand, agreed", 20, 15, How::ByHand, platform::Answer::Yes, true, true},
        {"unattended", 20, 15, How::CommandLine, {}, false, false},
        {"less than half", 30, 11, How::CommandLine, {}, false, true},
        {"a handful", 15, 10, How::CommandLine, {}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backupThenLose(c.files, c.gone);
        const QString root = dst_ + src_;
        bool errors = false;
        if (c.how == How::ByHand) {
            frmutförbackup* w = openBackupWindow("Jobb");
            w->chksync->setChecked(true);
            dialogs().expectMessage("Du har valt att spegla", platform::Answer::Ok);
            dialogs().expectMessage(
                QStringLiteral("Speglingen av jobbet \"Jobb\" skulle radera %1 av %2 filer i backupen\r\n")
                        .arg(c.gone)
                        .arg(c.files) +
                    root,
                c.answer);
            dialogs().expectWindow("frmklarbackup");
            w->cmdkörbackup2->click();
            errors = w->runHadErrors();
            // Enter never deletes: both questions on the way have the safe answer as default.
            const std::vector<platform::Dialogs::Call> calls = dialogs().calls();
            ASSERT_GE(calls.size(), 3u);
            EXPECT_EQ(calls[calls.size() - 3].defaultAnswer, platform::Answer::Cancel);
            EXPECT_EQ(calls[calls.size() - 2].defaultAnswer, platform::Answer::No);
        } else {
            frmutförbackup* w = openBackupWindow("Jobb");
            w->chksync->setChecked(true);
            w->commandline();
            errors = w->runHadErrors();
        }
        EXPECT_EQ(int(testutil::treeFiles(dst_).size()), c.deleted ? c.files - c.gone : c.files)
            << logText().toStdString();
        EXPECT_EQ(errors, !c.deleted) << logText().toStdString();
        const QString refusal =
            QStringLiteral("FEL: Huvudmappen speglades inte, eftersom speglingen skulle ha "
                           "raderat %1 av %2 filer i dess backup, mer än hälften: ")
                .arg(c.gone)
                .arg(c.files) +
            src_;
        EXPECT_EQ(log().contains(refusal), !c.deleted) << logText().toStdString();
        EXPECT_EQ(log().contains("Inget raderades i: " + root), !c.deleted);
        // The way out is said where the mirror was held.
        EXPECT_EQ(logText().contains("kör jobbet en gång för hand med Spegla ikryssat och svara Ja"),
                  !c.deleted);
    }
}

// A mirror the bound held stays held: the run it held copied the new files, so by count alone the
// next unattended run would delete half, which the bound allows. Only a run by hand lets it through.
TEST_F(BoundFlow, AHeldMirrorStaysHeldUntilARunByHandAgrees) {
    struct Case {
        const char* name;
        QString (*moved)(int i); // where source file i is after the change
    };
    const Case cases[] = {
        {"replaced by others", [](int i) { return QStringLiteral("m%1/g%2.txt").arg(i % 3).arg(i); }},
        {"moved into a subfolder", [](int i) { return QStringLiteral("ny/m%1/f%2.txt").arg(i % 3).arg(i); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backupThenLose(20, 20);
        if (c.moved(0).startsWith("ny/"))
            for (const char* m : {"/m0", "/m1", "/m2"})
                QDir(src_ + m).removeRecursively();
        for (int i = 0; i < 20; ++i)
            testutil::writeFile(src_ + '/' + c.moved(i), "y", old_);
        testutil::writeJob(path("Listor"), job("Jobb")); // its folders as a refresh finds them
        const QString root = dst_ + src_;
        for (int night = 1; night <= 3; ++night) {
            SCOPED_TRACE(night);
            frmutförbackup* w = openBackupWindow("Jobb");
            w->chksync->setChecked(true);
            w->commandline();
            EXPECT_TRUE(w->runHadErrors());
            EXPECT_EQ(testutil::treeFiles(dst_).size(), 40) << logText().toStdString();
            EXPECT_TRUE(QFile::exists(root + "/m1/f1.txt"));
            EXPECT_TRUE(log().contains("Inget raderades i: " + root)) << logText().toStdString();
            EXPECT_TRUE(logText().contains("kör jobbet en gång för hand med Spegla ikryssat och svara Ja"));
        }
        // By hand, "Nej" keeps it held; "Ja" lets it through, and the next night deletes nothing more.
        for (const platform::Answer answer : {platform::Answer::No, platform::Answer::Yes}) {
            frmutförbackup* w = openBackupWindow("Jobb");
            w->chksync->setChecked(true);
            dialogs().expectMessage("Du har valt att spegla", platform::Answer::Ok);
            dialogs().expectMessage(
                "Speglingen av jobbet \"Jobb\" hölls tillbaka vid en tidigare körning och "
                "skulle nu radera 20 av 40 filer i backupen",
                answer);
            dialogs().expectWindow("frmklarbackup");
            w->cmdkörbackup2->click();
            EXPECT_EQ(testutil::treeFiles(dst_).size(), answer == platform::Answer::Yes ? 20 : 40)
                << logText().toStdString();
        }
        frmutförbackup* w = openBackupWindow("Jobb");
        w->chksync->setChecked(true);
        w->commandline();
        EXPECT_FALSE(w->runHadErrors()) << logText().toStdString();
        EXPECT_EQ(testutil::treeFiles(dst_).size(), 20);
    }
}

// The bound counts every file the target root holds, also those below a folder held for its
// source (a disk not mounted there): 11 gone of 31 is within it. Held by the bound or not, the
// folder so held is still named.
TEST_F(BoundFlow, FilesOfAHeldFolderCountForTheBoundAndItsLineIsKept) {
    struct Case {
        const char* name;
        int files, held, gone; // in the folder that stays, below the one that empties, gone
        bool refused;
    };
    const Case cases[] = {{"within the bound with them", 16, 15, 11, false},
                          {"beyond the bound all the same", 14, 4, 12, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(src_).removeRecursively();
        QDir(dst_).removeRecursively();
        testutil::makeDir(dst_);
        QFile::remove(path("Listor/Jobb.011"));
        for (int i = 0; i < c.files; ++i)
            testutil::writeFile(src_ + QStringLiteral("/a/f%1.txt").arg(i), "x", old_);
        for (int i = 0; i < c.held; ++i)
            testutil::writeFile(src_ + QStringLiteral("/disk/sub/g%1.txt").arg(i), "x", old_);
        testutil::writeJob(path("Listor"), job("Jobb"));
        ASSERT_FALSE(run("Jobb", false)->runHadErrors()) << logText().toStdString();
        // The folder empties as a disk not mounted does, and files of the other go.
        QDir(src_ + "/disk/sub").removeRecursively();
        for (int i = 0; i < c.gone; ++i)
            QFile::remove(src_ + QStringLiteral("/a/f%1.txt").arg(i));
        testutil::writeJob(path("Listor"), job("Jobb"));
        frmutförbackup* w = openBackupWindow("Jobb");
        w->chksync->setChecked(true);
        w->commandline();
        const int all = c.files + c.held;
        EXPECT_EQ(int(testutil::treeFiles(dst_).size()), c.refused ? all : all - c.gone)
            << logText().toStdString();
        EXPECT_TRUE(QFile::exists(dst_ + src_ + "/disk/sub/g3.txt"));
        EXPECT_EQ(
            logText().contains(
                QStringLiteral("raderat %1 av %2 filer i dess backup, mer än hälften").arg(c.gone).arg(all)),
            c.refused)
            << logText().toStdString();
        EXPECT_TRUE(
            logText().contains("FEL: Mappen saknas eller är inte ansluten (den är tom men dess backup "
                               "innehåller filer) och speglades inte: " +
                               src_ + "/disk"))
            << logText().toStdString();
    }
}

} // namespace
