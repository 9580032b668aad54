/*
 * Shows the entries a simulated mirror left in a backup that the source no longer has. The user
 * can delete or trash the marked rows, open one, or save the list as a .schemasync file to reopen
 * later. A selected row is deleted only when it passes the backup-folder and record checks and
 * sourceOf, asked at that moment, still finds its source missing. Removal goes through one OwnTree
 * per deepest backup folder holding the entry. Rows are handled from the last upward and taken out
 * in batches, and deleting_ blocks a second pass and closing while the loop pumps events.
 */
#include "run/leftover_window.h"

#include "core/backup_folders.h"
#include "core/job_files.h"
#include "core/job_rules.h"
#include "core/module1.h"
#include "core/program.h"
#include "platform/accessibility.h"
#include "platform/errors.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/icons.h"
#include "platform/own_tree.h"
#include "platform/paths.h"
#include "platform/presence.h"
#include "platform/textfile.h"
#include "platform/vb.h"
#include "platform/widgets.h"
#include "run/backup_record.h"
#include "run/backup_window.h"
#include "run/mirror.h"
#include "run/run_status.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <map>
#include <memory>

namespace {
// Sizes below are written in twips and divided by this to get pixels.
constexpr int kTwip = 15;
} // namespace

namespace {

// The jobs of every group, as the mirror reads them: a list's entry is judged by the job whose
// backup folder holds it.
std::vector<JobFiles::Job> allMirrorJobs(const QString& programFolder) {
    std::vector<JobFiles::Job> out;
    // The four groups are read in this order, and a group whose folder does not exist is skipped.
    for (const char* group : {"Listor", "Listor2", "Listor3", "Listor4"}) {
        const QString folder = platform::joinPath(programFolder, QString::fromLatin1(group));
        // An error stops only the group it happens in: jobs already pushed from that group stay in
        // out, and the next group is still read.
        try {
            if (!platform::folderExists(folder))
                continue;
            for (const QString& name : JobFiles::list(folder))
                out.push_back(JobFiles(folder, name).readJob());
        } catch (const platform::RunError&) {
            // A job that cannot be read vouches for no entry.
        }
    }
    return out;
}

enum class Source { Lacks, Has, Unknown };

// Whether the source still lacks what an entry names, asked at the moment it would be deleted: a
// file or folder that came back since the list was made is no leftover. A folder that came back
// is not deleted at all: what it holds now is the next mirror's to judge.
Source sourceOf(const QString& entry, const std::vector<JobFiles::Job>& jobs) {
    // A folder entry ends in '/', a file entry does not; path has the slash removed, and parent is
    // the folder a file entry lies in.
    const QString path = platform::withoutTrailingSeparator(entry);
    const QString parent = platform::parentPath(path);
    QString deepest;
    // Picks the deepest job backup folder that holds the entry. For /b/x/y with backups /b and
    // /b/x, /b/x wins, and the '/' added to b keeps /bx/y from matching /b.
    for (const JobFiles::Job& j : jobs) {
        const QString b = platform::withoutTrailingSeparator(j.backupFolder);
        if (b.size() > deepest.size() && path.startsWith(b + QLatin1Char('/')))
            deepest = b;
    }
    bool any = false;
    // Every job with that same backup folder and some main folders is asked in turn. The first one
    // that finds the source present, or cannot tell, decides.
    for (const JobFiles::Job& j : jobs) {
        if (deepest.isEmpty() || platform::withoutTrailingSeparator(j.backupFolder) != deepest ||
            j.mainFolders.isEmpty())
            continue;
        any = true;
        // A folder entry is mapped as a whole, while a file entry has its parent mapped and its
        // own last piece appended.
        const QString source = entry.endsWith(QLatin1Char('/'))
                                   ? j.sourceOf(path)
                                   : j.sourceOf(parent) + platform::lastPiece(path);
        // Presence is asked without following a link at the end of the source path.
        switch (platform::presenceNoFollow(platform::withoutTrailingSeparator(source))) {
        case platform::Presence::Present:
            return Source::Has;
        case platform::Presence::Unknown:
            return Source::Unknown;
        case platform::Presence::Absent:
            break;
        }
    }
    // When no job held the entry, or none of those had main folders, the answer is Unknown and the
    // entry is not deleted.
    return any ? Source::Lacks : Source::Unknown;
}

} // namespace

