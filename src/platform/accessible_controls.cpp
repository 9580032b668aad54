#include "platform/accessible_controls.h"

#include "platform/accessibility.h"
#include "platform/click_label.h"
#include "platform/progress_bar.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <QWindow>
#include <functional>

namespace platform::detail {

namespace {

// Whether a click could reach `w` now: shown, enabled, and in a window that no modal window
// blocks. An open pop-up takes every click, also over a modal window.
bool reachable(const QWidget* w) {
    if (!w || !w->isVisible() || !w->isEnabled())
        return false;
    const QWidget* window = w->window();
    if (window->windowType() == Qt::Popup)
        return true;
    const QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
        return true;
    for (const QWidget* up = window; up; up = up->parentWidget())
        if (up == modal)
            return true;
    // A window opened over the modal one (its message box) belongs to it.
    const QWindow* over = modal->windowHandle();
    return over && window->windowHandle() &&
           over->isAncestorOf(window->windowHandle(), QWindow::IncludeTransients);
}

// Now, or Later: the client waits for the answer to its action, and a command may open a modal
// window, so a command runs from the event loop once the action has been answered, and only if
// its control is still within reach then (a window opened meanwhile may block it).
enum class When { Now, Later };

// Every action of the interfaces below goes through here, so a client does what a click would do
// at that moment and nothing where a click would not reach.
void act(QWidget* target, When when, const std::function<void()>& what) {
    if (!reachable(target))
        return;
    if (when == When::Now) {
        what();
        return;
    }
    QPointer<QWidget> w = target;
    QTimer::singleShot(0, target, [w, what] {
        if (reachable(w))
            what();
    });
}

// A press item or a link label: named by its caption, pressed as a mouse press would. What it
// offers is looked up when asked, since a label can be asked about while it is being made, before
// its command is set.
class PressInterface : public QAccessibleWidget {
  public:
    using Caption = QString (*)(QWidget*);
    using Press = bool (*)(QWidget*, bool run); // whether it can be pressed; presses when `run`

    PressInterface(QWidget* w, QAccessible::Role role, Caption caption, Press press)
        : QAccessibleWidget(w, role), caption_(caption), press_(press) {}

    QAccessible::Role role() const override {
        return press_(widget(), false) ? QAccessibleWidget::role() : QAccessible::StaticText;
    }
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        if (!widget()->accessibleName().isEmpty())
            return widget()->accessibleName();
        const QString c = caption_(widget());
        return c.isEmpty() ? nameFromLabel(widget()->toolTip()) : c;
    }
    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (press_(widget(), false))
            names.prepend(pressAction());
        return names;
    }
    void doAction(const QString& action) override {
        QWidget* w = widget();
        if (action == pressAction()) {
            act(w, When::Later, [w, press = press_] { press(w, true); });
            return;
        }
        act(w, When::Now, [this, action] { QAccessibleWidget::doAction(action); });
    }

  private:
    Caption caption_;
    Press press_;
};

// A push button, check box or option button, as Qt's own offers it, but pressed and toggled
// through act(): Qt's own clicks a button of a window that a modal window blocks.
class ButtonInterface : public QAccessibleWidget {
  public:
    explicit ButtonInterface(QAbstractButton* b) : QAccessibleWidget(b, QAccessible::Button) {}

