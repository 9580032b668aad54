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
        {"by hand, refused", 20, 15, How::ByHand, platform::Answer::Cancel, true, false},
        {"by hand, agreed", 20, 15, How::ByHand, platform::Answer::Ok, true, true},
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
            dialogs().expectMessage(QStringLiteral("Speglingen skulle radera %1 av %2 filer i backupen\r\n")
                                            .arg(c.gone)
                                            .arg(c.files) +
                                        root,
                                    c.answer);
            dialogs().expectWindow("frmklarbackup");
            w->cmdkörbackup2->click();
            errors = w->runHadErrors();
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
    }
}

} // namespace