QString schemasyncFolder() {
    return program().path(QStringLiteral("Schemasync"));
}

// Shows the main window's saved-lists link when the Schemasync folder holds at least one file
// ending in .schemasync, in any case. Nothing here hides the link, and a listing error leaves it
// as it was.
void refreshSavedListsLink() {
    bool any = false;
    try {
        if (platform::folderExists(schemasyncFolder()))
            for (const platform::FileEntry& e : platform::listFiles(schemasyncFolder()))
                if (e.name.endsWith(QLatin1String(".schemasync"), Qt::CaseInsensitive))
                    any = true;
    } catch (const platform::RunError&) {
    }
    if (any)
        program().mainWindow().setLblstatus2Visible(true);
}

// The folder is created when missing. The file name is the date-time text with every ':' turned
// into '.', so "a:b" is saved as "a.b.schemasync". The save is then logged and the link refreshed.
void writeLeftoverList(const QString& dateTimeText, const QStringList& entries) {
    const QString folder = schemasyncFolder();
    if (!platform::folderExists(folder))
        platform::makePath(folder);
    QString name = dateTimeText;
    name.replace(':', '.');
    platform::writeLines(platform::joinPath(folder, name + QStringLiteral(".schemasync")), entries);
    program().systemLog().append(
        QStringLiteral("Skapade en speglingslogg för mappar/filer som kan raderas, daterad ") + name +
        QStringLiteral("."));
    refreshSavedListsLink();
}

// Builds and names the widgets and wires the buttons; their placement is left to resizeEvent.
frmsyncfilermappar::frmsyncfilermappar() {
    setObjectName(QStringLiteral("frmsyncfilermappar"));
    setWindowTitle(QStringLiteral("Överblivna filer och mappar..."));
    setWindowIcon(platform::icon(platform::Picture::Backup));
    setMinimumSize(11310 / kTwip, 3465 / kTwip);
    resize(11310 / kTwip, 6000 / kTwip);
    Label1 = new QLabel(
        QStringLiteral("Den simulerade speglingen är slutförd. Nedan ser du filer och mappar som inte "
                       "längre finns på originalplatsen och därför kan raderas."),
        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    lblinfo = new QLabel(this);
    lblinfo->setObjectName(QStringLiteral("lblinfo"));
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    // In MultiSelection each click toggles a row, and both Radera buttons act on the selected rows
    // only.
    List1->setSelectionMode(QAbstractItemView::MultiSelection);
    List1->setUniformItemSizes(true); // a mirror may leave tens of thousands of entries
    List1->setAccessibleName(QStringLiteral("Överblivna filer och mappar"));
    chkpapperskorgen = new QCheckBox(QStringLiteral("Flytta till papperskorgen"), this);
    chkpapperskorgen->setObjectName(QStringLiteral("chkpapperskorgen"));
    cmdraderamarkerad = platform::namedButton(this, "cmdraderamarkerad", QStringLiteral("Radera markerade"));
    cmdraderaalla = platform::namedButton(this, "cmdraderaalla", QStringLiteral("Radera alla"));
    cmdöppna = platform::namedButton(this, "cmdöppna", QStringLiteral("Öppna markerad"));
    cmdsparalogg = platform::namedButton(this, "cmdsparalogg", QStringLiteral("Spara till senare..."));
    cmdstäng = platform::namedButton(this, "cmdstäng", QStringLiteral("Stäng"));

    platform::setCancelButton(cmdstäng, true); // Escape closes the list as Stäng does

    connect(cmdraderamarkerad, &QPushButton::clicked, this, [this] { cmdraderamarkerad_Click(); });
    connect(cmdraderaalla, &QPushButton::clicked, this, [this] { cmdraderaalla_Click(); });
    connect(cmdöppna, &QPushButton::clicked, this, [this] { cmdöppna_Click(); });
    connect(cmdsparalogg, &QPushButton::clicked, this, [this] { cmdsparalogg_Click(); });
    connect(cmdstäng, &QPushButton::clicked, this, [this] { cmdstäng_Click(); });
    // A double-click opens the current row as List1_DblClick does.
    connect(List1, &QListWidget::itemDoubleClicked, this, [this] { List1_DblClick(); });
}

// Lays the widgets out by hand from the window size. With the first width of 11310/15 = 754
// pixels, inner is 754 - 17 = 737. The list fills the space between the labels and the checkbox,
// is at least 40 pixels tall, and Stäng is aligned to the right edge.
void frmsyncfilermappar::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    const int inner = width() - 255 / kTwip;
    Label1->setGeometry(8, 8, inner, 36);
    lblinfo->setGeometry(8, 46, inner, 20);
    const int by = height() - 40;
    List1->setGeometry(8, 70, inner, std::max(40, by - 110));
    chkpapperskorgen->setGeometry(8, by - 32, 260, 24);
    cmdraderamarkerad->setGeometry(8, by, 140, 28);
    cmdraderaalla->setGeometry(156, by, 110, 28);
    cmdöppna->setGeometry(274, by, 130, 28);
    cmdsparalogg->setGeometry(412, by, 140, 28);
    cmdstäng->setGeometry(8 + inner - 100, by, 100, 28);
}

