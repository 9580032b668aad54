// The main window's commands for a new job, editing a job and deleting a job, and when they are
// within reach.
#include "core/job_files.h"
#include "core/module1.h"
#include "core/operations.h"
#include "core/program.h"
#include "editor/excluded_folders.h"
#include "editor/job_editor_window.h"
#include "mainwindow/main_window.h"
#include "platform/dialogs.h"
#include "run/backup_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace {

// A fresh editor for this opening: one left loaded by an earlier use is unloaded first. Returns
// nullptr when the loaded editor is busy saving.
frmaddmapp* freshEditor() {
    if (frmaddmapp* old = program().loaded<frmaddmapp>()) {
        if (old->saving())
            return nullptr;
        program().unload<frmaddmapp>();
    }
    return program().form<frmaddmapp>();
}

// Shows the editor modally; afterwards nothing of this opening stays loaded.
void showEditor(frmaddmapp* editor) {
    program().dialogs.showModal(editor);
    if (program().loaded<frmaddmapp>() == editor && !editor->saving())
        program().unload<frmaddmapp>();
}

// The main window's commands that the backup window or an operation puts out of reach. A click on
// the main window while the backup window shows hides the toolbar's job items and switches off the
// quick start's and the job column's commands; while an operation holds the gate, every command
// that opens, changes, deletes or runs a job is disabled, so that neither a click, a key nor an
// accessibility client reaches it.
struct Command {
    const char* name;
    bool hiddenBesideBackup;
    bool offBesideBackup;
    bool job;
};
const Command kCommands[] = {
    {"picnytt", true, false, true},          {"picändra", true, false, true},
    {"pictabort", true, false, true},        {"picschema", true, false, false},
    {"cmduppdateraallt", true, false, true}, {"cmduppdatera", true, false, true},
    {"cmdsnabbnytt", false, true, true},     {"cmdsnabbschema", false, true, false},
    {"cmdbackupdirekt", false, true, true},
};

} // namespace

void frmmain::showJobCommands() {
    Program& p = program();
    const frmutförbackup* b = p.loaded<frmutförbackup>();
    const bool backupVisible = b && b->isVisible();
    const OperationGate& gate = p.operations();
    for (QWidget* w : {static_cast<QWidget*>(comboinställningar), static_cast<QWidget*>(combomappar_list),
                       static_cast<QWidget*>(listinställningar)})
        if (w)
            w->setEnabled(!backupVisible);
    // A screen reader reads why beside the unavailable command.
    const QString why = gate.busy() ? gate.refusalText() : QString();
    for (const Command& c : kCommands) {
        auto* w = findChild<QWidget*>(QString::fromUtf8(c.name));
        if (!w)
            continue;
        if (c.hiddenBesideBackup)
            w->setVisible(!backupVisible);
        if (c.offBesideBackup || c.job)
            w->setEnabled(!(c.offBesideBackup && backupVisible) && !(c.job && gate.busy()));
        if (c.job)
            w->setAccessibleDescription(why);
    }
}

bool frmmain::refusedWhileBusy() {
    Program& p = program();
    const OperationGate& gate = p.operations();
    const frmutförbackup* b = p.loaded<frmutförbackup>();
    if (!gate.busy() && !(b && b->runGoingOn()))
        return false;
    // Said without waiting: a box that waited would hold up the run that goes on.
    p.dialogs.notify(gate.busy() ? gate.refusalText()
                                 : OperationGate::refusalText(QStringLiteral("backupkörning")),
                     platform::MsgIcon::Information);
    return true;
}

void frmmain::cmdny_Click() {
    program().schema_avstängt = 0;
    if (refusedWhileBusy())
        return;
    frmaddmapp* e = freshEditor();
    if (!e)
        return;
    e->setCaption(QStringLiteral("Nytt jobb"));
    e->lbljobbnamn->setText(QStringLiteral("[namnlös]"));
    e->listexfiler->addItem(QStringLiteral("Thumbs.db"));
    try {
        for (int i = 1; i <= 99; ++i) {
            const QString name = QStringLiteral("Backup ") + QString::number(i);
            if (!JobFiles(name).exists()) {
                e->txtnamn->setEditText(name);
                break;
            }
        }
    } catch (...) {
        // The editor opens even when the name search fails.
    }
    showEditor(e);
}

