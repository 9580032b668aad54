/*
 * Checks how selecting a job in the main window fills the shared current-job record
 * (program().job()), the window's count labels and its multi-line summary from the numbered job
 * files in Listor. Each test writes a job set, sometimes with schedule and last-run files, and
 * then select or show fetches the main window, loads the job list and picks the job by name in
 * comboinställningar, which triggers the read. To make the window read a job again, a test sets
 * the combo to -1 and back to 0. The clock is fixed in SetUp, so the age shown for a last run does
 * not depend on when the tests run.
 */
#include "core/job_files.h"
#include "mainwindow/main_window.h"
#include "support/fixture.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QTextEdit>

// The current-job record as the main window fills it when a job is selected.
class JobRecordTest : public ProgramTest {
  protected:
    // With the fixed clock, the last run written in the first test comes out as "3 dagar sedan".
    void SetUp() override {
        ProgramTest::SetUp();
        testutil::makeDir(path("Listor"));
        prog().clock.setNow(QDateTime(QDate(2026, 5, 10), QTime(12, 0)));
    }
    // Writes one job as saving does, then selects it in a fresh main window.
    frmmain* select(const testutil::JobSpec& job) {
        testutil::writeJob(path("Listor"), job);
        return show(job.name);
    }
    // findText returns -1 for a name that is not listed, which leaves no job selected.
    frmmain* show(const QString& name) {
        frmmain* m = prog().form<frmmain>();
        m->cmdload_Click();
        m->comboinställningar->setCurrentIndex(m->comboinställningar->findText(name));
        return m;
    }
    // Two main folders out of three listed folders give the "2 st" and "3 st" labels and two
    // "Backup från" pairs in the summary.
    static testutil::JobSpec twoFolders() {
        testutil::JobSpec j;
        j.name = "Två";
        j.mainFolders = {"/home/anna/Data", "/srv/Bilder"};
        j.folders = {"/home/anna/Data", "/home/anna/Data/a", "/srv/Bilder"};
        j.backupFolder = "/mnt/usb/Backup";
        return j;
    }
    // The argument is not used; the summary is read from the shared record and split at '\n' so
    // tests can index single lines.
    static QStringList summary(const frmmain*) { return program().job().txtsammanställning.split('\n'); }
};

