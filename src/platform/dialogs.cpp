/*
 * Routes every message box, input box, picker, desktop open, program start and modal window
 * through Dialogs. Normally it shows Qt widgets; in quiet mode (scripted or unattended) it records
 * each call in calls_ instead. Scripted calls go through intercept and take, which pop the next
 * answer queued by the expect functions and record a failure when the kind or text does not match;
 * verify then reports any answers left unused. Real dialogs find their owner with ownerWindow, and
 * showModal sets window flags and the transient parent before showing and restores them
 * afterwards. Helpers give Qt's pickers the program's date form and Swedish texts for Qt's own
 * widgets.
 */
#include "platform/dialogs.h"

#include "platform/events.h"
#include "platform/paths.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStyle>
#include <QTranslator>
#include <QTreeView>
#include <QUrl>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstring>

namespace platform {

namespace {
const QString kProgramTitle = QStringLiteral("Tamrel Backup");

// An empty title falls back to the program's title, so no box or recorded call is ever untitled.
QString titleOr(const QString& t) {
    return t.isEmpty() ? kProgramTitle : t;
}

// Makes a window without a parent belong to `owner`, so the window manager keeps it above that
// window only; returns the owner it had before.
QWindow* belongTo(QWidget* window, QWidget* owner) {
    // Returns null without changing anything for a window that already has a parent, or when there
    // is no window or owner; callers restore the returned value afterwards, so null also means the
    // window gets no transient parent.
    if (!window || window->parentWidget() || !owner)
        return nullptr;
    // winId() forces native windows to exist, so that windowHandle() below is not null for a
    // widget that has not been shown yet.
    window->winId();
    owner->winId();
    QWindow* handle = window->windowHandle();
    if (!handle)
        return nullptr;
    // Kept so showModal can put the window back under its previous owner once it is done.
    QWindow* before = handle->transientParent();
    handle->setTransientParent(owner->windowHandle());
    return before;
}

// Ends `loop` when `w` is hidden by the program (a close hides it too). The hide that a minimise
// sends is spontaneous: the window stays open, and a close the window refuses keeps it waiting.
class HideWatcher : public QObject {
  public:
    HideWatcher(QWidget* w, QEventLoop* loop) : loop_(loop) { w->installEventFilter(this); }
    // Returns false, so the hide still reaches the window; the filter only watches.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Hide && !e->spontaneous())
            loop_->quit();
        return false;
    }

  private:
    QEventLoop* loop_;
};

// The four title-bar buttons; used to tell whether a window names any buttons itself.
const Qt::WindowFlags kTitleButtons = Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                      Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;

// On X11 Qt names a window's owner to the window manager only for a dialog: a plain window would
// be minimised alone, leaving its owner shown but blocked, and would not come back with it. Before
// the window is shown: new flags hide a shown window.
void asDialog(QWidget* w) {
    const Qt::WindowFlags f = w->windowFlags();
    // Only an unshown window of the plain Qt::Window type is changed; a window that is already a
    // dialog, tool or popup keeps its type.
    if (w->isVisible() || (f & Qt::WindowType_Mask) != Qt::Window)
        return;
    // Keeps every hint bit and swaps only the type bits for Qt::Dialog.
    Qt::WindowFlags g = (f & ~Qt::WindowType_Mask) | Qt::Dialog;
    // A plain window that names no buttons has them all; a dialog would lose its minimise box.
    if (!(f & Qt::CustomizeWindowHint) && !(f & kTitleButtons))
        g |= Qt::WindowTitleHint | kTitleButtons;
    w->setWindowFlags(g);
}

// A minimised modal window is easily lost behind the window it blocks; one of fixed size gains
// nothing from the box. Before the window is shown: new flags hide a shown window.
void withoutMinimiseBox(QWidget* w) {
    // Fixed size means minimumSize equals maximumSize; a resizable window keeps its minimise box.
    if (w->isVisible() || w->minimumSize() != w->maximumSize())
        return;
    const Qt::WindowFlags f = w->windowFlags();
    // A plain window that names no buttons gets them all from the window manager.
    const bool allImplied =
        (f & Qt::WindowType_Mask) == Qt::Window && !(f & Qt::CustomizeWindowHint) && !(f & kTitleButtons);
    // A window that named its buttons without the minimise box is left as it is.
    if (!allImplied && !(f & Qt::WindowMinimizeButtonHint))
        return;
    Qt::WindowFlags g = f & ~Qt::WindowMinimizeButtonHint;
    // For a window whose buttons were all implied, the remaining buttons are named explicitly, so
    // clearing the minimise hint does not leave the title bar with none at all.
    if (allImplied)
        g |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    w->setWindowFlags(g);
}
} // namespace

