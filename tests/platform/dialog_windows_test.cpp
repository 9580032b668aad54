// Real dialogs (not scripted): whose window they belong to, and the language Qt's own dialogs speak.
#include "platform/accessibility.h"
#include "platform/dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

using namespace platform;

namespace {
// Runs `f` on the modal window that the next dialog opens, then lets `close` end it.
void onNextModal(std::function<void(QWidget*)> f) {
    // The 50 ms delay lets the dialog open its nested event loop and become the active modal
    // widget before f runs; the call that opened it is still blocked meanwhile. ASSERT_NE here
    // only leaves the lambda.
    QTimer::singleShot(50, [f] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        f(w);
    });
}
} // namespace

TEST(DialogWindows, AMessageShownWhileAWindowIsModalBelongsToThatWindowNotTheActiveOne) {
    Dialogs d;
    QWidget main;
    main.setObjectName("main");
    main.show();
    main.activateWindow();
    QWidget editor;
    editor.setObjectName("editor");
    editor.setWindowModality(Qt::ApplicationModal);
    // Without activation, main stays the active window while editor is the modal one, so the test
    // can tell the two owners apart.
    editor.setAttribute(Qt::WA_ShowWithoutActivating);
    editor.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &editor);

    // The program's own message window, shown modally from the editor.
    QWidget message;
    message.setObjectName("frmerror");
    message.setWindowFlags(Qt::Dialog);
    QWindow* owner = nullptr;
    // The transient parent is read while the message is on screen, then hiding the message ends
    // showModal's wait.
    QTimer::singleShot(50, [&] {
        owner = message.windowHandle() ? message.windowHandle()->transientParent() : nullptr;
        message.hide();
    });
    d.showModal(&message);
    ASSERT_NE(editor.windowHandle(), nullptr);
    EXPECT_EQ(owner, editor.windowHandle());
    EXPECT_NE(owner, main.windowHandle());

    // So does a message box.
    QWidget* boxParent = nullptr;
    onNextModal([&](QWidget* box) {
        boxParent = box->parentWidget();
        // Pressing the first button ends the box, so msgBox returns.
        static_cast<QMessageBox*>(box)->buttons().first()->click();
    });
    d.msgBox("Hej", MsgButtons::Ok);
    EXPECT_EQ(boxParent, &editor);
    editor.hide();
    main.hide();
}

TEST(DialogWindows, QtsOwnDialogsSpeakSwedish) {
    // Fails where Qt's Swedish translation files are not installed; the second call must not drop
    // the texts already installed.
    ASSERT_TRUE(installSwedishQtTexts()) << "Qt's Swedish translations (qt6-translations-l10n) are missing";
    EXPECT_TRUE(installSwedishQtTexts()) << "a second call keeps the texts";
    QFileDialog picker(nullptr, "Välj mapp");
    // Qt's own widget dialog rather than the desktop's, so its captions and labels come from Qt's
    // translations.
    picker.setOption(QFileDialog::DontUseNativeDialog);
    picker.setFileMode(QFileDialog::Directory);
    picker.show();
    QStringList captions;
    for (QAbstractButton* b : picker.findChild<QDialogButtonBox*>()->buttons())
        captions << b->text().remove('&');
    EXPECT_TRUE(captions.contains("Avbryt")) << captions.join(", ").toStdString();
    QStringList labels;
    for (QLabel* l : picker.findChildren<QLabel*>())
        labels << l->text();
    EXPECT_TRUE(labels.contains("Leta i:")) << labels.join(", ").toStdString();
    picker.hide();
    EXPECT_TRUE(captions.contains("Välj")) << captions.join(", ").toStdString();
    QDialogButtonBox standard(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel);
    EXPECT_EQ(standard.button(QDialogButtonBox::Yes)->text().remove('&'), "Ja");
    EXPECT_EQ(standard.button(QDialogButtonBox::No)->text().remove('&'), "Nej");
    EXPECT_EQ(standard.button(QDialogButtonBox::Cancel)->text(), "Avbryt");
    // Texts the distribution's catalogue has come from it.
    EXPECT_TRUE(labels.contains("Filer av typen:")) << labels.join(", ").toStdString();
}

