/*
 * Tests renaming a job with the editor's rename button. The fixture writes two jobs into the group
 * folder: "Bilder", which also has optional files .006, .007 and .010, and "Musik". It then opens
 * the editor on "Bilder" with its name field disabled. Each test queues the input box answers and
 * any error report on dialogs() before clicking. It then checks the group folder's file list, the
 * editor's name fields and cmdbytnamn_Tag. The cases are a full move, refused names, a job without
 * optional files, a failed copy, and the main window following the new name.
 */
#include "core/error_dialog.h"
#include "core/job_files.h"
#include "editor/job_editor_window.h"
#include "mainwindow/main_window.h"
#include "platform/errors.h"
#include "support/fixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cerrno>

class RenameEditor : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // The group folder is set before any job is written, so writeJob and group() both point at
        // the same folder.
        prog().jobbgruppmapp = path("Listor");
        testutil::JobSpec s;
        s.name = "Bilder";
        s.folders = s.mainFolders = QStringList{work("src")};
        s.backupFolder = work("backup");
        testutil::writeJob(prog().jobbgruppmapp, s);
        // Only Bilder gets .006, .007 and .010, since they are written before the name changes to
        // Musik. That is why Musik keeps eight files in the first test while the renamed job has
        // all eleven.
        testutil::writeLines(group("Bilder.006"), {" 1 ", " 0 ", "21:30", "0200060", " 0 "});
        testutil::writeLines(group("Bilder.007"), {"2026-05-07 22:15", "Manuell"});
        testutil::writeLines(group("Bilder.010"), {"okänt innehåll"});
        s.name = "Musik";
        testutil::writeJob(prog().jobbgruppmapp, s);
        // The editor is put in the state of editing an existing "Bilder": caption set, name typed,
        // name field disabled. Only the rename button can then change the name.
        e = prog().form<frmaddmapp>();
        e->setCaption("Ändra jobb");
        e->txtnamn->setEditText("Bilder");
        e->txtnamn->setEnabled(false);
    }
    QString group(const QString& file) { return prog().jobbgruppmapp + "/" + file; }
    QStringList groupFiles() { return QDir(prog().jobbgruppmapp).entryList(QDir::Files, QDir::Name); }
    // The check is queued for the next frmerror window and passes when its text holds the given
    // part. On failure the full text is printed.
    void expectReport(const QString& contains) {
        dialogs().expectWindow("frmerror", [contains](QWidget* w) {
            const QString text = static_cast<frmerror*>(w)->lblfel->toPlainText();
            EXPECT_TRUE(text.contains(contains)) << text.toStdString();
        });
    }
    // For example, files("Musik", {".000", ".001"}) gives "Musik.000" and "Musik.001", in the
    // order of exts.
    QStringList files(const QString& name, const QStringList& exts) const {
        QStringList out;
        for (const QString& x : exts)
            out << name + x;
        return out;
    }
    const QStringList all = {".000", ".001", ".002", ".003", ".004", ".005",
                             ".006", ".007", ".008", ".009", ".010"};
    frmaddmapp* e = nullptr;
};

TEST_F(RenameEditor, MovesTheWholeSetAndCarriesTheNewName) {
    // The unknown contents of .010 are read first so the test can show that the file moved byte
    // for byte.
    const QByteArray old010 = testutil::readBytes(group("Bilder.010"));
    dialogs().expectInput("Välj nytt namn för det här jobbet.", "<Foton>");
    e->cmdbytnamn->click();
    // After the rename no "Bilder" file may remain. The list holds Musik's eight files plus all
    // eleven of the new name, sorted as groupFiles sorts.
    QStringList expected = files("Musik", {".000", ".001", ".002", ".003", ".004", ".005", ".008", ".009"});
    expected += files("«Foton»", all);
    expected.sort();
    EXPECT_EQ(groupFiles(), expected);
    EXPECT_EQ(testutil::readBytes(group("«Foton».010")), old010);
    // The typed "<Foton>" comes back as "«Foton»", so the renamed files and both name fields carry
    // the converted form.
    EXPECT_EQ(e->txtnamn->currentText(), "«Foton»");
    EXPECT_EQ(e->lbljobbnamn->text(), "«Foton»");
    // "1" in cmdbytnamn_Tag records that a rename took place.
    EXPECT_EQ(e->cmdbytnamn_Tag, "1");
}