// A box given to the main window while the job editor is open would
// bring the main window up over the editor.
QWidget* ownerWindow(const QWidget* except) {
    // The modal window in front comes first; when it is the window being shown itself, or is
    // hidden, the active window is used instead.
    QWidget* w = QApplication::activeModalWidget();
    if (!w || w == except || !w->isVisible())
        w = QApplication::activeWindow();
    if (w)
        w = w->window();
    // window() may climb from a child up to `except`, so the result is checked again after that
    // climb.
    return w == except ? nullptr : w;
}

QString kindName(Dialogs::Kind k) {
    switch (k) {
    case Dialogs::Kind::Message:
        return QStringLiteral("message box");
    case Dialogs::Kind::Input:
        return QStringLiteral("input box");
    case Dialogs::Kind::Folder:
        return QStringLiteral("folder picker");
    case Dialogs::Kind::File:
        return QStringLiteral("file picker");
    case Dialogs::Kind::OpenUrl:
        return QStringLiteral("open");
    case Dialogs::Kind::StartProgram:
        return QStringLiteral("start program");
    case Dialogs::Kind::Window:
        return QStringLiteral("window");
    }
    // Reached only for a value outside the enum; gives an empty name.
    return {};
}

bool Dialogs::take(Kind kind, const QString& text, const QString& title, Expectation& out,
                   const QString& start) {
    // The call is recorded before it is checked, so calls_ also lists calls that failed.
    calls_.push_back(Call{kind, text, title, start, {}});
    if (queue_.empty()) {
        failures_ << QStringLiteral("unexpected %1: %2").arg(kindName(kind), text);
        return false;
    }
    Expectation e = queue_.front();
    // A mismatch leaves the expectation at the front of the queue. Example: with [Message
    // "Delete"] queued, an Input call records a failure and returns false; a later Message whose
    // text contains "Delete" still takes that answer. An empty `contains` matches any text.
    if (e.kind != kind || (!e.contains.isEmpty() && !text.contains(e.contains))) {
        failures_ << QStringLiteral("expected %1 containing \"%2\", got %3: %4")
                         .arg(kindName(e.kind), e.contains, kindName(kind), text);
        return false;
    }
    queue_.pop_front();
    out = e;
    return true;
}

bool Dialogs::intercept(Kind kind, const QString& text, const QString& title, Expectation& out,
                        const QString& start) {
    // Unattended (not scripted) only records and returns false, so every caller falls back to its
    // safe default.
    if (scripted_)
        return take(kind, text, title, out, start);
    calls_.push_back(Call{kind, text, title, start, {}});
    return false;
}

