// Entry procedure: command line, application, signals, the main window.
#include "core/program.h"
#include "mainwindow/main_window.h"
#include "platform/accessibility.h"
#include "platform/close_request.h"
#include "platform/dialogs.h"
#include "platform/errors.h"

#include <QApplication>

namespace {
bool unset(const char* name) {
    return qEnvironmentVariableIsEmpty(name);
}

// Where the windows go, when the user named no platform: on the display named, and where there is
// none or it does not answer (cron, ssh, a timer, a session that has ended) on Qt's window-less
// platform, which also loads no fonts. Returns whether the platform was chosen here.
bool choosePlatform() {
    if (!unset("QT_QPA_PLATFORM"))
        return false;
    if (!unset("DISPLAY"))
        return qputenv("QT_QPA_PLATFORM", "xcb;minimal");
    if (!unset("WAYLAND_DISPLAY"))
        return qputenv("QT_QPA_PLATFORM", "wayland;minimal");
    return qputenv("QT_QPA_PLATFORM", "minimal");
}

// Why a start without a job, which needs its window, cannot go on.
QString noDisplay() {
    QStringList named;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (!unset(name))
            named << QString::fromLatin1(name) + QLatin1Char('=') + qEnvironmentVariable(name);
    return QStringLiteral("FEL! Tamrel Backup behöver en bildskärm för sitt fönster men ") +
           (named.isEmpty() ? QStringLiteral("varken DISPLAY eller WAYLAND_DISPLAY är satt")
                            : QStringLiteral("når ingen på ") + named.join(QStringLiteral(" eller "))) +
           QStringLiteral(
               ". Utan bildskärm körs ett jobb med jobbets namn som argument: tamrel-backup Jobbnamn");
}
} // namespace

int main(int argc, char* argv[]) {
    // The command line is taken before QApplication can remove any argument.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const bool platformChosen = choosePlatform();

    QApplication app(argc, argv);
    if (platformChosen) {
        // The programs a job starts get the environment the program was started in.
        qunsetenv("QT_QPA_PLATFORM");
        if (args.isEmpty() && QGuiApplication::platformName() == QLatin1String("minimal")) {
            platform::writeStandardError(noDisplay());
            return 1;
        }
    }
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

    // A signal to end asks what a close request asks; the request runs inside the load too, as a
    // command-line run keeps events flowing.
    platform::forwardEndSignals(&app, [&p] {
        if (frmmain* m = p.loaded<frmmain>())
            m->requestEnd();
    });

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