// A refused name opens the box again with the name as typed; cancelling then changes nothing.
TEST_F(RenameEditor, ARefusedNameIsOfferedAgainAsTypedAndCancellingChangesNothing) {
    const QStringList before = groupFiles();
    // The first click gets an empty answer, which cancels at once and changes nothing.
    dialogs().expectInput("Välj nytt namn", "");
    e->cmdbytnamn->click();
    const struct {
        QString typed, why;
    } refused[] = {
        {"Bilder", "Namnet finns redan!"},
        {"Musik", "Namnet finns redan!"},
        // Not one file name: a separator would put the files elsewhere, a dot would hide the job.
        {"Semester/2024", "Namnet för det här jobbet innehåller ett otillåtet tecken."},
        {".dold", "Namnet för det här jobbet får inte börja med en punkt (.)"},
        {"..", "Namnet för det här jobbet får inte börja med en punkt (.)"},
    };
    // Each refused name is answered, then reported, and the box opens again. "Bilder" is refused
    // because it is this job's own name, which is taken.
    for (const auto& r : refused) {
        dialogs().expectInput("Välj nytt namn", r.typed);
        expectReport(r.why);
    }
    dialogs().expectInput("Välj nytt namn", "");
    e->cmdbytnamn->click();
    QStringList offered;
    for (const auto& call : dialogs().calls())
        if (call.kind == platform::Dialogs::Kind::Input)
            offered << call.start;
    // Seven boxes in all. The first click offers "Bilder". The second click offers "Bilder", then
    // each of the five refused names exactly as typed, before the empty answer cancels.
    EXPECT_EQ(offered, QStringList({"Bilder", "Bilder", "Bilder", "Musik", "Semester/2024", ".dold", ".."}));
    EXPECT_EQ(groupFiles(), before);
    EXPECT_EQ(e->txtnamn->currentText(), "Bilder");
    // No rename happened, so the tag is left empty or "0".
    EXPECT_TRUE(e->cmdbytnamn_Tag.isEmpty() || e->cmdbytnamn_Tag == "0");
}

TEST_F(RenameEditor, AJobWithoutOptionalFilesIsRenamed) {
    // Only the optional files are removed, so .000 to .005 are left and the job still exists.
    for (const char* ext : {".006", ".007", ".008", ".009", ".010"})
        QFile::remove(group(QString("Bilder") + ext));
    dialogs().expectInput("Välj nytt namn", "Foton 2024");
    e->cmdbytnamn->click();
    EXPECT_TRUE(JobFiles("Foton 2024").exists());
    EXPECT_FALSE(JobFiles("Bilder").exists());
    EXPECT_TRUE(QFile::exists(group("Foton 2024.005")));
    // An optional file absent under the old name is not created under the new one.
    EXPECT_FALSE(QFile::exists(group("Foton 2024.006")));
}

TEST_F(RenameEditor, AFailedCopyLeavesTheOldJobWholeAndNoHalfJob) {
    const QStringList before = groupFiles();
    // ENOSPC is injected on the fourth target file. The group list must still match the earlier
    // one afterwards, so any new files written before the fault must be gone again.
    platform::injectFault(group("Foton.003"), ENOSPC);
    dialogs().expectInput("Välj nytt namn", "Foton");
    expectReport("Jobb, byt namn");
    e->cmdbytnamn->click();
    EXPECT_EQ(groupFiles(), before);
    EXPECT_EQ(e->txtnamn->currentText(), "Bilder");
    EXPECT_NE(e->cmdbytnamn_Tag, "1");
}

TEST_F(RenameEditor, TheMainWindowListShowsTheNewNameSelected) {
    testutil::JobSpec other;
    other.name = "Arkiv";
    other.backupFolder = work("backup");
    // With Arkiv, the sorted list reads Arkiv, Bilder, Musik, which puts Bilder at index 1.
    testutil::writeJob(prog().jobbgruppmapp, other);
    frmmain* m = prog().form<frmmain>();
    m->cmdload_Click();
    m->comboinställningar->setCurrentIndex(m->comboinställningar->findText("Bilder"));
    ASSERT_EQ(m->comboinställningar->currentIndex(), 1);

    // The new name sorts last, so the old position would select another job.
    dialogs().expectInput("Välj nytt namn", "Ödemark");
    e->cmdbytnamn->click();
    EXPECT_EQ(m->comboinställningar->currentText(), "Ödemark");
    // The check goes through the list widget as well as the combo box, since both must follow the
    // new name.
    ASSERT_NE(m->listinställningar->currentItem(), nullptr);
    EXPECT_EQ(m->listinställningar->currentItem()->text(), "Ödemark");
    EXPECT_EQ(program().job().txtjobbnamn, "Ödemark");

    // Cancelling the editor asks for a reload, which keeps the renamed job selected.
    e->cmdstäng_Click();
    EXPECT_TRUE(m->chkload);
    // Form_Activate performs the reload that chkload requested. The selection must then still be
    // "Ödemark".
    m->Form_Activate();
    EXPECT_EQ(m->comboinställningar->currentText(), "Ödemark");
    EXPECT_EQ(m->listinställningar->currentItem()->text(), "Ödemark");
}