Answer Dialogs::msgBox(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title,
                       std::optional<Answer> defaultAnswer) {
    if (quiet()) {
        Expectation e;
        const bool answered = intercept(Kind::Message, text, titleOr(title), e);
        // Both paths of intercept push a call first, so back() is the call just made.
        calls_.back().defaultAnswer = defaultAnswer;
        if (answered)
            return e.answer;
        // Unanswered, the safe answer is the one that changes nothing: No for yes/no questions,
        // Cancel where there is a Cancel button, Abort for abort/retry/ignore.
        switch (buttons) {
        case MsgButtons::YesNo:
        case MsgButtons::YesNoCancel:
            return Answer::No;
        case MsgButtons::OkCancel:
        case MsgButtons::RetryCancel:
            return Answer::Cancel;
        case MsgButtons::AbortRetryIgnore:
            return Answer::Abort;
        default:
            return Answer::Ok;
        }
    }
    QMessageBox box(ownerWindow(nullptr));
    box.setWindowTitle(titleOr(title));
    box.setText(text);
    switch (icon) {
    case MsgIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MsgIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case MsgIcon::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case MsgIcon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case MsgIcon::None:
        break;
    }
    // Each added button paired with its answer, so the clicked button can be mapped back after
    // exec.
    std::vector<std::pair<QPushButton*, Answer>> map;
    auto add = [&](const QString& caption, QMessageBox::ButtonRole role, Answer a) {
        map.emplace_back(box.addButton(caption, role), a);
    };
    switch (buttons) {
    case MsgButtons::Ok:
        add(QStringLiteral("OK"), QMessageBox::AcceptRole, Answer::Ok);
        break;
    case MsgButtons::OkCancel:
        add(QStringLiteral("OK"), QMessageBox::AcceptRole, Answer::Ok);
        add(QStringLiteral("Avbryt"), QMessageBox::RejectRole, Answer::Cancel);
        break;
    case MsgButtons::YesNo:
        add(QStringLiteral("Ja"), QMessageBox::YesRole, Answer::Yes);
        add(QStringLiteral("Nej"), QMessageBox::NoRole, Answer::No);
        break;
    case MsgButtons::YesNoCancel:
        add(QStringLiteral("Ja"), QMessageBox::YesRole, Answer::Yes);
        add(QStringLiteral("Nej"), QMessageBox::NoRole, Answer::No);
        add(QStringLiteral("Avbryt"), QMessageBox::RejectRole, Answer::Cancel);
        break;
    case MsgButtons::RetryCancel:
        add(QStringLiteral("Försök igen"), QMessageBox::AcceptRole, Answer::Retry);
        add(QStringLiteral("Avbryt"), QMessageBox::RejectRole, Answer::Cancel);
        break;
    case MsgButtons::AbortRetryIgnore:
        add(QStringLiteral("Avbryt"), QMessageBox::RejectRole, Answer::Abort);
        add(QStringLiteral("Försök igen"), QMessageBox::AcceptRole, Answer::Retry);
        add(QStringLiteral("Ignorera"), QMessageBox::ActionRole, Answer::Ignore);
        break;
    }
    // Only a button whose answer equals defaultAnswer becomes the default; when none matches,
    // QMessageBox chooses its own default.
    for (auto& [b, a] : map)
        if (defaultAnswer && a == *defaultAnswer)
            box.setDefaultButton(b); // also gives it the focus
    {
        // The nested guard is scoped so that it ends right after exec returns, before the answer
        // is read.
        NestedLoop nested;
        box.exec();
    }
    for (auto& [b, a] : map)
        if (box.clickedButton() == b)
            return a;
    // When no listed button was clicked, for example after Escape or closing the window, the last
    // added button's answer is used: Cancel for YesNoCancel, Ok for a single OK button.
    return map.size() > 1 ? map.back().second : Answer::Ok;
}

void Dialogs::notify(const QString& text, MsgIcon icon, const QString& title) {
    if (quiet()) {
        Expectation e;
        // Scripted, this takes one queued Message answer and ignores it; unattended, it only
        // records.
        intercept(Kind::Message, text, titleOr(title), e);
        return;
    }
    const QMessageBox::Icon shown = icon == MsgIcon::Critical      ? QMessageBox::Critical
                                    : icon == MsgIcon::Exclamation ? QMessageBox::Warning
                                    : icon == MsgIcon::Question    ? QMessageBox::Question
                                    : icon == MsgIcon::None        ? QMessageBox::NoIcon
                                                                   : QMessageBox::Information;
    // Allocated on the heap because the function returns at once; WA_DeleteOnClose frees the box
    // when the person closes it.
    auto* box = new QMessageBox(shown, titleOr(title), text, QMessageBox::NoButton, ownerWindow(nullptr));
    box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

QString Dialogs::inputBox(const QString& prompt, const QString& title, const QString& defaultText) {
    if (quiet()) {
        Expectation e;
        // Scripted, the queued text is returned; unattended, an empty text is returned, which
        // looks the same as a cancel.
        return intercept(Kind::Input, prompt, titleOr(title), e, defaultText) ? e.text : QString();
    }
    QInputDialog d(ownerWindow(nullptr));
    d.setWindowTitle(titleOr(title));
    d.setLabelText(prompt);
    d.setTextValue(defaultText);
    d.setOkButtonText(QStringLiteral("OK"));
    d.setCancelButtonText(QStringLiteral("Avbryt"));
    NestedLoop nested;
    // An accepted empty field also returns an empty text, so callers cannot tell it from a cancel.
    return d.exec() == QDialog::Accepted ? d.textValue() : QString();
}

namespace {
// The picker's dates in the program's own form, whatever the system's language: the desktop's
// pickers and Qt's would show the system locale's month names.
class ProgramDates : public QIdentityProxyModel {
  public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override {
        // Column 3 of QFileSystemModel holds the modification date; other columns and roles, and
        // any other source model, pass through unchanged.
        if (role == Qt::DisplayRole && index.column() == 3)
            if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel()))
                return files->lastModified(mapToSource(index)).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        return QIdentityProxyModel::data(index, role);
    }
};