TEST_F(JobRecordTest, AJobSavedWithEveryFieldFillsTheRecordAndTheSummary) {
    testutil::JobSpec j = twoFolders();
    j.filters = {"*.doc;*.xls", "*.tmp", "thumbs.db", "cache * tmp", "50"};
    j.options = {"JA", "JA", "0", "NEJ", "JA"};
    j.excluded = {"/srv/Bilder/gammalt"};
    j.programs = {"gedit ;; kate", "firefox"};
    j.versioning = {"JA", "doc", "10", "3", "/mnt/usb/Versioner"};
    testutil::writeJob(path("Listor"), j);
    // The schedule fields read as active, mirrored, time, days and simulated, matching "Aktiv: JA,
    // Spegla: JA, simulerad. Tid: 21:30". In the day string, character i maps to chkschemadag[i +
    // 1] and any non-zero digit becomes 1: "0200060" sets entries 2 and 6, and entry 0 stays 0.
    JobFiles("Två").writeSchedule({1, 1, "21:30", "0200060", 1});
    JobFiles("Två").writeLastRun({"2026-05-07 22:15", "Schemalagd"});
    frmmain* m = select(j);

    EXPECT_EQ(program().job().txtjobbnamn, "Två");
    EXPECT_EQ(program().job().lblschema_jobb, "Två");
    EXPECT_EQ(program().job().listmappar, j.folders);
    EXPECT_EQ(m->combomappar_list->count(), 2);
    EXPECT_EQ(m->combomapparIndex(), 0);
    EXPECT_EQ(program().job().txtexfiler, "thumbs.db");
    EXPECT_EQ(program().job().txtignorerasaknadenhet, "JA");
    EXPECT_EQ(program().job().listexmappar, j.excluded);
    EXPECT_EQ(program().job().txtschema, "Aktiv: JA, Spegla: JA, simulerad. Tid: 21:30");
    EXPECT_EQ(program().job().chkschemadag,
              (std::array<int, 8>{0, 0, 1, 0, 0, 0, 1, 0})); // Monday and Friday
    EXPECT_EQ(program().job().txtlastrun_Tag, "Schemalagd");
    // Counts come from the main folders (2), all folders (3) and excluded folders (1).
    EXPECT_EQ(m->lblhuvudmappar_label->text(), "2 st");
    EXPECT_EQ(m->lblallamappar_label->text(), "3 st");
    EXPECT_EQ(m->lblexmappar_label->text(), "1 exkluderad");
    // Path type "0" gives "Relativ (utökad)": each source's full path is appended to the backup
    // folder, as in /mnt/usb/Backup plus /home/anna/Data. A size of "50" becomes "(Max filstorlek
    // 50 MB)".
    EXPECT_EQ(summary(m),
              (QStringList{
                  "Backupmapp: /mnt/usb/Backup",
                  "Backup från 2 huvudmappar, totalt 3 mappar",
                  "Backupsökväg: Relativ (utökad)",
                  "Senast körd: 3 dagar sedan (2026-05-07 22:15) Körning: Schemalagd",
                  "Valda filtyper: *.doc;*.xls (Max filstorlek 50 MB)",
                  "Exkluderade filtyper: *.tmp",
                  "Exkluderade filnamn: thumbs.db",
                  "Mappfilter: cache * tmp",
                  "Känn av ändringar i mappstrukturen: JA",
                  "Förhindra spegling: JA",
                  "Schemaläggning: Aktiv: JA, Spegla: JA, simulerad. Tid: 21:30",
                  "Programstängning: gedit ;; kate",
                  "Programstart: firefox",
                  "Versionshantering: JA (/mnt/usb/Versioner) Max filstorlek 10 MB. Filtyper: doc. Max 3 "
                  "sparade filversioner.",
                  "Backup från: /home/anna/Data",
                  "Backup till:    /mnt/usb/Backup/home/anna/Data",
                  "Backup från: /srv/Bilder",
                  "Backup till:    /mnt/usb/Backup/srv/Bilder",
              }));
    EXPECT_EQ(m->txtsammanställning_text->toPlainText(), program().job().txtsammanställning);
}

// Removing files 3, 4, 5, 8 and 9 stands for an older job. Reading it recreates 3 as "*.*", 4 with
// four default lines and 5, but leaves 8 and 9 missing; the record falls back to NEJ or "0".
TEST_F(JobRecordTest, AnOldJobGetsItsMissingFilesAndDefaults) {
    testutil::JobSpec j = twoFolders();
    testutil::writeJob(path("Listor"), j);
    QFile::remove(path("Listor/Två.003"));
    QFile::remove(path("Listor/Två.004"));
    QFile::remove(path("Listor/Två.005"));
    QFile::remove(path("Listor/Två.008"));
    QFile::remove(path("Listor/Två.009"));
    frmmain* m = show("Två");

    EXPECT_EQ(testutil::readLines(path("Listor/Två.003")), QStringList{"*.*"});
    EXPECT_EQ(testutil::readLines(path("Listor/Två.004")), (QStringList{"NEJ", "NEJ", "0", "NEJ"}));
    EXPECT_TRUE(QFile::exists(path("Listor/Två.005")));
    EXPECT_FALSE(QFile::exists(path("Listor/Två.008")));
    EXPECT_FALSE(QFile::exists(path("Listor/Två.009")));
    EXPECT_EQ(program().job().lblmappuppdatering, "");
    EXPECT_EQ(program().job().txtsynkroniseraej, "NEJ");
    EXPECT_EQ(program().job().txtsökvägtyp, "0");
    EXPECT_EQ(program().job().txtschema, "Aktiv: NEJ, Spegla: NEJ, Tid: --:--");
    EXPECT_EQ(program().job().txtversionshantering, "NEJ");
    const QStringList s = summary(m);
    EXPECT_EQ(s[2], "Backupsökväg: Relativ (utökad)");
    // Without a last-run file, the time part is empty and the kind is "Okänt".
    EXPECT_EQ(s[3], "Senast körd:  (Okänt)");
    EXPECT_EQ(s[4], "Valda filtyper: *.*");
    EXPECT_EQ(s[7], "Versionshantering: NEJ");
}