// Only a show the program asks for centres the window over the run window; a show coming from the
// window system leaves it where it is.
void frmsyncfilermappar::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!e->spontaneous())
        runstatus::centreOverRunWindow(this);
}

// The rows' texts in row order, selected or not; this is what is saved and written back.
QStringList frmsyncfilermappar::entries() const {
    QStringList out;
    for (int i = 0; i < List1->count(); ++i)
        out << List1->item(i)->text();
    return out;
}

// Ignored while a deletion runs; otherwise every row is selected and the marked-row deletion does
// the work.
void frmsyncfilermappar::cmdraderaalla_Click() {
    if (deleting_)
        return;
    List1->selectAll(); // one range: marking row by row grows slower with every row
    cmdraderamarkerad_Click();
}

void frmsyncfilermappar::cmdraderamarkerad_Click() {
    if (deleting_)
        return;
    // Only one such operation runs at a time; when another one is under way, the request is
    // refused and nothing is touched.
    Operation operation(QStringLiteral("radering från speglingsloggen"));
    if (!operation) {
        program().operations().refuse();
        return;
    }
    // deleting_ and the wait cursor are set before the loop pumps events, and both are restored on
    // the two ways out below: the end and the error path.
    deleting_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    int mappar = 0, filer = 0;
    const bool trash = chkpapperskorgen->isChecked();
    // A list may come from a file anyone could have written: only what lies inside a job's backup
    // folder is deleted, through that folder's own handles: never through a link, never into a
    // drive or bind mount below it.
    const QStringList backupFolders = jobrules::trustedBackupFolders(program().programFolder());
    const std::vector<JobFiles::Job> jobs = allMirrorJobs(program().programFolder());
    int back = 0; // entries whose source is there again
    // And only in a backup whose record names the job it is the target root of, looked at for
    // each entry as it is deleted: another disk at the path since the list was made is not it.
    const backuprecord::RecordedRoots recorded(program().programFolder());
    std::map<QString, std::unique_ptr<platform::OwnTree>> trees;
    // An OwnTree is opened on first use for each deepest backup folder and kept in trees for the
    // rest of the pass. A tree that fails to open throws its error, which ends the whole pass.
    auto treeFor = [&](const QString& entry) -> const platform::OwnTree& {
        QString deepest; // a backup folder may lie inside another's
        for (const QString& f : backupFolders)
            if (f.size() > deepest.size() && platform::isSameOrBelow(entry, f))
                deepest = f;
        std::unique_ptr<platform::OwnTree>& tree = trees[deepest];
        if (!tree)
            tree = std::make_unique<platform::OwnTree>(deepest);
        if (!tree->isOpen())
            platform::throwErrno(tree->openError());
        return *tree;
    };
    // Deletes the entry; false when a mount inside it (named in `kept`) keeps some of it.
    auto remove = [&](const QString& path, QString& kept) {
        // Only the first mount that keeps part of the entry is remembered in kept.
        const platform::OwnTree& tree = treeFor(path);
        auto otherMount = [&](const QString& m) {
            if (kept.isEmpty())
                kept = m;
        };
        if (trash) {
            // Moved through the handle of the folder checked.
            using Step = platform::OwnTree::Step;
            switch (tree.trashWhole(path, otherMount, false)) {
            case Step::Ok:
                return true;
            // An entry already missing counts as removed, since nothing of it is left to delete.
            case Step::Missing:
                return true;
            case Step::OtherMount:
                return false;
            default:
                platform::throwError(76); // a link on its way since the list was checked
            }
        }
        // Without the trash, the entry is removed in place, and tree.remove's result says whether
        // all of it went.
        platform::OwnTree::Removal r;
        r.otherMount = otherMount;
        return tree.remove(path, r);
    };
    // Handled rows leave the list together a few times a second: each change of the list lays out
    // all its rows again. Rows are handled from the last, so taking them later moves no row before.
    std::vector<int> handledShown;
    QElapsedTimer sinceTaken;
    sinceTaken.start();
    // handledShown holds falling row numbers, so taking each row out leaves the numbers still to
    // take pointing at the same rows.
    auto takeHandled = [&] {
        for (int r : handledShown)
            delete List1->takeItem(r);
        handledShown.clear();
        sinceTaken.restart();
    };
    try {
        // Events are pumped at each row, so a stop request ends the walk between rows. The row
        // number is checked against the current count before the row is read.
        for (int i = List1->count() - 1; i >= 0; --i) {
            platform::doEventsThrottled();
            if (program().operations().stopRequested())
                break;
            if (i >= List1->count())
                continue;
            QListWidgetItem* item = List1->item(i);
            const QString text = item->text();
            // Unselected rows and rows with empty text are left as they are.
            if (!item->isSelected() || text.isEmpty())
                continue;
            // Two checks in order: deletionProblem against the trusted backup folders, then the
            // record of roots. The first problem found is the one reported.
            if (QString problem = backupfolders::deletionProblem(text, backupFolders);
                !problem.isEmpty() || !(problem = recorded.problem(text, backupFolders)).isEmpty()) {
                // Stays in the list, so the user sees what was not deleted.
                reportNotDeleted(text, problem);
                continue;
            }
            // A source that is present again lets the row leave without any deletion and counts it
            // in back. A source that cannot be read keeps the row and reports it.
            if (const Source source = sourceOf(text, jobs); source != Source::Lacks) {
                if (source == Source::Unknown) {
                    reportNotDeleted(text, QStringLiteral("originalet kunde inte läsas"));
                    continue;
                }
                ++back;
                handledShown.push_back(i);
                continue;
            }
            const bool folder = text.endsWith('/');
            const QString path = platform::withoutTrailingSeparator(text);
            // A folder entry must exist. A file entry that is a link is removed even when exists
            // is false. An entry found already gone is not counted, but its row still leaves.
            const platform::FileInfo fi = platform::fileInfo(path);
            if (fi.exists || (!folder && fi.isLink)) {
                QString kept;
                if (!remove(path, kept)) {
                    // Stays in the list: part of it is still there.
                    reportNotDeleted(text, platform::otherMountText(kept));
                    continue;
                }
                // Counted as a folder or a file by its trailing '/'.
                ++(folder ? mappar : filer);
            }
            handledShown.push_back(i);
            if (sinceTaken.elapsed() >= 250)
                takeHandled();
        }
        // Rows handled since the last batch leave once the walk ends or is stopped.
        takeHandled();
    } catch (const platform::RunError& e) {
        // On an error, the rows handled so far still leave, the cursor and deleting_ are restored
        // and the error is logged. The label and the log counts are left unchanged.
        takeHandled();
        QApplication::restoreOverrideCursor();
        deleting_ = false;
        Module1::logga_meddelande(e, -1, QStringLiteral("Ett fel uppstod. "),
                                  QStringLiteral("Överblivna mappar och filer, radera markerade"));
        return;
    }
    // The label counts every row left in the list, selected or not, with folders told apart by
    // their trailing '/'.
    int mapparKvar = 0, filerKvar = 0;
    for (int i = 0; i < List1->count(); ++i)
        (List1->item(i)->text().endsWith('/') ? mapparKvar : filerKvar)++;
    lblinfo->setText(platform::countText(mapparKvar, QStringLiteral("mapp"), QStringLiteral("mappar")) +
                     QStringLiteral(" och ") +
                     platform::countText(filerKvar, QStringLiteral("fil"), QStringLiteral("filer")) +
                     QStringLiteral(" kan raderas."));
    SystemLog& log = program().systemLog();
    if (back > 0)
        log.append(QStringLiteral("Plockade bort ") +
                   platform::countText(back, QStringLiteral("post"), QStringLiteral("poster")) +
                   QStringLiteral(" från speglingsloggen eftersom de finns i originalet igen."));
    const QString folders = platform::countText(mappar, QStringLiteral("mapp"), QStringLiteral("mappar"));
    // Exactly one line is logged for the deletions, chosen by which of the two counts is above
    // zero, and none when nothing was deleted.
    if (mappar > 0 && filer > 0)
        log.append(QStringLiteral("Användaren raderade ") + folders + QStringLiteral(" och ") +
                   platform::fileCount(filer) + QStringLiteral(" från speglingsloggen."));
    else if (mappar > 0)
        log.append(QStringLiteral("Användaren raderade ") + folders +
                   QStringLiteral(" från speglingsloggen."));
    else if (filer > 0)
        log.append(QStringLiteral("Användaren raderade ") + platform::fileCount(filer) +
                   QStringLiteral(" från speglingsloggen."));
    QApplication::restoreOverrideCursor();
    deleting_ = false;
}