QString pick(const QString& title, const QString& startFolder, QFileDialog::FileMode mode,
             const QString& filter) {
    // Only real use reaches this; quiet mode returns before a picker is built.
    QFileDialog d(ownerWindow(nullptr), title, startFolder);
    d.setFileMode(mode);
    if (mode == QFileDialog::Directory) {
        d.setOption(QFileDialog::ShowDirsOnly);
        // Set, not left to a translation, so the titles that name the button stay right.
        d.setLabelText(QFileDialog::Accept, QLatin1Char('&') + folderPickerButton());
    }
    if (!filter.isEmpty())
        d.setNameFilter(filter);
    useProgramDates(&d);
    NestedLoop nested;
    // value(0) gives an empty text when nothing is selected.
    return d.exec() == QDialog::Accepted ? d.selectedFiles().value(0) : QString();
}
} // namespace

void useProgramDates(QFileDialog* picker) {
    // A proxy model takes effect only in Qt's own widget dialog, so the desktop's native picker is
    // turned off first.
    picker->setOption(QFileDialog::DontUseNativeDialog);
    picker->setProxyModel(new ProgramDates(picker));
    // Qt sizes the date column for a short date of its own and leaves out the cell's margins.
    if (auto* view = picker->findChild<QTreeView*>()) {
        QHeaderView* header = view->header();
        const QString caption =
            header->model() ? header->model()->headerData(3, Qt::Horizontal).toString() : QString();
        // Four header margins plus the sort arrow's size. Example: a margin of 4 and a mark size
        // of 16 give 4×4+16 = 32 pixels added to the text width.
        const int margins = 4 * view->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, view) +
                            view->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, view);
        // The wider of a sample date in the yyyy-MM-dd HH:mm form and the column's own caption.
        const int wanted = std::max(view->fontMetrics().horizontalAdvance(QStringLiteral("2026-12-31 23:59")),
                                    header->fontMetrics().horizontalAdvance(caption)) +
                           margins;
        // Only widens the column; a column already wider, or a view with fewer than four columns,
        // is left as it is.
        if (header->count() > 3 && header->sectionSize(3) < wanted)
            header->resizeSection(3, wanted);
    }
}

QString pickerStartFolder(const QString& field) {
    const QString typed = field.trimmed();
    // Only absolute paths are looked at; a relative or empty field goes straight to the home
    // folder.
    if (typed.startsWith(QLatin1Char('/'))) {
        if (QFileInfo(typed).isDir())
            return QDir::cleanPath(typed);
        // A folder not made yet, or on a disk not plugged in: the nearest folder above it.
        for (QString up = QFileInfo(QDir::cleanPath(typed)).path(); up != QLatin1String("/");
             up = QFileInfo(up).path())
            if (QFileInfo(up).isDir())
                return up;
    }
    return homeFolder();
}

QString folderPickerButton() {
    return QStringLiteral("Välj");
}

QString Dialogs::pickFolder(const QString& title, const QString& startFolder) {
    // Resolved before the quiet check, so the recorded call shows the folder the picker would open
    // at.
    const QString start = pickerStartFolder(startFolder);
    if (quiet()) {
        Expectation e;
        return intercept(Kind::Folder, title, title, e, start) ? e.text : QString();
    }
    return pick(title, start, QFileDialog::Directory, {});
}

QString Dialogs::pickFile(const QString& title, const QString& startFolder, const QString& filter) {
    if (quiet()) {
        Expectation e;
        return intercept(Kind::File, title, title, e) ? e.text : QString();
    }
    return pick(title, startFolder, QFileDialog::ExistingFile, filter);
}

Dialogs::~Dialogs() {
    // Disconnected first so an opener that finishes later no longer runs its lambda, which
    // captures this object.
    for (QPointer<QProcess>& p : openers_)
        if (p) {
            p->disconnect();
            p->deleteLater();
        }
}

void Dialogs::cannotOpen(const QString& target) {
    // Goes through msgBox, so it too is scripted or recorded, not shown, in quiet mode.
    msgBox(QStringLiteral("Det gick inte att öppna ") + target +
               QStringLiteral(". Det finns inget program på datorn som kan öppna det."),
           MsgButtons::Ok, MsgIcon::Exclamation);
}

