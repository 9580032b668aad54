#pragma once
#include <QString>
#include <QStringList>
#include <memory>

class QDBusConnection;
class QDBusMessage;

namespace testutil {

// Accessibility is on only where a client can listen: the X platform with a session bus that
// offers the accessibility bus. A test that needs it runs itself again in such a place.

// True in that copy of the test.
bool inAccessibleChild();
// Runs the running test again in a child process on a private X server, with a session bus and
// its accessibility bus, accessibility on; the child's failures are this test's (gtest
// expectations). Returns why that cannot be done on this machine (for GTEST_SKIP), else empty.
QString runInAccessibleChild();

// In that child: a client on the accessibility bus, reading this process's own objects as a
// screen reader does. Its calls let the event loop run until they are answered, since this
// process answers them.
class ScreenReader {
  public:
    // Waits for the process's accessibility to switch on and connects; `problem` says why not.
    ScreenReader();
    ~ScreenReader();
    QString problem;

    struct Object {
        QString service, path;
        bool valid() const { return !path.isEmpty(); }
    };
    // The first object of that name below the application's windows, depth first.
    Object find(const QString& name);
    QString name(const Object& o);
    unsigned role(const Object& o);
    // Its whole text through the text interface; `ok` false when it offers none.
    QString text(const Object& o, bool* ok);
    QString description(const Object& o);
    // Its states, as the bits of AT-SPI's state set (bit 8 enabled, 24 sensitive, 25 showing).
    quint64 states(const Object& o);
    bool enabled(const Object& o) { return states(o) & (quint64(1) << 8); }
    bool showing(const Object& o) { return states(o) & (quint64(1) << 25); }
    // The first object of that name that is showing, depth first.
    Object findShowing(const QString& name);
    // Does its first action ("press" for a button or a link), as a screen reader's user does;
    // false when the call was not answered.
    bool press(const Object& o);

  private:
    QDBusMessage call(const Object& o, const QString& interface, const QString& method,
                      const QList<QVariant>& args = {});
    QList<Object> children(const Object& o);
    Object findBelow(const Object& o, const QString& name, int depth, bool showingOnly = false);
    std::unique_ptr<QDBusConnection> bus_;
    Object root_;
};

} // namespace testutil
