#pragma once
// The program's own accessibility interfaces for its controls, shared by the accessibility sources.
#include <QString>

class QAccessibleInterface;
class QObject;

namespace platform::detail {

// The property that marks a window as an alert (showAsAlert).
inline constexpr const char* kAlert = "platformAlert";

// The factory Qt asks for an interface: the program's own for the controls it knows, else null.
QAccessibleInterface* programInterfaces(const QString& className, QObject* o);

// Whether `app` is the program's own interface of the application (the one listing open menus).
bool isProgramApplication(QAccessibleInterface* app);

} // namespace platform::detail
