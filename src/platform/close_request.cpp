/*
 * Runs program callbacks from the event loop for two outside requests. On X11, a native event
 * filter attached to a window catches the window manager's close message while another modal
 * window is open, and queues onClose. For end signals, the handler only writes a byte to a socket
 * pair. A QSocketNotifier on the other end reads that byte in the event loop and calls onEnd.
 */
#include "platform/close_request.h"

#include <QSocketNotifier>
#include <QWidget>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#ifdef TAMREL_HAVE_XCB
#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <cstring>
#include <xcb/xcb.h>
#endif

namespace platform {

#ifdef TAMREL_HAVE_XCB

namespace {
// Asks the server synchronously; a failed reply yields XCB_ATOM_NONE, and the reply xcb allocated
// is released with free.
xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return a;
}

// Lives as a child of the window it watches, so it stops watching when the window goes.
class CloseRequestForwarder : public QObject, public QAbstractNativeEventFilter {
  public:
    CloseRequestForwarder(QWidget* window, std::function<void()> onClose, xcb_atom_t protocols,
                          xcb_atom_t deleteWindow)
        : QObject(window), window_(window), onClose_(std::move(onClose)), protocols_(protocols),
          deleteWindow_(deleteWindow) {
        // Every native event of the application passes through this filter; Qt's filter destructor
        // uninstalls it when the window deletes this child.
        qApp->installNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        // The high bit marks events sent by another client, as the window manager sends this one,
        // so it is masked off.
        if ((e->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* m = static_cast<const xcb_client_message_event_t*>(message);
        if (m->format != 32 || m->type != protocols_ || m->data.data32[0] != deleteWindow_)
            return false;
        const WId id = window_->internalWinId();
        const QWindow* modal = QGuiApplication::modalWindow();
        // A zero id means the window has no native window yet. Without a modal window, or with
        // this window itself modal, Qt handles the close as usual.
        if (!id || m->window != id || !modal || modal == window_->windowHandle())
            return false;
        // Not from inside the platform's event handling: the modal window's own loop runs it next.
        QTimer::singleShot(0, this, [this] { onClose_(); });
        // Returning true consumes the event, so Qt does not drop it as well.
        return true;
    }

  private:
    QWidget* window_;
    std::function<void()> onClose_;
    xcb_atom_t protocols_;
    xcb_atom_t deleteWindow_;
};
} // namespace

void forwardBlockedCloseRequests(QWidget* window, std::function<void()> onClose) {
    // Outside the X11 platform there is no connection, and nothing is installed.
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!window || !c)
        return;
    new CloseRequestForwarder(window, std::move(onClose), internAtom(c, "WM_PROTOCOLS"),
                              internAtom(c, "WM_DELETE_WINDOW"));
}

#else

void forwardBlockedCloseRequests(QWidget*, std::function<void()>) {}

#endif

namespace {
// The write end is all a signal handler may touch.
int signalPipe[2] = {-1, -1};

// Only write, which may be called from a signal handler, is used; each signal adds one byte.
void onSignal(int) {
    const char c = 1;
    [[maybe_unused]] ssize_t r = ::write(signalPipe[1], &c, 1);
}
} // namespace

void forwardEndSignals(QObject* owner, std::function<void()> onEnd) {
    // Only the first call installs anything; later calls, or a failed socketpair, leave their
    // onEnd unused.
    if (signalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, owner);
    // Each activation reads one byte and calls onEnd once, so signals that arrive together give
    // one call each.
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [onEnd = std::move(onEnd)] {
        char c;
        [[maybe_unused]] ssize_t r = ::read(signalPipe[0], &c, 1);
        onEnd();
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART makes system calls interrupted in other code resume rather than fail with EINTR.
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGHUP, &sa, nullptr);
    struct sigaction before {};
    // SIGINT's current handling is read first, so a signal ignored at start stays ignored.
    if (::sigaction(SIGINT, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
        ::sigaction(SIGINT, &sa, nullptr);
}

} // namespace platform