// Each row left undeleted goes to the backup window's log, when that window is loaded, and to the
// system log as an error, with the reason in parentheses.
void frmsyncfilermappar::reportNotDeleted(const QString& entry, const QString& problem) {
    const QString text = QStringLiteral("FEL! Raderades inte från speglingsloggen (") + problem +
                         QStringLiteral("): ") + entry;
    if (frmutförbackup* w = program().loaded<frmutförbackup>())
        w->addLogLine(QLatin1Char(' ') + text);
    runstatus::systemLogError(text);
}

// Saving needs a Yes, and the list is saved under the date-time text held in cmdsparalogg_Tag.
void frmsyncfilermappar::cmdsparalogg_Click() {
    const QString text = QStringLiteral(
        "Detta sparar speglingsloggen så att du kan öppna den här igen vid ett senare tillfälle.\r\n"
        "Du hittar den genom att klicka på länken \"Det finns filer som kan raderas\" i huvudfönstret."
        "\r\n\r\nVill du spara loggen?");
    if (program().dialogs.msgBox(text, platform::MsgButtons::YesNo, platform::MsgIcon::Question,
                                 QStringLiteral("Spara logg")) == platform::Answer::Yes)
        spara_synclista_till_fil(cmdsparalogg_Tag);
}

// An error while writing is logged, not passed on; the window and its rows stay as they were.
void frmsyncfilermappar::spara_synclista_till_fil(const QString& dateTimeText) {
    try {
        writeLeftoverList(dateTimeText, entries());
    } catch (const platform::RunError& e) {
        Module1::logga_meddelande(e, -1, QStringLiteral("Ett fel uppstod när speglingsloggen skulle sparas."),
                                  QStringLiteral("Speglingslogg, spara"));
    }
}

