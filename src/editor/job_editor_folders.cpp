// Main folders, the job's folder list, the folder scan in the editor and the excluded folders.
#include "core/module1.h"
#include "core/program.h"
#include "editor/excluded_folders.h"
#include "editor/folder_scan.h"
#include "editor/job_editor_window.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/vb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QShortcut>

namespace {

// The backup window when a run is going on, else nullptr. Never loads the window.
RunServices* runningBackup() {
    RunServices& b = program().run();
    return b.runGoingOn() ? &b : nullptr;
}

void appendRunLogLine(RunServices* b, const QString& text) {
    // Each run-log line starts on a new line with the time, and callers pass text that begins with
    // a blank.
    b->appendProgressText(QStringLiteral("\n") + platform::timeText(program().clock.now()) + text);
}

QStringList listItems(const QListWidget* list) {
    QStringList out;
    out.reserve(list->count());
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Clears first, so the list holds just these items afterwards.
void setListItems(QListWidget* list, const QStringList& items) {
    list->clear();
    list->addItems(items);
}

// Watches the editor while a folder is added: no closing, and key releases of the folder list.
class FolderAreaFilter : public QObject {
  public:
    FolderAreaFilter(frmaddmapp* editor) : QObject(editor), editor_(editor), list_(editor->lstFoundFiles) {}

  protected:
    // Events also come while the editor's children are destroyed, after its own destructor: the
    // editor is touched only for the two events that never come then.
    bool eventFilter(QObject* watched, QEvent* e) override {
        // A close while a folder add is busy is refused, so the editor cannot go away under the
        // scan whose callbacks use it.
        if (e->type() == QEvent::Close && watched == editor_ && editor_->folderScanBusy()) {
            e->ignore();
            return true;
        }
        // The key release is passed on, not consumed, so the list still handles it as usual.
        if (e->type() == QEvent::KeyRelease && watched == list_)
            editor_->lstFoundFiles_KeyUp(static_cast<QKeyEvent*>(e)->key());
        return false;
    }

  private:
    frmaddmapp* editor_;
    const QObject* list_;
};

} // namespace

// ---- main folders and folder list ------------------------------------------------------------

void frmaddmapp::connectFolderControls() {
    // One filter, owned by the editor, watches both the editor and lstFoundFiles. The Escape
    // shortcut starts disabled and is on only while beginFolderAdd has it enabled.
    auto* filter = new FolderAreaFilter(this);
    installEventFilter(filter);
    lstFoundFiles->installEventFilter(filter);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setEnabled(false);
    folderEscape_ = escape;
    // Escape acts only while cmdexit is enabled, the same state as the visible cancel button.
    QObject::connect(escape, &QShortcut::activated, this, [this] {
        if (cmdexit->isEnabled())
            cmdexit_Click();
    });

    QObject::connect(cmdhämtamapp, &QPushButton::clicked, this, [this] { cmdhämtamapp_Click(); });
    QObject::connect(cmdtabortmappar, &QPushButton::clicked, this, [this] { cmdtabortmappar_Click(); });
    QObject::connect(cmduppdatera, &QPushButton::clicked, this, [this] { cmduppdatera_Click(); });
    QObject::connect(cmdmappfullskärm, &QPushButton::clicked, this, [this] { cmdmappfullskärm_Click(); });
    QObject::connect(cmdexit, &QPushButton::clicked, this, [this] { cmdexit_Click(); });
    QObject::connect(cmdexmappar, &QPushButton::clicked, this, [this] { cmdexmappar_Click(); });
    // Row changes made by the editor's own edits of the main-folder list set editingFolderLists_,
    // so they do not run combomappar_Click.
    QObject::connect(combomappar, &QListWidget::currentRowChanged, this, [this] {
        if (!editingFolderLists_)
            combomappar_Click();
    });
    acceptDrops(combomappar, [this](const QStringList& paths) { combomappar_OLEDragDrop(paths); });
    acceptDrops(lstFoundFiles, [this](const QStringList& paths) { lstFoundFiles_OLEDragDrop(paths); });
}

// True when folder equals or lies below any main folder, so a folder inside one already listed is
// not made a main folder of its own.
bool frmaddmapp::coveredByMainFolder(const QString& folder) const {
    for (int i = 0; i < combomappar->count(); ++i)
        if (platform::isSameOrBelow(folder, combomappar->item(i)->text()))
            return true;
    return false;
}

// Folder changes are refused while a folder is being added and while saving() holds.
bool frmaddmapp::folderInputBlocked() const {
    return folderBusy_ || saving();
}

void frmaddmapp::setLblCount(const QString& text) {
    lblCount->setText(text);
    lblCount_Change();
}

// In a sync run (main window tag "sync") the run is also given the count, behind its label text.
void frmaddmapp::lblCount_Change() {
    if (program().mainWindow().tag() == QLatin1String("sync"))
        program().run().setSyncFolderCount(QStringLiteral("Antal inlästa mappar: ") + lblCount->text());
}

void frmaddmapp::showTotal() {
    lblCount2->setText(QString::number(lstFoundFiles->count()));
}

void frmaddmapp::dirList_Change() {
    lblmapp = dirList;
}

// With the drive's volume present the folder moves to it; otherwise the drive selection goes back
// to the volume of the current folder.
void frmaddmapp::drvList_Change() {
    if (platform::volumePresent(drvList)) {
        dirList = drvList;
        dirList_Change();
    } else {
        drvList = platform::volumeRoot(dirList);
    }
}

// A folder that does not exist raises error 76 before anything changes. The drive is set first
// because drvList_Change moves the folder to the drive root; setting the folder last keeps the
// folder asked for.
void frmaddmapp::setDriveAndFolder(const QString& folder) {
    if (!platform::folderExists(folder))
        platform::throwError(76);
    drvList = platform::volumeRoot(folder);
    drvList_Change();
    dirList = folder;
    dirList_Change();
}

// Disables every control that could start another folder change and shows cmdexit as the bold,
// enabled cancel button. endFolderAdd must follow every call, also after an error, or the controls
// stay disabled and closing stays refused.
void frmaddmapp::beginFolderAdd() {
    folderBusy_ = true;
    for (QWidget* w :
         {static_cast<QWidget*>(cmdhämtamapp), static_cast<QWidget*>(chksubmapp),
          static_cast<QWidget*>(cmdexmappar), static_cast<QWidget*>(Frame3), static_cast<QWidget*>(cmdstäng),
          static_cast<QWidget*>(cmdok), static_cast<QWidget*>(cmduppdatera),
          static_cast<QWidget*>(cmdtabortmappar), static_cast<QWidget*>(cmdmappfullskärm)})
        w->setEnabled(false);
    cmdexit->show();
    cmdexit->setEnabled(true);
    QFont f = cmdexit->font();
    f.setBold(true);
    cmdexit->setFont(f);
    static_cast<QShortcut*>(folderEscape_)->setEnabled(true);
}

void frmaddmapp::endFolderAdd() {
    for (QWidget* w :
         {static_cast<QWidget*>(cmdhämtamapp), static_cast<QWidget*>(chksubmapp),
          static_cast<QWidget*>(cmdexmappar), static_cast<QWidget*>(Frame3), static_cast<QWidget*>(cmdstäng),
          static_cast<QWidget*>(cmdok), static_cast<QWidget*>(cmduppdatera),
          static_cast<QWidget*>(cmdtabortmappar), static_cast<QWidget*>(cmdmappfullskärm)})
        w->setEnabled(true);
    static_cast<QShortcut*>(folderEscape_)->setEnabled(false);
    QFont f = cmdexit->font();
    f.setBold(false);
    cmdexit->setFont(f);
    cmdexit->setEnabled(false);
    cmdexit->hide();
    folderBusy_ = false;
}

// A folder without its subfolders does not go with the rescan option, so the option is disabled,
// and unticked with an information message only when it was ticked.
void frmaddmapp::untickRescanOption() {
    chkuppdateramappar->setEnabled(false);
    if (!chkuppdateramappar->isChecked())
        return;
    chkuppdateramappar->setChecked(false);
    Module1::logga_meddelande(
        0, -1,
        QStringLiteral(
            "INFORMATION:\r\nDu har valt att lägga till en mapp utan att inkludera dess undermappar. Detta "
            "kan inte kombineras med alternativet \"Känn av ändringar i mappstrukturen\", och "
            "alternativet har därför valts bort."),
        QString());
}

// With subfolders the folder is scanned; without, only the folder itself is added, counted as 1,
// and made a main folder unless one covers it. The tag is cleared so an earlier cancel does not
// stop this add.
void frmaddmapp::cmdSearch_Click() {
    if (folderInputBlocked())
        return; // a drop or click that arrives while a folder is being added
    cmdexit_Tag.clear();
    beginFolderAdd();
    if (chksubmapp->isChecked()) {
        starta_sökning();
    } else {
        const QString folder = dirList;
        if (!coveredByMainFolder(folder))
            combomappar->addItem(folder);
        lblmapp = folder;
        lstFoundFiles->addItem(folder);
        setLblCount(QStringLiteral("1"));
        showTotal();
        untickRescanOption();
    }
    endFolderAdd();
}

// Scans lblmapp into lstFoundFiles, or in a sync run into the run's sync folder list. Nothing
// happens when the run has a cancel request or the folder is missing.
void frmaddmapp::starta_sökning() {
    cmdexit_Tag.clear();
    if (program().run().cancelRequested())
        return;
    if (lblmapp.isEmpty() || !platform::folderExists(lblmapp))
        return;
    const bool sync = program().mainWindow().tag() == QLatin1String("sync");
    QStringList* syncList = sync ? program().run().syncFolders() : nullptr;
    if (!sync && !coveredByMainFolder(lblmapp))
        combomappar->addItem(lblmapp);

    // Found folders gather in pending and reach the list only at each progress call, at most every
    // 20 ms and once at the end, rather than one by one.
    QStringList pending;
    auto flush = [&](int count) {
        if (!pending.isEmpty()) {
            lstFoundFiles->addItems(pending);
            pending.clear();
        }
        setLblCount(QString::number(count));
        showTotal();
    };
    FolderScan::Options o;
    o.subfolders = chksubmapp->isChecked();
    // The job's backup and version folders are left out wherever the scan meets them.
    o.leaveOut = {txtbackupmapp->currentText(), txtversionmapp->text()};
    // cmdexit_Click sets this tag once the user confirms; the scan sees it at the next folder
    // entered.
    o.cancelled = [this] { return cmdexit_Tag == QLatin1String("avbryt"); };
    o.found = [&](const QString& path, int) {
        if (syncList)
            *syncList << path;
        else
            pending << path;
    };
    o.progress = flush;
    int count = 0;
    try {
        count = FolderScan::run(lblmapp, o);
    } catch (const platform::RunError& e) {
        // The folders gathered before the error are still added to the list before the error is
        // reported.
        flush(count);
        Module1::logga_meddelande(e, -1, QStringLiteral("Ett fel uppstod."),
                                  QStringLiteral("addmapp, starta sökning"));
    }
}

// With a run going on, the status text is cleared and the error is also written as a line of the
// run log; otherwise it is only reported through logga_meddelande, with the folder on a line of
// its own.
void frmaddmapp::reportRescanMissing(RunServices* run, const QString& folder) {
    if (run) {
        run->setStatusText(QString());
        Module1::logga_meddelande(
            -1, 0,
            QStringLiteral("FEL! Mappen finns inte på den här datorn, och kan inte uppdateras. ") + folder,
            QStringLiteral("Uppdatera mappstruktur"));
        appendRunLogLine(run, QStringLiteral(" FEL: Mappen finns inte på den här datorn och kan inte "
                                             "uppdateras (") +
                                  folder + QStringLiteral(")"));
    } else {
        Module1::logga_meddelande(
            0, -1,
            QStringLiteral("FEL! Mappen finns inte på den här datorn, och kan inte uppdateras.\r\n") + folder,
            QStringLiteral("Uppdatera mappstruktur"));
    }
}

// Fills fresh with the folders found and unreadable with those that could not be read, and returns
// false when the user cancelled. Without subfolders, fresh holds only the folder itself and
// nothing is scanned. endFolderAdd runs on every exit, and an exception is passed on after it.
bool frmaddmapp::rescanFolder(RunServices* run, const QString& folder, QStringList& fresh,
                              QStringList& unreadable) {
    if (!chksubmapp->isChecked()) {
        fresh << folder;
        untickRescanOption();
        return true;
    }
    cmdexit_Tag.clear();
    beginFolderAdd();
    FolderScan::Options o;
    // The job's own folders are no source, whatever name the scan meets them by.
    o.leaveOut = {txtbackupmapp->currentText(), txtversionmapp->text()};
    o.cancelled = [this] { return cmdexit_Tag == QLatin1String("avbryt"); };
    o.found = [&fresh](const QString& path, int) { fresh << path; };
    o.unreadable = [&unreadable, run](const QString& path, const platform::RunError& e) {
        unreadable << path;
        // What lies below it is not known, so the run's copy would not say it is missed.
        if (run)
            run->unreadableSource(path, e);
    };
    o.progress = [this](int n) { setLblCount(QString::number(n)); };
    if (run) {
        // The run's count takes the files seen here, and reads these folders no more.
        o.filePattern = run->countPattern();
        o.keepEntries = true; // so the run after it need not list these folders again
        o.read = [run](const QString& path, platform::FolderFiles&& seen) {
            run->sourceFolderRead(path, std::move(seen));
        };
    }
    try {
        FolderScan::run(folder, o);
    } catch (...) {
        endFolderAdd();
        throw;
    }
    endFolderAdd();
    // A cancel confirmed after the last folder was entered still counts, so the partial result is
    // thrown away.
    return cmdexit_Tag != QLatin1String("avbryt");
}

// Returns how many listed folders lay at or below folder before. Entries outside it are kept, the
// fresh scan is added, and an old entry below a folder that is unreadable now, but not found
// again, is carried over. Example: old {F, F/a, F/a/x, G}, fresh {F, F/a}, unreadable {F/a}: kept
// {G}, carried {F/a/x}, before 3, and the list is given {G, F, F/a, F/a/x}.
int frmaddmapp::replaceRescanned(int row, const QString& folder, const QStringList& fresh,
                                 const QStringList& unreadable) {
    const QStringList all = listItems(lstFoundFiles);
    QStringList kept;
    kept.reserve(all.size());
    QStringList carried;
    const QSet<QString> freshSet(fresh.begin(), fresh.end());
    int before = 0;
    for (const QString& e : all) {
        if (!platform::isSameOrBelow(e, folder)) {
            kept << e;
            continue;
        }
        ++before;
        // Folders below one that could not be read this time are still known to the job.
        if (freshSet.contains(e))
            continue;
        for (const QString& u : unreadable)
            if (e != u && platform::isSameOrBelow(e, u)) {
                carried << e;
                break;
            }
    }
    editingFolderLists_ = true;
    // The main folder is taken out and added again only if no other main folder covers it;
    // editingFolderLists_ keeps these row changes from running combomappar_Click.
    delete combomappar->takeItem(row);
    combomappar->setCurrentRow(-1);
    if (!coveredByMainFolder(folder))
        combomappar->addItem(folder);
    setListItems(lstFoundFiles, kept + fresh + carried);
    editingFolderLists_ = false;
    // The count label shows the size of the fresh scan; the total label shows the whole list.
    setLblCount(QString::number(fresh.size()));
    showTotal();
    return before;
}

// Excluded folders are dropped from the new list before counting, so the after count is what the
// job keeps.
void frmaddmapp::reportRescanned(const QString& folder, int before) {
    rensa_exmappar();
    const int after = lstFoundFiles->count();
    showTotal();
    Module1::logga_meddelande(
        0, -1,
        QStringLiteral("Mappstrukturen har uppdaterats.\r\n") + folder + QStringLiteral("\r\n\r\nFöre: ") +
            platform::countText(before, QStringLiteral("mapp"), QStringLiteral("mappar")) +
            QStringLiteral("\r\nEfter: ") +
            platform::countText(after, QStringLiteral("mapp"), QStringLiteral("mappar")),
        QString());
    program().systemLog().append(
        QStringLiteral("Mappstrukturen har uppdaterats för mappen \"") + folder +
        QStringLiteral("\". Före: ") +
        platform::countText(before, QStringLiteral("mapp"), QStringLiteral("mappar")) +
        QStringLiteral(". Efter: ") +
        platform::countText(after, QStringLiteral("mapp"), QStringLiteral("mappar")));
}

// Rescans the marked main folder. Nothing happens while a folder add runs, and the user is asked
// to mark one when none is. The system-log start line and the before-and-after report are written
// only when the main window's tag is empty. During a backup run the scan also feeds the run's file
// count and status text.
void frmaddmapp::uppdatera_innehåll() {
    if (folderBusy_)
        return;
    RunServices* run = runningBackup();
    setLblCount(QString());
    const int row = combomappar->currentRow();
    if (row < 0) {
        Module1::logga_meddelande(
            0, -1, QStringLiteral("Du måste markera en huvudmapp för att uppdatera dess undermappar."),
            QString());
        return;
    }
    const QString folder = combomappar->item(row)->text();
    const bool byUser = program().mainWindow().tag().isEmpty();
    try {
        if (byUser)
            program().systemLog().append(QStringLiteral("Uppdaterar mappstruktur för mappen \"") + folder +
                                         QStringLiteral("\"."));
        if (run)
            run->setStatusText(QStringLiteral("Läser in ") + folder);

        if (!platform::folderExists(folder)) {
            reportRescanMissing(run, folder);
            return;
        }

        // The folder is scanned first; the lists change only when the scan has run to its end,
        // so a cancelled or failed rescan never drops the main folder or its known subfolders.
        setDriveAndFolder(folder);
        QStringList fresh;
        QStringList unreadable;
        if (!rescanFolder(run, folder, fresh, unreadable)) {
            setLblCount(QString());
            if (run)
                run->setStatusText(QString());
            return;
        }
        const int before = replaceRescanned(row, folder, fresh, unreadable);
        if (byUser)
            reportRescanned(folder, before);
        if (run)
            run->setStatusText(QString());
    } catch (const platform::RunError& e) {
        // An error can come while the lists are being edited, so the flag is reset here; left set,
        // row changes would stop reaching combomappar_Click.
        editingFolderLists_ = false;
        if (run)
            run->setStatusText(QString());
        Module1::logga_meddelande(e, -1,
                                  QStringLiteral("Ett fel uppstod när mappstrukturen skulle uppdateras."),
                                  QStringLiteral("Jobb, uppdatera mappstruktur"));
    }
}

void frmaddmapp::cmduppdatera_Click() {
    uppdatera_innehåll();
}

// Removes the marked main folder and every listed folder at or below it; the excluded folders are
// left as they are.
void frmaddmapp::cmdtabortmappar_Click() {
    if (folderInputBlocked())
        return;
    const int row = combomappar->currentRow();
    if (row < 0)
        return;
    const QString folder = combomappar->item(row)->text();
    QStringList kept;
    for (const QString& e : listItems(lstFoundFiles))
        if (!platform::isSameOrBelow(e, folder))
            kept << e;
    editingFolderLists_ = true;
    setListItems(lstFoundFiles, kept);
    delete combomappar->takeItem(row);
    combomappar->setCurrentRow(-1);
    editingFolderLists_ = false;
    showTotal();
}

// Delete removes every selected item, from the end so indices stay valid; the total is refreshed
// after any key.
void frmaddmapp::lstFoundFiles_KeyUp(int key) {
    if (key == Qt::Key_Delete && !folderInputBlocked()) {
        for (int i = lstFoundFiles->count() - 1; i >= 0; --i)
            if (lstFoundFiles->item(i)->isSelected())
                delete lstFoundFiles->takeItem(i);
    }
    showTotal();
}

void frmaddmapp::combomappar_Click() {
    QListWidgetItem* it = combomappar->currentItem();
    if (!it)
        return;
    const QString folder = it->text();
    // Empty and network paths are skipped without any check of the folder.
    if (folder.isEmpty() || platform::isNetworkPath(folder))
        return;
    const QString place = QStringLiteral("Jobb, listval: huvudmapp");
    try {
        if (platform::folderExists(folder)) {
            setDriveAndFolder(folder);
            return;
        }
        const QString msg = QStringLiteral("FEL! Mappen \"") + folder + QStringLiteral("\" finns inte!");
        if (RunServices* run = runningBackup()) {
            Module1::logga_meddelande(-1, 0, msg, place);
            appendRunLogLine(
                run, QStringLiteral(" FEL: Mappen finns inte på den här datorn och kan inte uppdateras (") +
                         folder + QStringLiteral(")"));
        } else {
            Module1::logga_meddelande(0, isVisible() ? -1 : 0, msg, place);
        }
    } catch (const platform::RunError& e) {
        Module1::logga_meddelande(e, -1, QStringLiteral("Ett fel uppstod."), place);
    }
}

// Each dropped path becomes the current folder and is added as if chosen by hand. The first path
// that fails stops the rest, and those before it stay added.
void frmaddmapp::addDroppedFolders(const QStringList& paths) {
    if (folderInputBlocked())
        return; // folders dropped while a scan runs are refused, never added half-way
    for (const QString& p : paths) {
        try {
            setDriveAndFolder(p);
        } catch (const platform::RunError& e) {
            Module1::logga_meddelande(e, -1, QStringLiteral("Ett fel uppstod."),
                                      QStringLiteral("Mapp, drag n drop, mapplista"));
            return;
        }
        cmdSearch_Click();
    }
}

void frmaddmapp::combomappar_OLEDragDrop(const QStringList& paths) {
    addDroppedFolders(paths);
}

void frmaddmapp::lstFoundFiles_OLEDragDrop(const QStringList& paths) {
    addDroppedFolders(paths);
}

void frmaddmapp::cmdhämtamapp_Click() {
    if (folderInputBlocked())
        return;
    // Opens at the main folder marked in the list, when one is.
    const QString folder =
        bläddra_efter_mapp(0, 0x150, QStringLiteral("Leta upp mappen du vill lägga till, och klicka på Välj"),
                           combomappar->currentItem() ? combomappar->currentItem()->text() : QString());
    if (folder.isEmpty())
        return;
    // The scan disables the button and the focus moved on to the folder list, where the next
    // Return pressed OK: it comes back to the button, ready for the next folder.
    const auto focusBack = qScopeGuard([this] {
        if (cmdhämtamapp->isEnabled() && cmdhämtamapp->isVisible())
            cmdhämtamapp->setFocus(Qt::OtherFocusReason);
    });
    try {
        if (!platform::folderExists(folder)) {
            Module1::logga_meddelande(
                0, -1, QStringLiteral("Mappen \"") + folder + QStringLiteral("\" finns inte!"), QString());
            return;
        }
        setDriveAndFolder(folder);
        cmdSearch_Click();
    } catch (const platform::RunError& e) {
        Module1::logga_meddelande(e, -1, QStringLiteral("Ett fel uppstod."),
                                  QStringLiteral("Jobb, Välj mapp"));
    }
}

void frmaddmapp::cmdexit_Click() {
    // Only sets the tag; the scan stops when it next checks cancelled. Answering No leaves the
    // scan running.
    if (program().dialogs.msgBox(QStringLiteral("Vill du avbryta?"), platform::MsgButtons::YesNo,
                                 platform::MsgIcon::Question,
                                 QStringLiteral("Avbryta?")) == platform::Answer::Yes)
        cmdexit_Tag = QStringLiteral("avbryt");
}

// Shows all listed folders in the excluded-folders dialog reduced to one list; no takeOver is set,
// so nothing comes back.
void frmaddmapp::cmdmappfullskärm_Click() {
    if (folderInputBlocked())
        return;
    frmexmappar* d = program().form<frmexmappar>();
    d->List1->addItems(listItems(lstFoundFiles));
    d->showSingleList();
    program().dialogs.showModal(d);
    program().unload<frmexmappar>();
}

// ---- excluded folders ------------------------------------------------------------------------

void frmaddmapp::cmdexmappar_Click() {
    if (folderInputBlocked())
        return;
    // The dialog starts with every listed folder on the left and the present exclusions on the
    // right. On OK the two lists replace lstFoundFiles and listexmappar, and the button caption
    // shows the new count.
    frmexmappar* d = program().form<frmexmappar>();
    d->List1->addItems(listItems(lstFoundFiles));
    d->List2->addItems(listexmappar);
    d->takeOver = [this](const QStringList& folders, const QStringList& excluded) {
        listexmappar = excluded;
        setListItems(lstFoundFiles, folders);
        showTotal();
        cmdexmappar->setText(excludedFoldersCaption(int(listexmappar.size())));
    };
    program().dialogs.showModal(d);
    program().unload<frmexmappar>();
}

// The list is rewritten only when at least one excluded folder was found in it.
void frmaddmapp::rensa_exmappar() {
    QStringList folders = listItems(lstFoundFiles);
    if (removeExcludedFolders(folders, listexmappar) > 0)
        setListItems(lstFoundFiles, folders);
}

// Only the excluded list changes; folders dropped from it are not put back into lstFoundFiles.
void frmaddmapp::rensa_saknade_exmappar() {
    pruneMissingExcludedFolders(listexmappar);
}
