// The run driver with a stand-in for the backup window, which is never built.
#include "run/run_driver.h"
#include "support/fixture.h"

#include "mainwindow/main_window.h"
#include "run/backup_record.h"
#include "run/backup_window.h"
#include "run/copy_engine.h"
#include "run/mirror.h"
#include "run/run_view.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <functional>

namespace {

// The job list and what the driver said, as a window would show them.
class StandInView : public RunView {
  public:
    // Job texts as the main window's combo shows them; the driver rewrites them through
    // setJobText, so after the first test's run "A" reads "A (1 kopierad fil)" while the stopped
    // "B" keeps its plain name.
    QStringList jobs;
    // Minus one means no job is current, and jobName then returns an empty string.
    int current = -1;
    // Both showRunGoingOn and showRunControls write this flag, so whichever of them the driver
    // calls last decides what runGoingOn reports.
    bool going = false;
    QStringList lines;
    // Called after each line is recorded, so a test can act in the middle of a run when a given
    // log line appears.
    std::function<void(const QString&)> onLine;
    bool resultStopped = false;
    QStringList resultRows;

    bool runGoingOn() const override { return going; }
    int jobCount() const override { return int(jobs.size()); }
    QString jobText(int i) const override { return jobs[i]; }
    void setJobText(int i, const QString& text) override { jobs[i] = text; }
    int currentJob() const override { return current; }
    void setCurrentJob(int i) override { current = i; }
    void showRunGoingOn(bool on) override { going = on; }
    void showRunControls(bool on) override { going = on; }
    void windowLog(const QString& text) override {
        lines << text;
        if (onLine)
            onLine(text);
    }
    // Only the stopped flag and the rows are kept; the other arguments are ignored.
    void loadResult(bool, bool stopped, const QString&, const QStringList& rows) override {
        resultStopped = stopped;
        resultRows = rows;
    }
};

// The engine's view of the run: the driver's plan and stop, the stand-in's job list.
class DriverProgress : public RunProgress {
  public:
    // Keeps a reference, so the view must outlive this object.
    explicit DriverProgress(StandInView& view) : view_(view) {}
    // Must be set before the engine calls any method here, since most of them dereference it;
    // DriverOverView sets it in its constructor.
    RunDriver* driver = nullptr;

    // Reads the driver's state, so a stop from the user or from the engine is seen by the engine
    // as cancellation.
    bool cancelled() const override { return driver->state().stopped(); }
    // A stop the engine asks for itself is recorded as DiskFull.
    void stopRun() override { driver->stopRun(RunStop::DiskFull); }
    int jobCount() const override { return view_.jobCount(); }
    QString jobText(int i) const override { return view_.jobText(i); }
    // Selection is taken from the driver's plan, not from the view.
    bool jobSelected(int i) const override { return driver->state().plan.has(i); }
    // Only deselection reaches the driver; selecting a job here has no effect.
    void setJobSelected(int i, bool on) override {
        if (!on)
            driver->dropJob(i);
    }
    void selectJob(int i) override {
        view_.setCurrentJob(i);
        // The main window is told as well, so its own selection follows the run.
        program().mainWindow().selectJob(i);
    }
    QString jobName() const override { return view_.current >= 0 ? view_.jobText(view_.current) : QString(); }