bool Dialogs::openUrl(const QString& target) {
    if (scripted_) {
        Expectation e;
        // A failed scripted open, whether unexpected or queued with result false, shows
        // cannotOpen, which takes a Message answer as well; a test expecting a failed open must
        // also queue that message. Unattended runs fall through and really open.
        const bool opened = intercept(Kind::OpenUrl, target, {}, e) && e.result;
        if (!opened)
            cannotOpen(target);
        return opened;
    }
    // Text containing "://" is taken as an address; anything else as a local path turned into a
    // file URL.
    const QUrl url = target.contains(QStringLiteral("://")) ? QUrl(target) : QUrl::fromLocalFile(target);
    // The desktop's opener starts even when it then finds no program for the file, and says so
    // only in its exit status: it is watched instead of started and forgotten.
    auto* opener = new QProcess;
    // Pointers to openers that have already deleted themselves are null and are pruned before the
    // new one is added, so the list does not keep growing.
    openers_.erase(
        std::remove_if(openers_.begin(), openers_.end(), [](const QPointer<QProcess>& p) { return !p; }),
        openers_.end());
    openers_.emplace_back(opener);
    // The opener itself is the connection's context, so the connection ends when the opener is
    // deleted.
    QObject::connect(opener, &QProcess::finished, opener,
                     [this, opener, target](int code, QProcess::ExitStatus status) {
                         opener->deleteLater();
                         if (code != 0 || status != QProcess::NormalExit)
                             cannotOpen(target);
                     });
    opener->start(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
    // True as soon as the opener starts; whether it found a program is told later, through
    // cannotOpen in the finished handler.
    if (opener->waitForStarted(5000))
        return true;
    opener->deleteLater();
    // No xdg-open: Qt's own way, which tells at least whether it could start anything.
    const bool opened = QDesktopServices::openUrl(url);
    if (!opened)
        cannotOpen(target);
    return opened;
}

bool Dialogs::showInFileManager(const QString& folder) {
    return openUrl(folder);
}

bool Dialogs::startProgram(const QString& entry) {
    if (scripted_) {
        Expectation e;
        // Unattended runs are not intercepted here and really start the program.
        return intercept(Kind::StartProgram, entry, {}, e) ? e.result : false;
    }
    // The entry is split like a shell command line: the first part is the program, the rest its
    // arguments.
    QStringList parts = QProcess::splitCommand(entry);
    if (parts.isEmpty())
        return false;
    const QString program = parts.takeFirst();
    const QFileInfo fi(program);
    // An existing file that cannot be run is opened with its desktop program. Example: a document
    // path is opened in a viewer rather than started.
    if (fi.exists() && !fi.isExecutable())
        return QDesktopServices::openUrl(QUrl::fromLocalFile(fi.absoluteFilePath()));
    // A folder usually carries execute permission and so passes the check above; it is opened in
    // the file manager here.
    if (fi.isDir())
        return QDesktopServices::openUrl(QUrl::fromLocalFile(fi.absoluteFilePath()));
    return QProcess::startDetached(program, parts);
}

void Dialogs::showModal(QWidget* window) {
    if (!window)
        return;
    if (quiet()) {
        Expectation e;
        // The window's object name is the text matched against the queued expectation; `act` plays
        // the user's part, and the window is never shown.
        if (intercept(Kind::Window, window->objectName(), window->windowTitle(), e) && e.act)
            e.act(window);
        return;
    }
    // Tracks the window, which may be deleted while it waits, for example by its own close.
    QPointer<QWidget> w(window);
    QWidget* owner = ownerWindow(window);
    // A window with a parent already has an owner, so only parentless windows become dialogs.
    if (owner && !window->parentWidget())
        asDialog(window);
    withoutMinimiseBox(window);
    QPointer<QWindow> ownerBefore = belongTo(window, owner);
    NestedLoop nested;
    // A QDialog brings its own modal loop through exec; only the transient parent is restored
    // afterwards.
    if (auto* d = qobject_cast<QDialog*>(window)) {
        d->exec();
        if (w && w->windowHandle())
            w->windowHandle()->setTransientParent(ownerBefore);
        return;
    }
    const Qt::WindowModality old = window->windowModality();
    // Set while the window is still hidden; the modality of a shown window cannot change without
    // leaving the others blocked.
    window->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    HideWatcher watcher(window, &loop);
    // A window deleted while open ends the loop too, since its hide may never arrive.
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->show();
    window->raise();
    window->activateWindow();
    // The loop runs only if the window is still alive and shown after show().
    if (w && w->isVisible())
        loop.exec();
    if (w) {
        // The watcher lives on this stack frame, so it is detached before it goes out of scope.
        w->removeEventFilter(&watcher);
        // The modality of a shown window cannot change without leaving the others blocked; one
        // still shown here lost its loop to the application's quit.
        if (w->isVisible())
            w->hide();
        // The modality, hide state and owner are put back so the same window can be shown again
        // later.
        w->setWindowModality(old);
        if (w->windowHandle())
            w->windowHandle()->setTransientParent(ownerBefore);
    }
}

void Dialogs::closeWaiting() {
    // Collected first: closing a window can delete it or change the list of top-level widgets
    // while it is being walked.
    std::vector<QPointer<QWidget>> waiting;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isModal())
            waiting.emplace_back(w);
    for (QPointer<QWidget>& w : waiting) {
        if (!w || !w->isVisible())
            continue;
        // Closed as a person would, so the window does what its own close does; a message box
        // without a cancel button refuses that.
        w->close();
        // A window that refused its close, or ignored it, is hidden instead, which still ends a
        // showModal loop waiting on it.
        if (w && w->isVisible())
            w->hide();
    }
}

