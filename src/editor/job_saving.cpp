// Saving a job from the editor: the checks, the backup folder, the job file set, and the small
// procedures that keep the name and backup-folder fields right while the user edits.
#include "core/backup_folders.h"
#include "core/job_files.h"
#include "core/job_name.h"
#include "core/job_rules.h"
#include "core/module1.h"
#include "core/program.h"
#include "editor/excluded_folders.h"
#include "editor/job_editor_window.h"
#include "editor/job_lists.h"
#include "editor/job_set_writer.h"
#include "platform/errors.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/vb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

namespace {

// Line break used between the parts of a notice or a question shown to the user.
const QString kCrLf = QStringLiteral("\r\n");

void report(const QString& message) {
    Module1::logga_meddelande(0, -1, message, QString());
}

// Texts of every item in list order; an empty list gives an empty list.
QStringList entries(const QListWidget* list) {
    QStringList out;
    out.reserve(list->count());
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// The run takes a folder as written: one that begins or ends with white space names another folder
// than the one the user sees. The refusal of such a text (`what` says whose it is), or an empty text.
// A folder that is there on disk just so (a scan found it) names what it says.
QString edgeSpaceRefusal(const QString& what, const QString& folder, bool foundOnDisk = false) {
    // The disk is asked only when `foundOnDisk` is set, so the typed backup and version-folder
    // fields are judged by their text alone. For example, " /data" as a typed field is refused,
    // but as a found folder it passes when "/data" with its space exists.
    if (!backupfolders::edgeWhiteSpace(folder) || (foundOnDisk && platform::folderExists(folder)))
        return {};
    return what + QStringLiteral(" \"") + folder +
           QStringLiteral(
               "\" börjar eller slutar med ett blanktecken (ett mellanslag, en tabb eller liknande). "
               "Ta bort det och försök igen.");
}

// Keeps the busy flag up for the whole procedure, also when it leaves early.
class BusyFlag {
  public:
    // Restores the value the flag had before, not false, so a nested holder leaves an outer
    // holder's flag up.
    explicit BusyFlag(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~BusyFlag() { flag_ = was_; }
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;

  private:
    bool& flag_;
    bool was_;
};

} // namespace

// `absolute` is set whenever the first path-type option is not checked, whichever other option is.
JobFiles::Choices frmaddmapp::choices() const {
    JobFiles::Choices c;
    c.rescan = chkuppdateramappar->isChecked();
    c.preventMirror = chksynkroniseraej->isChecked();
    c.absolute = !optsökvägtyp[0]->isChecked();
    c.createMainFolder = chkabsolutsökväg_huvudmapp->isChecked();
    c.ignoreMissingDrive = chkignorerasaknadenhet->isChecked();
    c.versioning = chkversionshantering->isChecked();
    return c;
}

JobFiles::Options frmaddmapp::options() const {
    return JobFiles::optionTexts(choices());
}

// Field order: the versioning text derived from the choices, then pattern, size limit, count and
// folder, as typed.
JobFiles::Versioning frmaddmapp::versioning() const {
    return {JobFiles::versioningText(choices()), txtversionpattern.text(), txtversion_mb->text(),
            txtversionmax->text(), txtversionmapp->text()};
}

// Judges the job as the editor's fields describe it, against the job set of the program folder,
// for saving. `tab` is written only when a refusal is returned: 4 for the version folder, 1 for an
// absolute path or no answer, and 5 for a backup-folder or shared-target problem.
QString frmaddmapp::ruleRefusal(const QString& backup, const QStringList& mainFolders,
                                const QStringList& folders, int& tab) const {
    using Kind = jobrules::Problem::Kind;
    const JobFiles::Job job = JobFiles::job(program().jobbgruppmapp, txtnamn->currentText(), folders,
                                            mainFolders, backup, choices(), txtversionmapp->text());
    const jobrules::Problem p =
        jobrules::jobProblem(job, jobrules::Purpose::Save, jobrules::JobSet(program().programFolder()));
    switch (p.kind) {
    case Kind::None:
        return {};
    case Kind::VersionFolder:
        tab = 4;
        return QStringLiteral("Mappen för sparade filer kan inte användas: ") + p.why + QLatin1Char('.');
    case Kind::AbsolutePath:
    case Kind::NoAnswer:
        tab = 1;
        return QStringLiteral("Jobbet kan inte sparas: ") + p.why + QLatin1Char('.');
    case Kind::BackupFolder:
    case Kind::SharedTarget:
        break;
    }
    tab = 5;
    return QStringLiteral("Backupmappen kan inte användas: ") + p.why + QLatin1Char('.');
}

// A hidden window is never in new mode, so a save made while it is hidden treats the name as an
// existing job's.
bool frmaddmapp::newMode() const {
    return isVisible() && caption().startsWith(QLatin1String("Ny"));
}

void frmaddmapp::showNotice(const QString& step) {
    // The notice is painted at once by yielding to events, and the user's input can run during
    // that yield too.
    lblstänginfo->setText(step + kCrLf + kCrLf + QStringLiteral("Ett ögonblick..."));
    platform::doEvents();
}

// Both this handler and ok_spara return at once while `saving_` is up, so a second click during a
// yield does nothing.
void frmaddmapp::cmdok_Click() {
    if (saving_ || folderScanBusy())
        return;
    // The same refusal as the path-type option gives, for an absolute path with more than one
    // source folder.
    if (combomappar->count() > 1 && optsökvägtyp[1]->isChecked()) {
        report(QStringLiteral(
            "Du kan inte ha mer än en (1) källmapp om du vill ha absolut sökväg i backupmappen!"));
        return;
    }
    {
        // The flag is dropped again when this block ends, before ok_spara, because ok_spara itself
        // returns when it finds `saving_` set.
        BusyFlag busy(saving_);
        picstänginfo->show();
        picstänginfo->raise();
        spara_listval();
        ok_spara_ordnafilterlistor();
    }
    ok_spara();
}

void frmaddmapp::ok_spara_ordnafilterlistor() {
    showNotice(QStringLiteral("Ordnar filterlistor..."));
    listsToTexts();
    lblstänginfo->clear();
    platform::doEvents();
}

QStringList frmaddmapp::foldersToSave() const {
    QStringList folders = entries(lstFoundFiles);
    // Excluded folders never reach the rule check.
    removeExcludedFolders(folders, listexmappar);
    return folders;
}

void frmaddmapp::refuseSave(const QString& message, int tab) {
    // Kept for a save made without the user looking on, and also shown to the user; the tab named
    // by `tab` comes to the front.
    saveFailure_ = message;
    report(message);
    visa_flik(tab);
}

// The checks run in this order and stop at the first refusal. Each refusal but the overwrite
// question stores its message and shows the tab that holds the field: 0 for name and pattern, 2
// for exclusions and size, 1 for folders, and 5 for the backup folder.
bool frmaddmapp::saveFieldsAccepted(const QString& name) {
    // A job saved under its name before keeps it where a rule came after it: it still runs from
    // the backup window, and the folder-structure refresh saves it too.
    if (const jobname::Rule rule = jobname::brokenRule(name);
        rule != jobname::Rule::None &&
        !(jobname::keptBySavedJob(rule) && !newMode() && JobFiles(name).exists())) {
        refuseSave(jobname::refusal(rule, name), 0);
        return false;
    }
    // A space or a quote in the file-type pattern is refused.
    if (txtpattern.text().contains(QLatin1Char(' ')) || txtpattern.text().contains(QLatin1Char('"'))) {
        refuseSave(
            QStringLiteral("De angivna filtyperna för det här jobbet verkar inte vara korrekt. Kolla "
                           "\"?\"-knappen bredvid fältet för att se hur du fyller i det fältet korrekt."),
            0);
        return false;
    }
    // An exclusion pattern without `*` is refused, for example "tmp"; "*.tmp" passes.
    if (!txtexpattern.isEmpty() && !txtexpattern.text().contains(QLatin1Char('*'))) {
        refuseSave(
            QStringLiteral("De angivna exkluderade filtyperna för det här jobbet verkar inte vara korrekt. "
                           "Kolla \"?\"-knappen bredvid fältet för att se hur du fyller i det fältet "
                           "korrekt."),
            2);
        return false;
    }

    showNotice(QStringLiteral("Kontrollerar jobbnamnet..."));
    // Asked only in new mode and only for a non-empty name; an empty name is refused below. A
    // Cancel shows tab 1 and keeps the generic failure text that ok_spara set.
    if (newMode() && !name.isEmpty() && JobFiles(name).exists()) {
        const platform::Answer a = program().dialogs.msgBox(
            QStringLiteral("Detta namn finns redan för ett annan jobb! (") + name + QStringLiteral(")") +
                kCrLf + kCrLf + QStringLiteral("Vill du skriva över den?"),
            platform::MsgButtons::OkCancel, platform::MsgIcon::Question, QStringLiteral("Skriv över?"));
        if (a != platform::Answer::Ok) {
            visa_flik(1);
            return false;
        }
    }
    if (lstFoundFiles->count() == 0) {
        refuseSave(QStringLiteral("Du har inte valt några mappar för det här jobbet!"), 1);
        return false;
    }
    if (name.isEmpty()) {
        refuseSave(QStringLiteral("Du måste ange ett namn för det här jobbet!"), 0);
        return false;
    }
    if (txtbackupmapp->currentText().isEmpty()) {
        refuseSave(QStringLiteral("Du måste ange en backupmapp för det här jobbet!"), 5);
        return false;
    }
    // An empty pattern is written back into the field as "*.*", so the saved job matches every
    // file.
    if (txtpattern.isEmpty())
        txtpattern.setText(QStringLiteral("*.*"));
    if (!joblists::sizeLimitAccepted(txtexmb->text())) {
        refuseSave(QStringLiteral("Du måste ange en giltig maxstorlek för filer!"), 2);
        return false;
    }
    return true;
}

// Order: backup folder (tab 5), version folder (tab 4), then each source folder and each found
// folder (tab 1). The first text with white space at an edge is refused.
bool frmaddmapp::folderTextsAccepted() {
    if (const QString why = edgeSpaceRefusal(QStringLiteral("Backupmappen"), txtbackupmapp->currentText());
        !why.isEmpty()) {
        refuseSave(why, 5);
        return false;
    }
    if (const QString why =
            edgeSpaceRefusal(QStringLiteral("Mappen för sparade filer"), txtversionmapp->text());
        !why.isEmpty()) {
        refuseSave(why, 4);
        return false;
    }
    // Folders in the lists pass when they exist on disk exactly as written.
    for (const QListWidget* list : {combomappar, lstFoundFiles}) {
        const QString what = list == combomappar ? QStringLiteral("Källmappen") : QStringLiteral("Mappen");
        for (int i = 0; i < list->count(); ++i)
            if (const QString why = edgeSpaceRefusal(what, list->item(i)->text(), true); !why.isEmpty()) {
                refuseSave(why, 1);
                return false;
            }
    }
    return true;
}

// The rule check comes first. After it, the disk check and the offer to create are skipped for a
// backup text that starts with two slashes, or when the main window's tag is not empty.
bool frmaddmapp::backupFolderReady() {
    const QString backup = txtbackupmapp->currentText();
    // Before anything is made or written; writeJob asks again just before writing, since the
    // fields stay editable through the yields between.
    int tab = 5;
    // `tab` starts at 5 but is overwritten by ruleRefusal whenever it returns a refusal.
    if (const QString why = ruleRefusal(backup, entries(combomappar), foldersToSave(), tab); !why.isEmpty()) {
        refuseSave(why, tab);
        return false;
    }
    if (backup.startsWith(QLatin1String("//")) || !program().mainWindow().tag().isEmpty())
        return true;
    showNotice(QStringLiteral("Kontrollerar backupmappen..."));
    bool present = false;
    try {
        present = platform::folderExists(backup);
    } catch (const platform::RunError&) {
        // A failing query counts as a missing folder.
    }
    // If the user answers No, the save goes on with the folder missing; only a Yes whose creation
    // fails refuses.
    if (!present) {
        const platform::Answer a =
            program().dialogs.msgBox(QStringLiteral("Backupmappen du valt finns inte.") + kCrLf + backup +
                                         kCrLf + kCrLf + QStringLiteral("Vill du skapa den nu?"),
                                     platform::MsgButtons::YesNo, platform::MsgIcon::Question);
        if (a == platform::Answer::Yes &&
            skapa_backupmapp_om_saknas(platform::withTrailingSeparator(backup)) == 0) {
            refuseSave(QStringLiteral("Backupmappen kunde inte skapas!"), 5);
            return false;
        }
    }
    return true;
}

// With versioning off, its fields are not checked at all.
bool frmaddmapp::versioningAccepted() {
    if (!chkversionshantering->isChecked())
        return true;
    if (!joblists::sizeLimitAccepted(txtversion_mb->text())) {
        refuseSave(QStringLiteral("Du måste ange en giltig maxstorlek för filer i versionshanteringen!"), 4);
        return false;
    }
    if (!joblists::versionCountAccepted(txtversionmax->text())) {
        refuseSave(
            QStringLiteral("Du måste ange hur många filversioner du vill spara för versionshanteringen, "
                           "1-999.!"),
            4);
        return false;
    }
    if (txtversionmapp->text().isEmpty()) {
        refuseSave(QStringLiteral("Du måste ange en mapp för sparade filer för versionshanteringen!"), 4);
        return false;
    }
    return true;
}

// Excluded-folder cleanup runs before the lists are read, so the saved folders and exclusions are
// the cleaned ones.
bool frmaddmapp::writeJob(const QString& name) {
    showNotice(QStringLiteral("Tar bort exkluderade mappar från mapplistan..."));
    rensa_exmappar();
    showNotice(
        QStringLiteral("Kontrollerar existensen av exkluderade mappar, och plockar bort saknade mappar "
                       "från listan..."));
    rensa_saknade_exmappar();
    showNotice(QStringLiteral("Sparar jobbet..."));

    SavedJob job;
    job.folders = entries(lstFoundFiles);
    job.mainFolders = entries(combomappar);
    job.backupFolder = txtbackupmapp->currentText();
    job.filters = {txtpattern.text(), txtexpattern.text(), txtexfiler.text(), txtmappfilter.text(),
                   txtexmb->text()};
    job.options = options();
    job.excluded = listexmappar;
    job.programs = {txtstartstopp_stopp.text(), txtstartstopp_start.text()};
    job.versioning = versioning();
    int tab = 5;
    // The second rule check, on exactly the values about to be written. `tab` again starts at 5
    // and is overwritten by ruleRefusal when it refuses.
    if (const QString why = ruleRefusal(job.backupFolder, job.mainFolders, job.folders, tab);
        !why.isEmpty()) {
        refuseSave(why, tab);
        return false;
    }
    writeSavedJob(JobFiles(name), job);
    // Only a completed write clears the failure text that ok_spara set.
    saveFailure_.clear();
    // A new job gets its identity with its files; one saved before identities, now.
    JobFiles(name).ensureId();
    return true;
}

// The order matters: field checks, folder texts and backup folder, then trailing-separator
// trimming, then versioning, and the write last. Trimming comes after the folder checks, so a
// refused save leaves the fields as typed.
void frmaddmapp::ok_spara() {
    // Whoever saves without the user looking on (the folder-structure refresh) learns why not.
    saveFailure_ = QStringLiteral("Jobbet sparades inte.");
    if (saving_ || folderScanBusy())
        return;
    BusyFlag busy(saving_);
    // A step that refuses has said why and shown its tab; the editor stays open as it is.
    try {
        const QString name = txtnamn->currentText();
        if (!saveFieldsAccepted(name) || !folderTextsAccepted() || !backupFolderReady())
            return;
        // Only a final `/` is removed, for example "/mnt/b/" becomes "/mnt/b"; the rule check in
        // writeJob then sees the trimmed text.
        if (txtbackupmapp->currentText().endsWith(QLatin1Char('/')))
            txtbackupmapp->setEditText(platform::withoutTrailingSeparator(txtbackupmapp->currentText()));
        if (txtversionmapp->text().endsWith(QLatin1Char('/')))
            txtversionmapp->setText(platform::withoutTrailingSeparator(txtversionmapp->text()));
        if (!versioningAccepted() || !writeJob(name))
            return;

        program().mainWindow().requestReload();
        lblstänginfo->clear();
        platform::doEvents();
        picstänginfo->hide();
        // Lowered before unloading; when the guard ends it writes back the false it found at the
        // top.
        saving_ = false;
        unloadWindow();
    } catch (const platform::RunError& e) {
        // The error number and its text become the failure reason, using the platform's
        // description when the error carries none.
        saveFailure_ = QStringLiteral("Felkod ") + QString::number(e.number) + QLatin1Char(' ') +
                       (e.description.isEmpty() ? platform::errorDescription(e.number) : e.description);
        lblstänginfo->clear();
        picstänginfo->hide();
        Module1::logga_meddelande(e, -1, QStringLiteral("Ett fel uppstod när jobbet skulle sparas."),
                                  QStringLiteral("Jobb, ok/spara"));
    }
}

// Returns 1 when the folder exists after makePath, and 0 when it does not or when either call
// throws.
int frmaddmapp::skapa_backupmapp_om_saknas(const QString& backupmapp_saknas) {
    try {
        platform::makePath(backupmapp_saknas);
        return platform::folderExists(platform::withoutTrailingSeparator(backupmapp_saknas)) ? 1 : 0;
    } catch (const platform::RunError&) {
        return 0;
    }
}

void frmaddmapp::cmdväljmapp_Click() {
    txtbackupmapp->setEditText(bläddra_efter_mapp(
        0, 0x150, QStringLiteral("Leta upp mappen du vill ha backupen i, och klicka på Välj"),
        txtbackupmapp->currentText()));
}

// An empty drop is logged with number 5 and leaves the field unchanged; otherwise only the first
// dropped path is used.
void frmaddmapp::txtbackupmapp_OLEDragDrop(const QStringList& paths) {
    if (paths.isEmpty()) {
        Module1::logga_meddelande(5, -1, QStringLiteral("Ett fel uppstod."),
                                  QStringLiteral("Backupmapp, drag n drop"));
        return;
    }
    txtbackupmapp->setEditText(paths.first());
}

// Index 1 is the absolute option. With more than one source folder, option 0 is checked again and
// a refusal is shown. Any other index disables and clears the main-folder box.
void frmaddmapp::optsökvägtyp_Click(int index) {
    if (index == 1) {
        if (combomappar->count() > 1) {
            optsökvägtyp[0]->setChecked(true);
            report(QStringLiteral(
                "Du kan inte ha mer än en (1) källmapp om du vill ha absolut sökväg i backupmappen!"));
            return;
        }
        chkabsolutsökväg_huvudmapp->setEnabled(true);
        return;
    }
    chkabsolutsökväg_huvudmapp->setEnabled(false);
    chkabsolutsökväg_huvudmapp->setChecked(false);
}

// The label mirrors the name on every change.
void frmaddmapp::txtnamn_Change() {
    QString text = txtnamn->currentText();
    lbljobbnamn->setText(text);
    if (!text.contains(QLatin1Char('<')) && !text.contains(QLatin1Char('>')))
        return;
    // One character for one, so the caret stays where the user typed.
    QLineEdit* edit = txtnamn->lineEdit();
    const int caret = edit ? edit->cursorPosition() : text.size();
    text = Module1::ersätt_text(text, QStringLiteral("<"), QStringLiteral("«"));
    text = Module1::ersätt_text(text, QStringLiteral(">"), QStringLiteral("»"));
    txtnamn->setEditText(text);
    if (edit)
        edit->setCursorPosition(caret);
}

void frmaddmapp::txtnamn_Click() {
    lbljobbnamn->setText(txtnamn->currentText());
}