void frmmain::cmdändra_Click() {
    program().schema_avstängt = 0;
    if (comboinställningar->currentIndex() == -1 || refusedWhileBusy())
        return;
    if (program().loaded<frmaddmapp>() && program().loaded<frmaddmapp>()->saving())
        return;
    program().unload<frmaddmapp>();
    ändra_inställning();
    frmaddmapp* e = program().form<frmaddmapp>();
    e->setCaption(QStringLiteral("Ändra jobb"));
    showEditor(e);
}

void frmmain::ändra_inställning() {
    program().schema_avstängt = 0;
    if (comboinställningar->currentIndex() == -1)
        return;
    frmaddmapp* e = program().form<frmaddmapp>();
    try {
        e->combomappar->addItems(record().combomappar);
        e->lstFoundFiles->addItems(record().listmappar);
        e->listexmappar += record().listexmappar;
        e->cmdexmappar->setText(excludedFoldersCaption(int(e->listexmappar.size())));

        e->txtbackupmapp->setEditText(record().txtbackupmapp);
        e->txtnamn->setEditText(comboinställningar->currentText());
        e->txtpattern.setText(record().txtpattern);
        e->txtexpattern.setText(record().txtexpattern);
        e->txtexfiler.setText(record().txtexfiler);
        e->txtexmb->setText(record().txtexmb);
        e->txtmappfilter.setText(record().txtmappfilter);
        e->txtstartstopp_stopp.setText(record().txtprogramstopp);
        e->txtstartstopp_start.setText(record().txtprogramstart);

        // An existing job gets a new name only through the rename button.
        e->cmdbytnamn->setVisible(true);
        e->txtnamn->setEnabled(false);
        e->lblCount2->setText(QString::number(e->lstFoundFiles->count()));

        const JobFiles::Choices c = record().choices;
        e->chkuppdateramappar->setChecked(c.rescan);
        e->chksynkroniseraej->setChecked(c.preventMirror);
        e->chkabsolutsökväg_huvudmapp->setChecked(c.createMainFolder);
        e->chkignorerasaknadenhet->setChecked(c.ignoreMissingDrive);
        e->optsökvägtyp[c.absolute ? 1 : 0]->setChecked(true);
        if (e->combomappar->count() > 0)
            e->combomappar->setCurrentRow(0);

        // The box comes before the version folder: ticking it proposes a folder that the stored
        // one then replaces.
        e->chkversionshantering->setChecked(c.versioning);
        e->txtversionpattern.setText(record().txtversionpattern);
        e->txtversion_mb->setText(record().txtversion_mb);
        e->txtversionmax->setText(record().txtversionmax);
        e->txtversionmapp->setText(record().txtversionmapp);
    } catch (const platform::RunError& err) {
        Module1::logga_meddelande(err, -1, QStringLiteral("Ett fel uppstod."),
                                  QStringLiteral("Main, ändra jobb"));
    }
}

void frmmain::cmdtabort_Click() {
    program().schema_avstängt = 0;
    if (comboinställningar->currentIndex() == -1)
        return;
    // A run or another operation may be reading this job's files.
    if (refusedWhileBusy())
        return;
    const QString name = comboinställningar->currentText();
    if (program().dialogs.msgBox(QStringLiteral("Vill du ta bort det här jobbet (") + name +
                                     QStringLiteral(")?"),
                                 platform::MsgButtons::YesNo, platform::MsgIcon::Question,
                                 QStringLiteral("Ta bort")) != platform::Answer::Yes)
        return;
    // One may have begun while the question waited.
    Operation operation(QStringLiteral("borttagning av jobb"));
    if (!operation) {
        refusedWhileBusy();
        return;
    }
    try {
        JobFiles(name).remove(9);
    } catch (const platform::RunError& err) {
        Module1::logga_meddelande(err, -1, QStringLiteral("Ett fel uppstod."),
                                  QStringLiteral("Main, ta bort jobb"));
        return;
    }
    operation.release();
    comboinställningar->clear();
    listinställningar->clear();
    töm_datafält();
    cmdload_Click();
}
