/*
 * Thin helpers that let the run code read program settings and main-window state, and write to the
 * main window, the system log and the tray, all through `program()`. Two pieces of state live
 * here: a per-value cache of tray icons and a pause-window hook that stays empty until someone
 * assigns it. Until the hook is set, `showPauseWindow` does nothing.
 */
#include "run/run_status.h"

#include "core/module1.h"
#include "core/program.h"
#include "core/window_geometry.h"
#include "editor/job_editor_window.h"
#include "platform/icons.h"
#include "run/backup_window.h"

#include <QApplication>
#include <QScreen>
#include <QVariant>
#include <map>

namespace runstatus {

namespace {
// Scans every top-level widget and returns the first one whose object name matches `name`, or null
// when none does.
QWidget* topLevel(const char* name) {
    const QString n = QString::fromUtf8(name);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == n)
            return w;
    return nullptr;
}
} // namespace

bool setting(const char* name) {
    return program().settings().value(name);
}

bool schedulerOn() {
    return program().mainWindow().schedulerOn();
}

bool schedulerPanelVisible() {
    return program().mainWindow().fieldVisible(QStringLiteral("frameschema"));
}

bool reminderVisible() {
    // The reminder window is looked up by object name, so this is false both when no such window
    // exists and when one exists but is hidden.
    QWidget* w = topLevel("frmgammalbackup");
    return w && w->isVisible();
}

void setMainText(const char* name, const QString& text) {
    program().mainWindow().setFieldText(QString::fromUtf8(name), text);
}

void setMainVisible(const char* name, bool visible) {
    program().mainWindow().setFieldVisible(QString::fromUtf8(name), visible);
}

void setProgressShare(double share) {
    program().mainWindow().setProgressShare(share);
}

void refuseWhileLocked(const QString& holder) {
    Module1::logga_meddelande(0, -1,
                              QStringLiteral("Det går inte just nu, eftersom ") + holder +
                                  QStringLiteral(" pågår från den här programmappen. Försök igen när "
                                                 "den är klar."),
                              QString());
}

void systemLog(const QString& text) {
    program().systemLog().append(text);
}

void markProgramLogRed() {
    program().systemLog().markError();
}

void systemLogError(const QString& text) {
    systemLog(text);
    markProgramLogRed();
}

void systemLogSeparator(bool onlyWhenNeeded) {
    SystemLog& log = program().systemLog();
    // With `onlyWhenNeeded`, a log that already ends in '*' gets no second separator, so two calls
    // in a row leave one line of 47 asterisks.
    if (onlyWhenNeeded && log.text().endsWith(QLatin1Char('*')))
        return;
    log.append(QString(47, QLatin1Char('*')));
}

void setTray(Tray t) {
    // The engine reports busy and idle per file; the pictures are drawn once each.
    static std::map<Tray, QIcon> icons;
    auto it = icons.find(t);
    if (it == icons.end()) {
        // Error maps to BackupError and Running to Run; any other value gets the Backup picture.
        const platform::Picture p = t == Tray::Error     ? platform::Picture::BackupError
                                    : t == Tray::Running ? platform::Picture::Run
                                                         : platform::Picture::Backup;
        it = icons.emplace(t, platform::icon(p)).first;
    }
    program().mainWindow().setTrayPicture(it->second);
}

void setTrayTag(const QString& tag) {
    program().mainWindow().setTrayTag(tag);
}

void stopEditorScan() {
    // Does nothing when the editor window is not loaded.
    if (frmaddmapp* e = program().loaded<frmaddmapp>())
        e->cmdexit_Tag = QStringLiteral("avbryt");
}

std::function<void()>& pauseWindowHook() {
    // A function-local static, so the hook exists on first use in any order; the pause window's
    // owner assigns it.
    static std::function<void()> hook;
    return hook;
}

void showPauseWindow() {
    if (pauseWindowHook())
        pauseWindowHook()();
}
void showRunLog(int mode) {
    Module1::visa_logg(mode);
}
void openHelp() {
    Module1::öppna_hjälp();
}

void centreOverRunWindow(QWidget* w) {
    const QWidget* over = program().loaded<frmutförbackup>();
    // Falls back to the main window when the run window is not loaded, hidden or minimised.
    if (!over || !over->isVisible() || (over->windowState() & Qt::WindowMinimized))
        over = program().mainWindow().widget();
    geometry::centreOver(w, over);
}

} // namespace runstatus