  private:
    StandInView& view_;
};

// Drops all mirror output and never reports cancellation, so only the driver's stop can end a run.
class QuietMirrorView : public MirrorView {
  public:
    void windowLog(const QString&) override {}
    void appendToWindowLog(const QString&) override {}
    void runLog(const QString&) override {}
    void errorLog(const QStringList&) override {}
    void countError() override {}
    bool cancelled() override { return false; }
};

// The driver over a stand-in window, with the engine and the mirror the window would hold.
struct DriverOverView {
    // Members are built in declaration order, each from ones declared above it, so reordering the
    // fields would hand objects not yet constructed to their users.
    explicit DriverOverView(StandInView& view)
        : progress(view), engine(progress), mirror(mirrorView), driver(view, engine, mirror) {
        // Set only here because the driver exists only once the initializer list has finished.
        progress.driver = &driver;
    }
    DriverProgress progress;
    BackupEngine engine;
    QuietMirrorView mirrorView;
    Mirror mirror;
    RunDriver driver;
};

class RunDriverWithoutWindow : public ProgramTest {};

TEST_F(RunDriverWithoutWindow, AStopAtTheSecondJobIsSummedUpAsStoppedAndThatJobKeepsNoLastRun) {
    prog().jobbgruppmapp = path("Listor");
    testutil::makeDir(path("Listor"));
    const QString dst = work("backup");
    testutil::makeDir(dst);
    // Source files get a fixed past time stamp, so each run sees the same file times.
    const QDateTime old(QDate(2024, 1, 1), QTime(10, 0, 0));
    for (const char* n : {"A", "B"}) {
        testutil::writeFile(work(n) + "/f.txt", "data", old);
        testutil::writeJob(path("Listor"), testutil::jobOver(n, work(n), dst));
    }
    frmmain* m = prog().form<frmmain>();
    // Loading fills the main window's job combo from the written job files.
    m->cmdload_Click();

    StandInView view;
    // The view gets the same job texts and order as the combo, so the indexes in the plan match.
    for (int i = 0; i < m->comboinställningar->count(); ++i)
        view.jobs << m->comboinställningar->itemText(i);
    ASSERT_EQ(view.jobs, QStringList({"A", "B"}));
    DriverOverView over(view);
    RunDriver& driver = over.driver;
    // The user stops the run as the second job begins.
    view.onLine = [&](const QString& line) {
        // The stop comes when job B's start is logged, after A has finished but before B copies
        // anything.
        if (line == " Backup på jobb B startade")
            driver.stopRun(RunStop::ByUser);
    };

    RunPlan plan;
    plan.jobs = {0, 1};
    driver.run(plan);

    // The backup copy sits under the destination at the source's full path.
    EXPECT_TRUE(QFile::exists(dst + work("A") + "/f.txt"));
    EXPECT_FALSE(QFile::exists(dst + work("B") + "/f.txt"));
    // Only a job that ran to the end leaves its ".007" file.
    EXPECT_TRUE(QFile::exists(path("Listor/A.007")));
    EXPECT_FALSE(QFile::exists(path("Listor/B.007")));
    EXPECT_EQ(view.jobs, QStringList({"A (1 kopierad fil)", "B"}));
    EXPECT_EQ(driver.state().stop, RunStop::ByUser);
    EXPECT_TRUE(driver.state().resultText.startsWith("Backup avbröts."));
    EXPECT_TRUE(view.resultStopped);
    ASSERT_FALSE(view.resultRows.isEmpty());
    EXPECT_EQ(view.resultRows.last(), "  Backupkörningen avbröts av användaren!");
    EXPECT_TRUE(driver.summaryBlock().endsWith("  Backupkörningen avbröts av användaren!"));
    EXPECT_FALSE(view.going);
    EXPECT_FALSE(driver.running());
    // The backup window form was never created.
    EXPECT_EQ(prog().loaded<frmutförbackup>(), nullptr);
}

// The mirror's verdict goes back to the run: a main folder whose backup is not marked as the job's
// when the mirror looks (its record gone since the run's check) is neither mirrored nor copied into.
TEST_F(RunDriverWithoutWindow, ABackupTheMirrorFindsNotTheJobsIsNotCopiedInto) {
    prog().jobbgruppmapp = path("Listor");
    testutil::makeDir(path("Listor"));
    const QString dst = work("backup");
    testutil::makeDir(dst);
    testutil::writeFile(work("A") + "/f.txt", "data", QDateTime(QDate(2024, 1, 1), QTime(10, 0, 0)));
    testutil::writeJob(path("Listor"), testutil::jobOver("A", work("A"), dst));
    frmmain* m = prog().form<frmmain>();
    m->cmdload_Click();
    const QString root = dst + work("A") + "/";
    // Runs once with the backup record kept and once with it removed just before mirroring.
    for (const bool recordGone : {false, true}) {
        SCOPED_TRACE(recordGone ? "record gone" : "record there");
        // The destination is emptied each round, so a copy from the first round cannot satisfy the
        // second.
        QDir(dst).removeRecursively();
        testutil::makeDir(dst);
        struct MirroringView : StandInView {
            std::function<void()> mirror;
            // The mirror is prepared at the moment the driver asks, letting the record be removed
            // after the run's own check.
            void prepareMirror() override { mirror(); }
        } view;
        view.jobs << "A";
        DriverOverView over(view);
        view.mirror = [&] {
            if (recordGone) {
                ASSERT_TRUE(QFile::remove(root + backuprecord::fileName()));
            }
            MirrorJob job;
            job.job = JobFiles(path("Listor"), "A").readJob();
            over.mirror.sync_förbered(job, true, false, false);
        };
        RunPlan plan;
        plan.jobs = {0};
        over.driver.run(plan);
        // f.txt is copied only when the record was still there when the mirror looked.
        EXPECT_EQ(QFile::exists(root + "f.txt"), !recordGone);
    }
}

} // namespace
