/*
 * Lets a test read its own widgets as a screen reader would. runInAccessibleChild starts a private
 * X server, a session bus daemon and the accessibility bus launcher. It then runs the current
 * gtest again in a child process with accessibility forced on and a marker variable set, which
 * inAccessibleChild detects. In the child, ScreenReader waits for QAccessible to switch on, asks
 * the session bus for the accessibility bus address and opens a named second connection to it. It
 * then picks this application's root from the bus names. Every query goes through call, which
 * keeps the event loop turning because this same process must answer. findBelow walks children
 * depth first, comparing names.
 */
#include "support/screen_reader.h"

#include "support/xserver.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace testutil {

namespace {

// Set in the environment of the copy of a test that runs with accessibility on.
const char* const kAccessibleChild = "TAMREL_TEST_ACCESSIBLE_CHILD";

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
constexpr unsigned kApplicationRole = 75;

// The two fixed install places are tried first, then PATH; an empty result means none was found.
QString atSpiBusLauncher() {
    for (const char* p : {"/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher"})
        if (QFileInfo(QString::fromLatin1(p)).isExecutable())
            return QString::fromLatin1(p);
    return QStandardPaths::findExecutable("at-spi-bus-launcher");
}

} // namespace

bool inAccessibleChild() {
    return qEnvironmentVariableIsSet(kAccessibleChild);
}

// A non-empty return means nothing was run. An empty one means the child ran and its outcome was
// checked through EXPECTs.
QString runInAccessibleChild() {
    const QString dbusDaemon = QStandardPaths::findExecutable("dbus-daemon");
    const QString launcher = atSpiBusLauncher();
    if (dbusDaemon.isEmpty() || launcher.isEmpty())
        return QStringLiteral("needs dbus-daemon and at-spi-bus-launcher");
    TestXServer x;
    x.open({});
    if (!x.problem.isEmpty())
        return x.problem;

    // A private runtime folder keeps the daemon and launcher from using the account's own.
    QTemporaryDir runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    QProcess bus;
    bus.setProcessEnvironment(env);
    // --print-address=1 writes the bus address to standard output, and its first line is read once
    // output is ready.
    bus.start(dbusDaemon, {"--session", "--nofork", "--print-address=1"});
    if (!bus.waitForStarted(5000) || !bus.waitForReadyRead(15000))
        return QStringLiteral("the session bus did not start");
    const QString address = QString::fromLatin1(bus.readLine()).trimmed();
    env.insert("DBUS_SESSION_BUS_ADDRESS", address);
    QProcess a11yBus;
    a11yBus.setProcessEnvironment(env);
    a11yBus.start(launcher, {});
    EXPECT_TRUE(a11yBus.waitForStarted(5000));

    // These are inserted after both bus processes have started, so the display, forced
    // accessibility and marker variable reach only the child.
    env.insert("DISPLAY", x.display());
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    env.insert(kAccessibleChild, "1");
    const ::testing::TestInfo* me = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The filter names exactly the current suite and test. The xcb platform is used because the
    // offscreen one offers no accessibility.
    child.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=%1.%2").arg(me->test_suite_name(), me->name()), "-platform", "xcb"});
    EXPECT_TRUE(child.waitForStarted(5000));
    const bool finished = child.waitForFinished(300000);
    const QString out = QString::fromLocal8Bit(child.readAll());
    EXPECT_TRUE(finished);
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    // A skipped or unmatched test still exits 0, but it does not print this line, so it fails
    // here.
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test.")) << out.toStdString();

    // The session bus goes last: what the accessibility bus started ends with it.
    a11yBus.terminate();
    a11yBus.waitForFinished(5000);
    bus.terminate();
    bus.waitForFinished(5000);
    return {};
}