    QAccessible::Role role() const override {
        if (const auto* pb = qobject_cast<const QPushButton*>(button()); pb && pb->menu())
            return QAccessible::ButtonMenu;
        if (button()->isCheckable())
            return button()->autoExclusive() ? QAccessible::RadioButton : QAccessible::CheckBox;
        return QAccessible::Button;
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        const QAbstractButton* b = button();
        s.checkable = b->isCheckable();
        s.checked = b->isChecked();
        if (const auto* box = qobject_cast<const QCheckBox*>(b))
            s.checkStateMixed = box->checkState() == Qt::PartiallyChecked;
        s.pressed = b->isDown();
        if (const auto* pb = qobject_cast<const QPushButton*>(b)) {
            s.defaultButton = pb->isDefault();
            s.hasPopup = pb->menu() != nullptr;
        }
        return s;
    }
    QString text(QAccessible::Text t) const override {
        QString str;
        const QString caption = button()->text();
        if (t == QAccessible::Name) {
            str = widget()->accessibleName();
            if (str.isEmpty())
                str = withoutMnemonic(caption);
        } else if (t == QAccessible::Accelerator) {
            if (const auto* pb = qobject_cast<const QPushButton*>(button()); pb && pb->isDefault())
                str = QKeySequence(Qt::Key_Enter).toString(QKeySequence::NativeText);
            else if (const QChar key = mnemonic(caption); !key.isNull())
                str = QKeySequence(Qt::ALT).toString(QKeySequence::NativeText) + key;
        }
        return str.isEmpty() ? QAccessibleWidget::text(t) : str;
    }
    QStringList actionNames() const override {
        QStringList names;
        if (widget()->isEnabled()) {
            if (role() == QAccessible::ButtonMenu)
                names << showMenuAction();
            else
                names << (button()->isCheckable() ? toggleAction() : pressAction());
        }
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        QAbstractButton* b = button();
        auto* pb = qobject_cast<QPushButton*>(b);
        if ((action == pressAction() || action == showMenuAction()) && pb && pb->menu())
            act(b, When::Now, [pb] { pb->showMenu(); });
        else if (action == pressAction() || action == toggleAction())
            act(b, When::Later, [b] { b->click(); });
        else
            act(b, When::Now, [this, action] { QAccessibleWidget::doAction(action); });
    }
    QStringList keyBindingsForAction(const QString& action) const override {
        if (action == pressAction() || action == showMenuAction())
            return {button()->shortcut().toString(QKeySequence::NativeText)};
        return {};
    }

  private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
    static QString withoutMnemonic(const QString& text) {
        QString t;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == QLatin1Char('&') && i + 1 < text.size())
                ++i; // "&&" is one ampersand, "&x" a mnemonic
            t += text[i];
        }
        return t;
    }
    static QChar mnemonic(const QString& text) {
        for (qsizetype i = 0; i + 1 < text.size(); ++i)
            if (text[i] == QLatin1Char('&')) {
                if (text[i + 1] != QLatin1Char('&'))
                    return text[i + 1].toUpper();
                ++i;
            }
        return {};
    }
};

