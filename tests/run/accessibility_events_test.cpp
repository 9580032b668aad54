// A run as an accessibility client (a screen reader) follows it: what the window tells it must not
// grow with the run's files, or the client drowns in events and answers slowly.
#include "flow_support.h"

#include "support/screen_reader.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

namespace {

long eventCount = 0;
void countEvent(QAccessibleEvent*) {
    ++eventCount;
}

class AccessibleRun : public FlowTest {
  protected:
    // The accessibility events a whole run of the job over `files` files sends, with mirroring.
    // The tree, twenty files to a folder, replaces the one before under new names, so the run
    // copies every file and its mirroring deletes the copies of the run before.
    long eventsOfARun(int files) {
        QDir(src_).removeRecursively();
        ++tree_;
        for (int i = 0; i < files; ++i)
            testutil::writeFile(src_ + QStringLiteral("/mapp%1/fil%2_%3.txt").arg(i / 20).arg(i).arg(tree_),
                                "x", old_);
        testutil::writeJob(path("Listor"), job("Jobb"));
        frmutförbackup* w = openBackupWindow("Jobb");
        w->show();
        w->chksync->setChecked(true);
        eventCount = 0;
        QAccessible::UpdateHandler before = QAccessible::installUpdateHandler(countEvent);
        if (tree_ > 1) // every copy of the run before goes: more than a mirror deletes unasked
            dialogs().expectMessage("Speglingen av jobbet \"Jobb\" skulle radera", platform::Answer::Yes);
        dialogs().expectWindow("frmklarbackup");
        w->cmdkörbackup->click();
        QAccessible::installUpdateHandler(before);
        EXPECT_EQ(testutil::treeFiles(dst_).size(), files);
        return eventCount;
    }
    int tree_ = 0;

    // Inside the child: the program's clock stands still, so the run's display refreshes only
    // where a run must show its state (a job's end, the run's end), whatever its files.
    void countInTheChild() {
        QElapsedTimer waited;
        waited.start();
        while (!QAccessible::isActive() && waited.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_TRUE(QAccessible::isActive()) << "accessibility did not switch on";
        TestHome home(work("Hem")); // deleted copies go to this trash
        prog().clock.setNow(QDateTime(QDate(2024, 5, 1), QTime(14, 3, 27)));
        eventsOfARun(20); // the window's first showing and first refresh
        const long small = eventsOfARun(600);
        const long big = eventsOfARun(2400);
        // A few more may come of longer texts (a scroll bar shown); nothing per file or folder.
        EXPECT_GT(small, 0);
        EXPECT_LE(big, small + small / 10) << "600 files: " << small << " events, 2400 files: " << big;
    }
};

// Accessibility is on only where a client can listen: the test runs itself again in such a place
// and counts there.
TEST_F(AccessibleRun, ARunsAccessibilityEventsDoNotGrowWithItsFiles) {
    if (testutil::inAccessibleChild()) {
        countInTheChild();
        return;
    }
    if (const QString problem = testutil::runInAccessibleChild(); !problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();
}

} // namespace