// Polls for up to 20 s in 50 ms event-loop slices.
ScreenReader::ScreenReader() {
    QElapsedTimer waited;
    waited.start();
    while (!QAccessible::isActive() && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!QAccessible::isActive()) {
        problem = QStringLiteral("accessibility did not switch on");
        return;
    }
    // The bus launcher and the bus answer from other processes: plain calls.
    const QDBusReply<QString> address = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"));
    if (!address.isValid()) {
        problem = QStringLiteral("no accessibility bus: ") + address.error().message();
        return;
    }
    // The destructor disconnects by this same connection name.
    bus_ = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(address.value(), QStringLiteral("testScreenReader")));
    const QDBusReply<QStringList> names = bus_->call(QDBusMessage::createMethodCall(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames"));
    // This application: the one whose root is an application (the registry's is the desktop).
    for (const QString& name : names.value())
        if (name.startsWith(':') && name != bus_->baseService() &&
            role({name, kRootPath}) == kApplicationRole)
            root_ = {name, kRootPath};
    if (!root_.valid())
        problem = QStringLiteral("this application is not on the accessibility bus");
}

ScreenReader::~ScreenReader() {
    if (bus_)
        QDBusConnection::disconnectFromBus(QStringLiteral("testScreenReader"));
}

// The loop processes events in 10 ms slices for up to 6 s, past the 5 s call timeout, so this
// process can answer its own request. Callers check the reply's type or arguments.
QDBusMessage ScreenReader::call(const Object& o, const QString& interface, const QString& method,
                                const QList<QVariant>& args) {
    QDBusMessage m = QDBusMessage::createMethodCall(o.service, o.path, interface, method);
    m.setArguments(args);
    QDBusPendingCall pending = bus_->asyncCall(m, 5000);
    QElapsedTimer waited;
    waited.start();
    while (!pending.isFinished() && waited.elapsed() < 6000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return pending.reply();
}

// Properties.Get wraps the value in a QDBusVariant, which is unwrapped to reach the string.
QString ScreenReader::name(const Object& o) {
    const QDBusMessage r = call(o, "org.freedesktop.DBus.Properties", "Get", {kAccessible, "Name"});
    return r.arguments().isEmpty() ? QString()
                                   : r.arguments().at(0).value<QDBusVariant>().variant().toString();
}

// An error or empty reply gives role 0.
unsigned ScreenReader::role(const Object& o) {
    const QDBusMessage r = call(o, kAccessible, "GetRole");
    return r.type() == QDBusMessage::ReplyMessage && !r.arguments().isEmpty() ? r.arguments().at(0).toUInt()
                                                                              : 0;
}

QString ScreenReader::text(const Object& o, bool* ok) {
    // Offsets 0 to -1 ask for the text from its start to its end.
    const QDBusMessage r = call(o, "org.a11y.atspi.Text", "GetText", {0, -1});
    *ok = r.type() == QDBusMessage::ReplyMessage && !r.arguments().isEmpty();
    return *ok ? r.arguments().at(0).toString() : QString();
}

QString ScreenReader::description(const Object& o) {
    const QDBusMessage r = call(o, "org.freedesktop.DBus.Properties", "Get", {kAccessible, "Description"});
    return r.arguments().isEmpty() ? QString()
                                   : r.arguments().at(0).value<QDBusVariant>().variant().toString();
}

// The set arrives as an array of 32-bit words: word 0 holds bits 0 to 31 and word 1 bits 32 to 63,
// and a missing word counts as 0. Showing, bit 25, lies in word 0.
quint64 ScreenReader::states(const Object& o) {
    const QDBusMessage r = call(o, kAccessible, "GetState");
    if (r.type() != QDBusMessage::ReplyMessage || r.arguments().isEmpty())
        return 0;
    const QDBusArgument list = r.arguments().at(0).value<QDBusArgument>();
    QList<uint> words;
    list.beginArray();
    while (!list.atEnd()) {
        uint w = 0;
        list >> w;
        words << w;
    }
    list.endArray();
    return quint64(words.value(0)) | (quint64(words.value(1)) << 32);
}

bool ScreenReader::press(const Object& o) {
    return call(o, "org.a11y.atspi.Action", "DoAction", {0}).type() == QDBusMessage::ReplyMessage;
}

// Each child arrives as a (service, object path) structure.
QList<ScreenReader::Object> ScreenReader::children(const Object& o) {
    QList<Object> out;
    const QDBusMessage r = call(o, kAccessible, "GetChildren");
    if (r.type() != QDBusMessage::ReplyMessage || r.arguments().isEmpty())
        return out;
    const QDBusArgument list = r.arguments().at(0).value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString service;
        QDBusObjectPath path;
        list.beginStructure();
        list >> service >> path;
        list.endStructure();
        out.append({service, path.path()});
    }
    list.endArray();
    return out;
}

// Each child is checked, then searched below before its next sibling. `depth` is the number of
// further levels, so 12 from the root reaches 13 levels of children. showing is only asked of name
// matches.
ScreenReader::Object ScreenReader::findBelow(const Object& o, const QString& wanted, int depth,
                                             bool showingOnly) {
    for (const Object& c : children(o)) {
        if (name(c) == wanted && (!showingOnly || showing(c)))
            return c;
        if (depth > 0)
            if (Object found = findBelow(c, wanted, depth - 1, showingOnly); found.valid())
                return found;
    }
    return {};
}

ScreenReader::Object ScreenReader::findShowing(const QString& wanted) {
    return root_.valid() ? findBelow(root_, wanted, 12, true) : Object();
}

ScreenReader::Object ScreenReader::find(const QString& wanted) {
    return root_.valid() ? findBelow(root_, wanted, 12) : Object();
}

} // namespace testutil