// Opens the current row only when one exists and its text is not empty.
void frmsyncfilermappar::cmdöppna_Click() {
    if (List1->currentItem() && !List1->currentItem()->text().isEmpty())
        List1_DblClick();
}

// The row's text goes to openUrl as it stands, trailing '/' included for a folder.
void frmsyncfilermappar::List1_DblClick() {
    if (List1->currentItem())
        program().dialogs.openUrl(List1->currentItem()->text());
}

// Ignored while a deletion runs. A window opened from a saved list (lblschemasync "1" with a name)
// writes its rows back to that file. When no row is left, the file is removed instead and
// savedListDeleted is called if set. Errors are logged, and the window is unloaded either way.
void frmsyncfilermappar::cmdstäng_Click() {
    if (deleting_)
        return;
    if (lblschemasync == QLatin1String("1") && !savedListName.isEmpty()) {
        const QString file =
            platform::joinPath(schemasyncFolder(), savedListName + QStringLiteral(".schemasync"));
        try {
            if (List1->count() == 0) {
                platform::removeFile(file);
                program().systemLog().append(
                    QStringLiteral("Raderade speglingsloggen från ") + savedListName +
                    QStringLiteral(" eftersom den inte längre innehåller några mappar eller filer."));
                if (savedListDeleted)
                    savedListDeleted();
            } else {
                platform::writeLines(file, entries());
            }
        } catch (const platform::RunError& e) {
            Module1::logga_meddelande(e, -1,
                                      QStringLiteral("Ett fel uppstod när speglingsloggen skulle sparas."),
                                      QStringLiteral("Speglingslogg, spara"));
        }
    }
    program().unload<frmsyncfilermappar>();
}