namespace {
// Texts of Qt 6's own dialogs that the distribution's Swedish catalogue, written for older Qt
// versions, lacks; the catalogue's own texts take precedence.
struct QtText {
    // The context, source text and Swedish text, matched exactly as Qt passes them to translate.
    const char* context;
    const char* source;
    const char* swedish;
};
const QtText kQtTexts[] = {
    {"QPlatformTheme", "OK", "OK"},
    {"QPlatformTheme", "Save", "Spara"},
    {"QPlatformTheme", "Save All", "Spara alla"},
    {"QPlatformTheme", "Open", "Öppna"},
    {"QPlatformTheme", "&Yes", "&Ja"},
    {"QPlatformTheme", "Yes to &All", "Ja till &alla"},
    {"QPlatformTheme", "&No", "&Nej"},
    {"QPlatformTheme", "N&o to All", "N&ej till alla"},
    {"QPlatformTheme", "Abort", "Avbryt"},
    {"QPlatformTheme", "Retry", "Försök igen"},
    {"QPlatformTheme", "Ignore", "Ignorera"},
    {"QPlatformTheme", "Close", "Stäng"},
    {"QPlatformTheme", "Cancel", "Avbryt"},
    {"QPlatformTheme", "Discard", "Förkasta"},
    {"QPlatformTheme", "Help", "Hjälp"},
    {"QPlatformTheme", "Apply", "Verkställ"},
    {"QPlatformTheme", "Reset", "Återställ"},
    {"QPlatformTheme", "Restore Defaults", "Återställ standardvärden"},
    {"QFileDialog", "Look in:", "Leta i:"},
    {"QFileDialog", "&Choose", "&Välj"},
    {"QFileDialog", "&New Folder", "&Ny mapp"},
    {"QFileDialog", "Create a New Folder", "Skapa en ny mapp"},
    {"QFileDialog", "Change to detail view mode", "Byt till detaljerad vy"},
    {"QFileDialog", "Change to list view mode", "Byt till listvy"},
    {"QFileDialog", "Go back", "Gå tillbaka"},
    {"QFileDialog", "Go forward", "Gå framåt"},
    {"QFileDialog", "Go to the parent directory", "Gå till mappen ovanför"},
    {"QFileDialog", "List of places and bookmarks", "Lista över platser och bokmärken"},
    {"QFileDialog", "Sidebar", "Sidopanel"},
    {"QFileDialog", "Files", "Filer"},
    {"QFileDialog", "Remove", "Ta bort"},
    {"QFileDialog", "Show ", "Visa "},
    {"QFileSystemModel", "Computer", "Dator"},
    {"QAbstractFileIconProvider", "Drive", "Enhet"},
    {"QAbstractFileIconProvider", "Folder", "Mapp"},
    {"QInputDialog", "Enter a value:", "Ange ett värde:"},
    {"QWidgetTextControl", "&Undo", "&Ångra"},
    {"QWidgetTextControl", "&Redo", "&Gör om"},
    {"QWidgetTextControl", "Cu&t", "Klipp &ut"},
    {"QWidgetTextControl", "&Copy", "&Kopiera"},
    {"QWidgetTextControl", "Copy &Link Location", "Kopiera &länkadress"},
    {"QWidgetTextControl", "&Paste", "Klistra &in"},
    {"QWidgetTextControl", "Delete", "Ta bort"},
    {"QWidgetTextControl", "Select All", "Markera alla"},
};

class QtTextsInSwedish : public QTranslator {
  public:
    using QTranslator::QTranslator;
    // Linear search by exact context and source; the disambiguation and plural count are ignored.
    // Unknown texts return empty, so Qt goes on to the next translator or its source text.
    QString translate(const char* context, const char* source, const char*, int) const override {
        if (!context || !source)
            return {};
        for (const QtText& t : kQtTexts)
            if (std::strcmp(t.context, context) == 0 && std::strcmp(t.source, source) == 0)
                return QString::fromUtf8(t.swedish);
        return {};
    }
    // It loads no file, so without this override it would count as empty.
    bool isEmpty() const override { return false; }
};
} // namespace

