#pragma once
#include <functional>

class QObject;
class QWidget;

namespace platform {

// The window manager's close request to `window` (its close box) runs `onClose` from the event
// loop also while a modal window blocks `window`: Qt drops the request then. Without a modal
// window the request takes its ordinary way, the window's closeEvent. X11 only; elsewhere nothing
// is installed. Ends with the window.
void forwardBlockedCloseRequests(QWidget* window, std::function<void()> onClose);

// SIGTERM, SIGHUP and Ctrl-C (SIGINT) run `onEnd` from the event loop, also inside a nested loop,
// so the program ends the normal way with its logs written. A Ctrl-C ignored when the program
// started (in the background of a script) stays ignored. Installed once, for the life of `owner`.
void forwardEndSignals(QObject* owner, std::function<void()> onEnd);

} // namespace platform
