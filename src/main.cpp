// Entry procedure: command line, application, signals, the main window.
#include "core/program.h"
#include "mainwindow/main_window.h"
#include "platform/accessibility.h"
#include "platform/dialogs.h"
#include "platform/errors.h"

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char c = 1;
    [[maybe_unused]] ssize_t r = ::write(signalPipe[1], &c, 1);
}

bool unset(const char* name) {
    return qEnvironmentVariableIsEmpty(name);
}

// Where the windows go. A command-line run started by cron, ssh or a timer has no display: it runs
// on Qt's window-less platform, which also loads no fonts, as nothing is shown. One that names a
// display it cannot reach (a session that has ended) falls back to the same. Returns false when
// the program cannot start: a start without a job needs its window. `chosen` tells whether the
// platform was set here, for the application alone.
bool choosePlatform(bool commandLine, bool& chosen) {
    chosen = false;
    if (!unset("QT_QPA_PLATFORM"))
        return true; // the user's choice
    const bool display = !unset("DISPLAY") || !unset("WAYLAND_DISPLAY");
    if (!commandLine) {
        if (!display)
            platform::writeStandardError(QStringLiteral(
                "FEL! Tamrel Backup behöver en bildskärm för sitt fönster, men varken DISPLAY eller "
                "WAYLAND_DISPLAY är satt. Utan bildskärm körs ett jobb med jobbets namn som argument: "
                "tamrel-backup Jobbnamn"));
        return display;
    }
    if (!display)
        chosen = qputenv("QT_QPA_PLATFORM", "minimal");
    else if (unset("WAYLAND_DISPLAY"))
        chosen = qputenv("QT_QPA_PLATFORM", "xcb;minimal");
    return true;
}
} // namespace

int main(int argc, char* argv[]) {
    // The command line is taken before QApplication can remove any argument.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    bool platformChosen = false;
    if (!choosePlatform(!args.isEmpty(), platformChosen))
        return 1;

    QApplication app(argc, argv);
    // The programs a job starts get the environment the program was started in.
    if (platformChosen)
        qunsetenv("QT_QPA_PLATFORM");
    QApplication::setApplicationName(QStringLiteral("Tamrel Backup"));
    QApplication::setQuitOnLastWindowClosed(false);
    // The pickers and standard buttons speak Swedish like the rest of the program.
    platform::installSwedishQtTexts();
    platform::installAccessibility();

    Program p(QCoreApplication::applicationDirPath());
    setProgram(&p);
    p.commandLine = args.join(QLatin1Char(' '));
    // An unattended run never waits for an answer nobody can give.
    p.dialogs.setUnattended(!p.commandLine.isEmpty());

    frmmain* main = p.form<frmmain>();

    // SIGTERM, SIGHUP and Ctrl-C (SIGINT) end the program the normal way, so a run stops with its
    // logs written and saved and the program log is written; the notifier runs inside the load
    // too, as a command-line run keeps events flowing.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) == 0) {
        auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [&p] {
            char c;
            [[maybe_unused]] ssize_t r = ::read(signalPipe[0], &c, 1);
            if (frmmain* m = p.loaded<frmmain>())
                m->requestEnd();
        });
        struct sigaction sa {};
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &sa, nullptr);
        ::sigaction(SIGHUP, &sa, nullptr);
        // Started with Ctrl-C ignored (in the background of a script), it stays ignored.
        struct sigaction before {};
        if (::sigaction(SIGINT, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
            ::sigaction(SIGINT, &sa, nullptr);
    }

    if (!main->load()) {
        const int status = p.exitStatus;
        setProgram(nullptr);
        return status;
    }
    if (main->endRequested()) {
        main->Form_Unload();
        setProgram(nullptr);
        return 0;
    }

    // The shutdown has run when the main window goes: the loop simply ends. quit() would first ask
    // the windows still shown to close, and one that refuses would keep the program on unseen.
    QObject::connect(main, &QObject::destroyed, &app, [] { QCoreApplication::exit(0); });
    main->show();
    const int rc = app.exec();
    if (frmmain* m = p.loaded<frmmain>())
        m->Form_Unload();
    setProgram(nullptr);
    return rc;
}
