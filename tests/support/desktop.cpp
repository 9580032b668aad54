/*
 * Starts command-line tools as child processes to drive and read the test X server: xdotool
 * searches, clicks, types and sends window-manager requests, xprop reads window state and allowed
 * actions, and xclip reads and writes the clipboard. Every tool call except setClipboard goes
 * through run, which yields trimmed standard output, or empty on timeout, so callers read an empty
 * result as nothing found. findWindow, waitGone and clipboard repeat a query every 100 ms through
 * waitFor until it holds or time runs out. open checks that all three tools exist before starting
 * the server and its window manager.
 */
#include "support/desktop.h"

#include "support/xserver.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

namespace desktop {

namespace {
// On timeout the tool is killed and reaped, and an empty string comes back, the same as a tool
// that printed nothing; standard error is never read.
QString run(const QString& tool, const QStringList& args, int timeoutMs = 10000) {
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The check runs before the time test, so `done` is tried at least once even with `waitMs` 0;
// false comes back only once more than `waitMs` has passed.
template <class F> bool waitFor(int waitMs, F done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > waitMs)
            return false;
        QThread::msleep(100);
    }
    return true;
}

QString shownWindow(const QString& title) {
    return windows(title).value(0);
}
} // namespace

// The title is anchored with ^ and $ because xdotool matches --name as a regular expression, so a
// longer title containing it is not found. Empty output, from a timeout or no match, becomes an
// empty list.
QStringList windows(const QString& title) {
    return run("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"})
        .split('\n', Qt::SkipEmptyParts);
}

QString missingTools() {
    QStringList missing;
    for (const char* tool : {"xdotool", "xprop", "xclip"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            missing << tool;
    return missing.join(", ");
}

// An empty result means ready; otherwise it is the missing tools or `x.problem` when no display or
// window manager came up.
QString open(TestXServer& x) {
    if (const QString missing = missingTools(); !missing.isEmpty())
        return "needs " + missing;
    x.open({});
    if (x.display().isEmpty() || !x.startWindowManager())
        return x.problem;
    return {};
}

QString findWindow(const QString& title, int waitMs) {
    QString id;
    // The assignment inside the check keeps the last id seen, so a timed-out wait returns empty.
    waitFor(waitMs, [&] { return !(id = shownWindow(title)).isEmpty(); });
    return id;
}

bool waitGone(const QString& title, int waitMs) {
    return waitFor(waitMs, [&] { return shownWindow(title).isEmpty(); });
}

void click(const QString& window, int x, int y) {
    run("xdotool", {"mousemove", "--window", window, QString::number(x), QString::number(y), "click", "1"});
}

void key(const QString& keys) {
    run("xdotool", {"key", "--clearmodifiers", keys});
}

void type(const QString& text) {
    run("xdotool", {"type", "--delay", "20", text});
}

void minimise(const QString& window) {
    run("xdotool", {"windowminimize", window});
}

void activate(const QString& window) {
    run("xdotool", {"windowactivate", "--sync", window});
}

QString state(const QString& window) {
    const QString out = run("xprop", {"-id", window, "WM_STATE"});
    const int at = out.indexOf("window state: ");
    // 14 is the length of "window state: "; only the rest of that line is kept, e.g. "Iconic".
    return at < 0 ? QString() : out.mid(at + 14).section('\n', 0, 0).trimmed();
}

QStringList allowedActions(const QString& window) {
    const QString out = run("xprop", {"-id", window, "_NET_WM_ALLOWED_ACTIONS"});
    // xprop prints "NAME(ATOM) = A, B"; the names after " = " are split on ", ", and empty output
    // gives an empty list.
    return out.section(" = ", 1).split(", ", Qt::SkipEmptyParts);
}

QString clipboard(const QString& expected, int waitMs) {
    QString text;
    // With `expected` empty the first read ends the wait; otherwise the last read comes back even
    // if it never matched.
    waitFor(waitMs, [&] {
        text = run("xclip", {"-o", "-selection", "clipboard"}, 3000);
        return expected.isEmpty() || text == expected;
    });
    return text;
}

void setClipboard(const QString& text) {
    QProcess p;
    p.start("xclip", {"-i", "-selection", "clipboard"});
    p.write(text.toUtf8());
    p.closeWriteChannel();
    // xclip goes on in the background, holding the text until another program takes the clipboard.
    p.waitForFinished(5000);
}

QString openBackupWindow(const QString& main) {
    // "BACKUP..." in the toolbar.
    constexpr int kToolbarX = 62, kBackupY = 20 + 3 * 38;
    QString window;
    // At most three attempts with a 5 s wait each; the main window is activated before each click
    // so the click lands on it.
    for (int attempt = 0; attempt < 3 && window.isEmpty(); ++attempt) {
        activate(main);
        click(main, kToolbarX, kBackupY);
        window = findWindow(QStringLiteral("Utför backup"), 5000);
    }
    return window;
}

} // namespace desktop