// An entry of a menu. Qt's own entry runs its command before it answers the client, so a command
// that opens a modal window kept a screen reader waiting until that window closed. This one is
// answered first, as a press item is; the rest is what Qt's entry offers.
class MenuItemInterface : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    explicit MenuItemInterface(QAction* action) : action_(action) {}

    bool isValid() const override { return action_ && owner(); }
    QObject* object() const override { return action_; }
    QWindow* window() const override {
        QWidget* w = owner();
        return w ? w->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(owner()); }
    int childCount() const override { return action_->menu() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && action_->menu() ? QAccessible::queryAccessibleInterface(action_->menu())
                                             : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && action_->menu() && child->object() == action_->menu() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        QAccessibleInterface* sub = child(0);
        return sub && sub->rect().contains(x, y) ? sub : nullptr;
    }
    QRect rect() const override {
        QMenu* menu = owner();
        return menu ? menu->actionGeometry(action_).translated(menu->mapToGlobal(QPoint(0, 0))) : QRect();
    }
    QAccessible::Role role() const override {
        return action_->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        QMenu* menu = owner();
        s.invisible = !menu || !menu->isVisible() || !action_->isVisible();
        s.focused = menu && menu->activeAction() == action_;
        s.disabled = action_->isSeparator() || !action_->isEnabled();
        s.checkable = action_->isCheckable();
        s.checked = action_->isChecked();
        return s;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return nameFromLabel(action_->text());
        if (t == QAccessible::Accelerator)
            return action_->shortcut().toString(QKeySequence::NativeText);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    void* interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override {
        if (action_->isSeparator())
            return {};
        return {action_->menu() ? showMenuAction() : pressAction()};
    }
    void doAction(const QString& name) override {
        QMenu* menu = owner();
        if (!action_->isEnabled() || !menu)
            return;
        if (name == pressAction() && !action_->menu()) {
            act(menu, When::Later, [a = action_] {
                if (a && a->isEnabled())
                    a->trigger();
            });
        } else if (name == showMenuAction() && action_->menu()) {
            act(menu, When::Now, [this, menu] {
                if (action_->menu()->isVisible())
                    action_->menu()->hide();
                else
                    menu->setActiveAction(action_);
            });
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

  private:
    // The menu that holds the entry: the shown one, if any.
    QMenu* owner() const {
        if (!action_)
            return nullptr;
        QMenu* first = nullptr;
        for (QObject* o : action_->associatedObjects())
            if (auto* menu = qobject_cast<QMenu*>(o)) {
                if (menu->isVisible())
                    return menu;
                if (!first)
                    first = menu;
            }
        return first;
    }

    QPointer<QAction> action_;
};

// A value beside its caption, read as a screen reader reads a label pair: the caption (the name
// the label's buddy gave it) is its name, its text the value.
class ValueInterface : public QAccessibleWidget {
  public:
    explicit ValueInterface(QWidget* w) : QAccessibleWidget(w, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override {
        const QString value = static_cast<QLabel*>(widget())->text();
        const QString caption = widget()->accessibleName();
        switch (t) {
        case QAccessible::Name:
            return caption.isEmpty() ? value : caption;
        case QAccessible::Value:
            return value;
        case QAccessible::Description:
            if (!widget()->accessibleDescription().isEmpty() || caption.isEmpty())
                return widget()->accessibleDescription();
            return value;
        default:
            return QAccessibleWidget::text(t);
        }
    }
};

// A progress bar drawn as a growing label in a box: its value is the share of the box the label
// fills, in percent.
class BarInterface : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    explicit BarInterface(BarBox* box) : QAccessibleWidget(box, QAccessible::ProgressBar) {}
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return QString::number(percent()) + QStringLiteral(" %");
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return percent(); }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

  private:
    int percent() const {
        const auto* box = static_cast<const BarBox*>(widget());
        if (!box->bar || box->bar->isHidden() || box->width() <= 0)
            return 0;
        return qBound(0, qRound(100.0 * box->bar->width() / box->width()), 100);
    }
};

// A drop-down box. Qt names it on Linux by its text and leaves the caption to a relation a screen
// reader may not follow, so a box was announced by what it held. A box is named by its caption
// (the buddy label's name); its chosen value is its value and its text, which a client reads
// through the text interface whether or not the user can type into the box. The rest is what
// Qt's own box offers: the list and the edit line as children, opening the list.
class ComboInterface : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    explicit ComboInterface(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    int childCount() const override { return box()->isEditable() && box()->lineEdit() ? 2 : 1; }
    QAccessibleInterface* child(int index) const override {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(box()->view());
        if (index == 1 && box()->isEditable())
            return QAccessible::queryAccessibleInterface(box()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child)
            return -1;
        if (child->object() == box()->view())
            return 0;
        if (box()->isEditable() && child->object() == box()->lineEdit())
            return 1;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        QLineEdit* edit = box()->isEditable() ? box()->lineEdit() : nullptr;
        if (edit && QRect(edit->mapToGlobal(QPoint(0, 0)), edit->size()).contains(x, y))
            return child(1);
        return nullptr;
    }
    // The box takes the focus for its edit line, which a client reads as the focused child.
    QAccessibleInterface* focusChild() const override { return box()->isEditable() ? child(1) : nullptr; }
    QString text(QAccessible::Text t) const override {
        const QString v = value();
        switch (t) {
        case QAccessible::Name:
            if (!box()->accessibleName().isEmpty())
                return box()->accessibleName();
            return v.isEmpty() ? QAccessibleWidget::text(t) : v;
        case QAccessible::Value:
            return v;
        default:
            return QAccessibleWidget::text(t);
        }
    }

    // The value as read-only text; typing goes to the edit line.
    QString text(int start, int end) const override { return value().mid(start, end - start); }
    int characterCount() const override { return int(value().size()); }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    int selectionCount() const override { return 0; }
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return {};
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = box()->isEditable();
        s.expandable = true;
        s.expanded = box()->view() && box()->view()->isVisible();
        s.collapsed = !s.expanded;
        return s;
    }
    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString& action) override {
        if (action != showMenuAction() && action != pressAction())
            act(box(), When::Now, [this, action] { QAccessibleWidget::doAction(action); });
        else if (box()->view() && box()->view()->isVisible())
            act(box()->view(), When::Now, [this] { box()->hidePopup(); }); // the open list is within reach
        else
            act(box(), When::Now, [this] { box()->showPopup(); });
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

  private:
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
    QString value() const {
        return box()->isEditable() && box()->lineEdit() ? box()->lineEdit()->text() : box()->currentText();
    }
};