bool installSwedishQtTexts() {
    // Static, so repeated calls install each translator at most once; QPointer turns null if qApp
    // deletes it.
    static QPointer<QTranslator> catalogue;
    static QPointer<QTranslator> supplement;
    if (!qApp)
        return false;
    if (!supplement) {
        // Installed first: the catalogue, installed after it, is asked first.
        supplement = new QtTextsInSwedish(qApp);
        QCoreApplication::installTranslator(supplement);
    }
    // A later call after a failed load tries the catalogue again; the supplement is not installed
    // twice.
    if (catalogue)
        return true;
    auto* t = new QTranslator(qApp);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Newer distributions split Qt's texts by module; older ones ship them as one catalogue.
    if (!t->load(QStringLiteral("qtbase_sv"), folder) && !t->load(QStringLiteral("qt_sv"), folder)) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    catalogue = t;
    return true;
}

// Each expect function appends to the back of the queue; answers are used strictly in the order
// queued.
void Dialogs::expectMessage(const QString& contains, Answer answer) {
    Expectation e;
    e.kind = Kind::Message;
    e.contains = contains;
    e.answer = answer;
    queue_.push_back(e);
}
void Dialogs::expectInput(const QString& contains, const QString& answer) {
    Expectation e;
    e.kind = Kind::Input;
    e.contains = contains;
    e.text = answer;
    queue_.push_back(e);
}
void Dialogs::expectFolder(const QString& answer, const QString& contains) {
    Expectation e;
    e.kind = Kind::Folder;
    e.contains = contains;
    e.text = answer;
    queue_.push_back(e);
}
void Dialogs::expectFile(const QString& answer, const QString& contains) {
    Expectation e;
    e.kind = Kind::File;
    e.contains = contains;
    e.text = answer;
    queue_.push_back(e);
}
void Dialogs::expectOpenUrl(const QString& contains, bool result) {
    Expectation e;
    e.kind = Kind::OpenUrl;
    e.contains = contains;
    e.result = result;
    queue_.push_back(e);
}
void Dialogs::expectStartProgram(const QString& contains, bool result) {
    Expectation e;
    e.kind = Kind::StartProgram;
    e.contains = contains;
    e.result = result;
    queue_.push_back(e);
}
// The object name is matched by containment against the window's object name, not its title; an
// empty name matches any window.
void Dialogs::expectWindow(const QString& objectName, std::function<void(QWidget*)> act) {
    Expectation e;
    e.kind = Kind::Window;
    e.contains = objectName;
    e.act = std::move(act);
    queue_.push_back(e);
}

// Every still-queued expectation becomes a failure. The queue and failures are cleared, but calls_
// is kept, so calls() still lists what happened.
QStringList Dialogs::verify() {
    for (const Expectation& e : queue_)
        failures_ << QStringLiteral("expected %1 containing \"%2\" was never shown")
                         .arg(kindName(e.kind), e.contains);
    queue_.clear();
    QStringList f = failures_;
    failures_.clear();
    return f;
}

// Unlike verify, this also clears calls_; the scripted and unattended flags stay as they were.
void Dialogs::reset() {
    queue_.clear();
    calls_.clear();
    failures_.clear();
}

} // namespace platform