// Path type "1" with option four "JA" shows only the first main folder and appends its last name
// part to the backup folder: /mnt/usb/Backup/ plus 2009. The "från" line has no space after the
// colon in this case.
TEST_F(JobRecordTest, AbsolutePathTypeShowsOnlyTheFirstMainFolder) {
    testutil::JobSpec j;
    j.name = "Abs";
    j.mainFolders = {"/home/anna/Foto/2009"};
    j.folders = {"/home/anna/Foto/2009"};
    j.backupFolder = "/mnt/usb/Backup/";
    j.options = {"NEJ", "NEJ", "1", "JA", "NEJ"};
    frmmain* m = select(j);
    QStringList s = summary(m);
    EXPECT_EQ(s[1], "Backup från en huvudmapp, totalt en mapp");
    EXPECT_EQ(s[2], "Backupsökväg: Absolut");
    EXPECT_EQ(s.mid(s.size() - 2),
              (QStringList{"Backup från:/home/anna/Foto/2009", "Backup till:    /mnt/usb/Backup/2009"}));

    // Option four is now "NEJ" with the same path type, so the target is the backup folder alone.
    JobFiles("Abs").writeOptions({"NEJ", "NEJ", "1", "NEJ", "NEJ"});
    m->comboinställningar->setCurrentIndex(-1);
    m->comboinställningar->setCurrentIndex(0);
    s = summary(m);
    EXPECT_EQ(s.mid(s.size() - 2),
              (QStringList{"Backup från: /home/anna/Foto/2009", "Backup till:    /mnt/usb/Backup/"}));
}

// The summary tells what the run does: a path type that is not exactly "1" and a versioning line
// that is not exactly "NEJ" are read as the run reads them.
TEST_F(JobRecordTest, TheSummaryReadsTheOptionsAsTheRunDoes) {
    testutil::JobSpec j = twoFolders();
    j.options = {"NEJ", "NEJ", "01", "JA", "NEJ"};
    j.versioning = {"", "doc", "", "", "/mnt/usb/Versioner"};
    frmmain* m = select(j);
    const QStringList s = summary(m);
    EXPECT_EQ(s[2], "Backupsökväg: Relativ (utökad)");
    EXPECT_EQ(s.mid(s.size() - 5),
              (QStringList{"Versionshantering:  (/mnt/usb/Versioner) Filtyper: doc.",
                           "Backup från: /home/anna/Data", "Backup till:    /mnt/usb/Backup/home/anna/Data",
                           "Backup från: /srv/Bilder", "Backup till:    /mnt/usb/Backup/srv/Bilder"}));
    EXPECT_FALSE(program().job().choices.absolute);
    EXPECT_TRUE(program().job().choices.versioning);
}