// The application as a client walks it. Qt lists its windows but leaves pop-up menus out, though
// an open menu names the application as its parent: a client going down the tree never met the
// program's menus. An open menu is listed after the windows, with its commands below it.
class ApplicationInterface : public QAccessibleApplication {
  public:
    int childCount() const override { return QAccessibleApplication::childCount() + int(openMenus().size()); }
    QAccessibleInterface* child(int index) const override {
        const int windows = QAccessibleApplication::childCount();
        if (index < windows)
            return QAccessibleApplication::child(index);
        const QList<QMenu*> menus = openMenus();
        return index - windows < menus.size() ? QAccessible::queryAccessibleInterface(menus[index - windows])
                                              : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const int i = QAccessibleApplication::indexOfChild(child);
        if (i >= 0 || !child)
            return i;
        const qsizetype menu = openMenus().indexOf(qobject_cast<QMenu*>(child->object()));
        return menu < 0 ? -1 : QAccessibleApplication::childCount() + int(menu);
    }

  private:
    // Shown menus that are no submenu of another (that one lists them).
    static QList<QMenu*> openMenus() {
        QList<QMenu*> menus;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->isVisible()) {
                QAccessibleInterface* i = QAccessible::queryAccessibleInterface(menu);
                QAccessibleInterface* up = i ? i->parent() : nullptr;
                if (up && up->object() == qApp)
                    menus << menu;
            }
        return menus;
    }
};

} // namespace

// The program's own interfaces, in place of Qt's for these controls.
QAccessibleInterface* programInterfaces(const QString& className, QObject* o) {
    if (className == QLatin1String("QWidget")) {
        if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow() && w->property(kAlert).toBool())
            return new QAccessibleWidget(w, QAccessible::AlertMessage);
    } else if (className == QLatin1String("QApplication")) {
        if (o == qApp)
            return new ApplicationInterface;
    } else if (className == QLatin1String("QAction")) {
        // Only an entry of a menu; Qt gives an action nothing of its own elsewhere.
        if (auto* action = qobject_cast<QAction*>(o))
            for (QObject* at : action->associatedObjects())
                if (qobject_cast<QMenu*>(at))
                    return new MenuItemInterface(action);
    } else if (className == QLatin1String("QComboBox")) {
        if (auto* box = qobject_cast<QComboBox*>(o))
            return new ComboInterface(box);
    } else if (className == QLatin1String("QFrame")) {
        if (auto* box = dynamic_cast<BarBox*>(o))
            return new BarInterface(box);
        if (auto* item = dynamic_cast<PressItem*>(o)) {
            const auto role =
                item->kind() == PressItem::Kind::PageTab ? QAccessible::PageTab : QAccessible::Button;
            return new PressInterface(
                item, role,
                [](QWidget* w) { return nameFromLabel(static_cast<PressItem*>(w)->captionText()); },
                [](QWidget* w, bool run) {
                    auto* i = static_cast<PressItem*>(w);
                    if (run && i->onPress)
                        i->onPress();
                    return bool(i->onPress);
                });
        }
    } else if (className == QLatin1String("QPushButton") || className == QLatin1String("QCheckBox") ||
               className == QLatin1String("QRadioButton") || className == QLatin1String("QAbstractButton")) {
        if (auto* button = qobject_cast<QAbstractButton*>(o))
            return new ButtonInterface(button);
    } else if (className == QLatin1String("QToolButton")) {
        // Qt's own press of a tool button clicks it before it answers the client.
        if (auto* button = qobject_cast<QToolButton*>(o)) {
            return new PressInterface(
                button, QAccessible::Button,
                [](QWidget* w) { return nameFromLabel(static_cast<QToolButton*>(w)->text()); },
                [](QWidget* w, bool run) {
                    if (run)
                        static_cast<QToolButton*>(w)->click();
                    return true;
                });
        }
    } else if (className == QLatin1String("QLabel")) {
        if (auto* value = dynamic_cast<ValueLabel*>(o))
            return new ValueInterface(value);
        if (auto* label = dynamic_cast<ClickLabel*>(o)) {
            return new PressInterface(
                label, QAccessible::Link,
                [](QWidget* w) { return nameFromLabel(static_cast<QLabel*>(w)->text()); },
                [](QWidget* w, bool run) {
                    auto* l = static_cast<ClickLabel*>(w);
                    if (run && l->onClick)
                        l->onClick();
                    return bool(l->onClick);
                });
        }
    }
    return nullptr;
}

bool isProgramApplication(QAccessibleInterface* app) {
    return dynamic_cast<ApplicationInterface*>(app) != nullptr;
}

} // namespace platform::detail