TEST(DialogWindows, EnterInAWindowThatIsNoDialogPressesTheFocusedOrTheDefaultButton) {
    installAccessibility();
    // pressed is the expected text gathered from clicked buttons; an empty string means no button
    // may be pressed.
    struct Case {
        const char* what;
        bool focusOnCancel;
        bool okShown;
        Qt::KeyboardModifiers modifiers;
        const char* pressed;
    };
    const Case cases[] = {
        {"Enter in a field", false, true, Qt::NoModifier, "OK"},
        {"Enter on another button", true, true, Qt::NoModifier, "Avbryt"},
        {"the default button hidden", false, false, Qt::NoModifier, ""},
        {"Shift and Enter", false, true, Qt::ShiftModifier, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh window for each case, so no focus or connection carries over from the one
        // before.
        QWidget window;
        auto* field = new QLineEdit(&window);
        auto* ok = new QPushButton("OK", &window);
        auto* cancel = new QPushButton("Avbryt", &window);
        ok->setDefault(true);
        QString pressed;
        QObject::connect(ok, &QPushButton::clicked, [&] { pressed += "OK"; });
        QObject::connect(cancel, &QPushButton::clicked, [&] { pressed += "Avbryt"; });
        window.show();
        window.activateWindow();
        // Key events reach the focused widget only once the window is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        ok->setVisible(c.okShown);
        (c.focusOnCancel ? static_cast<QWidget*>(cancel) : field)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, c.modifiers);
        EXPECT_EQ(pressed, c.pressed);
    }
}

namespace {
// A window that refuses to be closed, as one does while its work goes on.
class Busy : public QWidget {
  protected:
    void closeEvent(QCloseEvent* e) override { e->ignore(); }
};
} // namespace

TEST(DialogWindows, AModalWaitEndsOnlyWhenTheProgramHidesTheWindow) {
    Dialogs d;
    // Two ways a window can leave view without the program hiding it; neither may end the wait.
    const std::pair<const char*, std::function<void(QWidget*)>> cases[] = {
        {"minimised by the window manager", [](QWidget* w) { w->setWindowState(Qt::WindowMinimized); }},
        {"a close the window refuses", [](QWidget* w) { w->close(); }},
    };
    for (const auto& [what, act] : cases) {
        SCOPED_TRACE(what);
        Busy window;
        bool waitingAfter = false;
        // The outer timer fires once showModal's loop runs; the inner one fires after act has
        // taken effect, so waitingAfter becomes true only if the wait outlived act. Hiding then
        // ends it.
        QTimer::singleShot(0, &window, [&, act = act] {
            act(&window);
            QTimer::singleShot(0, &window, [&] {
                waitingAfter = true;
                window.hide();
            });
        });
        d.showModal(&window);
        EXPECT_TRUE(waitingAfter);
        // When the wait ends, showModal has set the window back to non-modal.
        EXPECT_EQ(window.windowModality(), Qt::NonModal);
    }
}

TEST(DialogWindows, AModalWindowOfFixedSizeAsksForNoMinimiseBox) {
    Dialogs d;
    for (const bool fixed : {true, false}) {
        SCOPED_TRACE(fixed ? "fixed size" : "resizable");
        QWidget window;
        if (fixed)
            window.setFixedSize(300, 200);
        // Taken before showModal so the resizable case can check that the flags come back
        // unchanged.
        const Qt::WindowFlags before = window.windowFlags();
        Qt::WindowFlags shown;
        // The flags are read while the window is shown modally, and hiding it ends the wait.
        QTimer::singleShot(0, &window, [&] {
            shown = window.windowFlags();
            window.hide();
        });
        d.showModal(&window);
        if (fixed) {
            // A fixed-size window keeps its title and close box but asks for no minimise box.
            EXPECT_FALSE(shown & Qt::WindowMinimizeButtonHint);
            EXPECT_TRUE(shown & Qt::WindowTitleHint);
            EXPECT_TRUE(shown & Qt::WindowCloseButtonHint);
        } else {
            EXPECT_EQ(shown, before);
        }
    }
}

// A box that does not wait: the caller goes on at once, the box stays until closed, and no window
// is blocked meanwhile.
TEST(DialogWindows, ANotifyingBoxDoesNotWait) {
    platform::Dialogs d;
    QWidget owner;
    owner.show();
    d.notify("Det går inte just nu.", platform::MsgIcon::Information, "Titel");
    // No modal widget means the notice blocks no window.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    QMessageBox* shown = nullptr;
    // Of the visible message boxes among the top-level windows, the last one found is kept.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            shown = box;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), "Det går inte just nu.");
    EXPECT_EQ(shown->windowTitle(), "Titel");
    shown->close();
    // Scripted, it is a message box answered at once.
    d.setScripted(true);
    d.expectMessage("Det går inte");
    d.notify("Det går inte just nu.");
    // An empty result from verify means every expectation was met.
    EXPECT_TRUE(d.verify().isEmpty());
    ASSERT_EQ(d.calls().size(), 1u);
    EXPECT_EQ(d.calls().back().kind, platform::Dialogs::Kind::Message);
}