// File 8 is given one line but needs two, so an error window is expected. Fields read before the
// error keep their values, later ones stay empty or at their defaults, and the summary is not
// built.
TEST_F(JobRecordTest, AFileThatEndsTooSoonStopsTheLoadWhereItIs) {
    testutil::JobSpec j = twoFolders();
    j.programs = {"gedit"}; // .008 needs both lines
    dialogs().expectWindow("frmerror");
    frmmain* m = select(j);
    EXPECT_EQ(program().job().txtjobbnamn, "Två");
    EXPECT_EQ(program().job().txtbackupmapp, "/mnt/usb/Backup"); // read before the error
    EXPECT_EQ(program().job().txtprogramstopp, "");
    EXPECT_EQ(program().job().txtversionshantering, "NEJ");
    EXPECT_EQ(program().job().txtsammanställning, "");
    EXPECT_EQ(program().job().lblhuvudmappar, "0");
    // The system log names the place of the error.
    EXPECT_TRUE(m->txtsyslogg->toPlainText().contains("Plats: Main, comboinställningar"));

    // Selecting another job clears what the broken one left.
    testutil::JobSpec other;
    other.name = "Annan";
    other.backupFolder = "/annan";
    // The new job has no folders, so an empty folder list shows that nothing of the broken job was
    // carried over.
    select(other);
    EXPECT_EQ(program().job().txtjobbnamn, "Annan");
    EXPECT_EQ(program().job().listmappar, QStringList{});
    EXPECT_EQ(program().job().txtbackupmapp, "/annan");
}

TEST_F(JobRecordTest, ScheduleDaysAndAShortScheduleFile) {
    testutil::JobSpec j = twoFolders();
    testutil::writeJob(path("Listor"), j);
    // With four lines, "1000060" sets entries 1 and 6. The first field is "0", so the schedule is
    // inactive and the summary has no scheduling line.
    JobFiles("Två").writeFile(6, {"0", "0", "07:00", "1000060"});
    frmmain* m = select(j);
    EXPECT_EQ(program().job().chkschemadag,
              (std::array<int, 8>{0, 1, 0, 0, 0, 0, 1, 0})); // Sunday and Friday
    EXPECT_EQ(program().job().txtschema, "Aktiv: NEJ, Spegla: NEJ, Tid: 07:00");
    EXPECT_FALSE(program().job().txtsammanställning.contains("Schemaläggning"));

    // With three lines there is no day string, so every day entry is 0 while the active flag is
    // still read as 1.
    JobFiles("Två").writeFile(6, {"1", "0", "07:00"}); // no days line
    m->comboinställningar->setCurrentIndex(-1);
    m->comboinställningar->setCurrentIndex(0);
    EXPECT_EQ(program().job().chkschemadag, (std::array<int, 8>{}));
    EXPECT_EQ(program().job().chkschemaaktiv, 1);
}

// A run reads its job again and again, and a job may name a hundred thousand folders: read as it
// was, the list is the one held, each path once; read changed, the list shows the change.
TEST_F(JobRecordTest, TheFolderListShowsTheJobsFoldersOnceHoweverOftenTheJobIsRead) {
    testutil::JobSpec j = twoFolders();
    frmmain* m = select(j);
    const auto* view = m->findChild<QAbstractItemView*>("listmappar");
    ASSERT_NE(view, nullptr);
    auto shown = [view] {
        QStringList rows;
        for (int i = 0; i < view->model()->rowCount(); ++i)
            rows << view->model()->index(i, 0).data().toString();
        return rows;
    };
    EXPECT_EQ(shown(), j.folders);
    EXPECT_EQ(view->editTriggers(), QAbstractItemView::NoEditTriggers);

    // The same constData pointers after a second read show that the record and the view keep the
    // list they already hold when the file is unchanged, instead of holding a new copy.
    const QStringList held = program().job().listmappar;
    m->comboinställningar_Click();
    EXPECT_EQ(program().job().listmappar[1].constData(), held[1].constData());
    EXPECT_EQ(view->model()->index(1, 0).data().toString().constData(), held[1].constData());

    // One more folder is written, and the next read shows four rows and "4 st".
    j.folders << "/srv/Bilder/2026";
    testutil::writeJob(path("Listor"), j);
    m->comboinställningar_Click();
    EXPECT_EQ(shown(), j.folders);
    EXPECT_EQ(m->lblallamappar_label->text(), "4 st");
}
