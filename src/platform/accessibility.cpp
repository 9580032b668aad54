#include "platform/accessibility.h"

#include "platform/accessible_controls.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QSet>
#include <QTimer>
#include <QWidget>

namespace platform {

using detail::kAlert;

namespace {

// The name this helper gave a control; a name that differs from it was set by the window itself.
const char* const kGivenName = "platformGivenAccessibleName";

void giveName(QWidget* w, const QString& name) {
    if (name.isEmpty())
        return;
    const QString given = w->property(kGivenName).toString();
    if (!w->accessibleName().isEmpty() && w->accessibleName() != given)
        return;
    if (w->accessibleName() != name)
        w->setAccessibleName(name);
    w->setProperty(kGivenName, name);
}

// Whether Qt names the control from its own caption.
bool namedByCaption(const QWidget* w) {
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        return !b->text().isEmpty();
    if (const auto* l = qobject_cast<const QLabel*>(w))
        return !l->text().isEmpty();
    return false;
}

bool isEnterKey(const QKeyEvent* k) {
    const Qt::KeyboardModifiers m = k->modifiers() & ~Qt::KeypadModifier;
    return (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && m == Qt::NoModifier;
}

// Qt tells a client that the items of a list are showing whenever the list's own area covers
// them, also the closed list of a drop-down box on a hidden page. A closed list is given no area,
// so its items are not showing; opening it sizes it anew.
void collapseClosedList(QWidget* popup) {
    if (popup->isVisible())
        return;
    popup->resize(0, 0);
    for (QAbstractItemView* v : popup->findChildren<QAbstractItemView*>())
        v->resize(0, 0);
    // The box's next opening lays the list out again, also at the size it had before.
    if (popup->layout())
        popup->layout()->invalidate();
}

// The same holds for the rows of any list that is hidden, by itself or with the page or layer that
// holds it: while the window shows, a hidden list is given no height (its place and width, which
// the windows lay out by, are kept), and gets its height back when it shows again. A list of a
// pop-up (a drop-down box's, a completer's) is left to its pop-up.
const char* const kShownHeight = "platformShownHeight";

QAbstractItemView* hideableList(QObject* o) {
    auto* v = qobject_cast<QAbstractItemView*>(o);
    if (!v || v->isWindow() || qobject_cast<QHeaderView*>(v) || v->window()->windowType() == Qt::Popup ||
        v->window()->inherits("QComboBoxPrivateContainer"))
        return nullptr;
    return v;
}

void collapseHiddenList(QAbstractItemView* v) {
    if (v->isVisible() || !v->window()->isVisible() || v->height() <= 0)
        return;
    // Also when the window laid the hidden list out anew: that height is the one it shows with.
    v->setProperty(kShownHeight, v->height());
    v->resize(v->width(), 0);
}

void restoreShownList(QAbstractItemView* v) {
    const QVariant height = v->property(kShownHeight);
    if (!height.isValid())
        return;
    v->setProperty(kShownHeight, QVariant());
    // Unless the window sized it anew meanwhile.
    if (v->height() == 0)
        v->resize(v->width(), height.toInt());
}

// Names a window's controls whenever the window is shown, and answers Enter in windows that are
// not dialogs the way a dialog does.
class WindowNamer : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (!o->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(o);
        if (e->type() == QEvent::Hide && w->isWindow() && w->inherits("QComboBoxPrivateContainer")) {
            // After the box has finished closing it.
            QTimer::singleShot(0, w, [w] { collapseClosedList(w); });
        }
        if (e->type() == QEvent::Hide && !w->isWindow()) {
            if (QAbstractItemView* v = hideableList(w))
                collapseHiddenList(v);
        } else if (e->type() == QEvent::Show && !w->isWindow()) {
            if (QAbstractItemView* v = hideableList(w))
                restoreShownList(v);
        }
        if (e->type() == QEvent::Show && w->isWindow()) {
            nameControls(w);
            // As Qt's own message boxes do: a screen reader announces the alert when it shows.
            if (w->property(kAlert).toBool()) {
                QAccessibleEvent alert(w, QAccessible::Alert);
                QAccessible::updateAccessibility(&alert);
            }
            for (QComboBox* c : w->findChildren<QComboBox*>())
                if (QWidget* popup = c->view() ? c->view()->window() : nullptr; popup && popup != w)
                    collapseClosedList(popup);
            // Lists on pages and layers that are hidden from the start.
            collapseHiddenLists(w);
        }
        // A key reaches the window itself only when no control inside it took it.
        if (e->type() == QEvent::KeyPress && w->isWindow()) {
            const auto* k = static_cast<QKeyEvent*>(e);
            if (isEnterKey(k))
                return pressDefaultButton(w);
            if (k->key() == Qt::Key_Escape && k->modifiers() == Qt::NoModifier)
                return pressCancelButton(w);
        }
        return false;
    }
};

} // namespace

QString nameFromLabel(const QString& text) {
    QString t;
    t.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
            ++i; // "&&" is one ampersand, "&x" a mnemonic
            if (text[i] != QLatin1Char('&')) {
                t += text[i];
                continue;
            }
        }
        t += text[i];
    }
    t = t.simplified();
    while (t.endsWith(QLatin1Char(':')))
        t.chop(1);
    return t.trimmed();
}

void collapseHiddenLists(QWidget* window) {
    for (QAbstractItemView* list : window->findChildren<QAbstractItemView*>())
        if (QAbstractItemView* v = hideableList(list); v && v->window() == window)
            collapseHiddenList(v);
}

void showAsAlert(QWidget* window) {
    window->setProperty(kAlert, true);
}

void nameControls(QWidget* window) {
    if (!window)
        return;
    const QList<QWidget*> all = window->findChildren<QWidget*>();
    QSet<QWidget*> byLabel;
    for (QWidget* w : all) {
        auto* label = qobject_cast<QLabel*>(w);
        QWidget* field = label ? label->buddy() : nullptr;
        if (field && field->window() == window) {
            giveName(field, nameFromLabel(label->text()));
            byLabel.insert(field);
            // The edit line of a drop-down box is what holds the focus for it.
            if (auto* box = qobject_cast<QComboBox*>(field); box && box->lineEdit()) {
                giveName(box->lineEdit(), nameFromLabel(label->text()));
                byLabel.insert(box->lineEdit());
            }
        }
    }
    for (QWidget* w : all) {
        if (byLabel.contains(w) || namedByCaption(w))
            continue;
        if (!w->toolTip().isEmpty())
            giveName(w, nameFromLabel(w->toolTip()));
        else if (auto* edit = qobject_cast<QLineEdit*>(w); edit && !edit->placeholderText().isEmpty())
            giveName(w, nameFromLabel(edit->placeholderText()));
    }
}

bool pressDefaultButton(QWidget* window) {
    if (!window || qobject_cast<QDialog*>(window))
        return false; // a dialog does this itself
    QPushButton* target = nullptr;
    if (auto* focused = qobject_cast<QPushButton*>(window->focusWidget());
        focused && focused->window() == window && focused->isVisible() && focused->isEnabled())
        target = focused;
    if (!target) {
        const QList<QPushButton*> buttons = window->findChildren<QPushButton*>();
        for (QPushButton* b : buttons)
            if (b->isDefault() && b->window() == window && b->isVisible() && b->isEnabled()) {
                target = b;
                break;
            }
    }
    if (!target)
        return false;
    target->click();
    return true;
}

namespace {
const char* const kCancelButton = "platformCancelButton";
}

void setCancelButton(QPushButton* button, bool cancel) {
    button->setProperty(kCancelButton, cancel);
}

bool pressCancelButton(QWidget* window) {
    if (!window || qobject_cast<QDialog*>(window))
        return false;
    const QList<QPushButton*> buttons = window->findChildren<QPushButton*>();
    for (QPushButton* b : buttons)
        if (b->property(kCancelButton).toBool() && b->window() == window && b->isVisible() &&
            b->isEnabled()) {
            b->click();
            return true;
        }
    return false;
}

namespace {

// Keeps a layer as large as its parent, and hides it while a panel over it is shown.
class Cover : public QObject {
  public:
    Cover(QObject* parent, QWidget* layer) : QObject(parent), layer_(layer) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (!layer_)
            return false;
        if (e->type() == QEvent::Resize && o == layer_->parent())
            layer_->setGeometry(QRect(QPoint(0, 0), static_cast<QResizeEvent*>(e)->size()));
        else if (e->type() == QEvent::ShowToParent && o != layer_->parent())
            layer_->hide();
        else if (e->type() == QEvent::HideToParent && o != layer_->parent())
            layer_->show();
        return false;
    }

  private:
    QPointer<QWidget> layer_;
};

} // namespace

QWidget* coverableLayer(QWidget* parent, const QList<QWidget*>& keep) {
    auto* layer = new QWidget(parent);
    layer->setObjectName(parent->objectName() + QStringLiteral("_layer"));
    layer->setGeometry(parent->rect());
    for (QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w == layer || w->isWindow() || keep.contains(w))
            continue;
        const bool hidden = w->isHidden();
        const QRect place = w->geometry();
        w->setParent(layer);
        w->setGeometry(place);
        w->setVisible(!hidden);
    }
    // Below what it does not hold, so a panel kept out of it lies over it.
    layer->lower();
    parent->installEventFilter(new Cover(layer, layer));
    return layer;
}

void coverWhileShown(QWidget* panel, QWidget* layer) {
    panel->installEventFilter(new Cover(layer, layer));
    layer->setVisible(panel->isHidden());
}

void installAccessibility() {
    static bool factoryInstalled = false;
    if (!factoryInstalled) {
        QAccessible::installFactory(detail::programInterfaces);
        factoryInstalled = true;
        // The application's interface may have been asked for before: made anew, it lists menus.
        if (QAccessibleInterface* app = qApp ? QAccessible::queryAccessibleInterface(qApp) : nullptr;
            app && !detail::isProgramApplication(app))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(app));
    }
    static QPointer<QObject> namer;
    if (namer || !qApp)
        return;
    namer = new WindowNamer(qApp);
    qApp->installEventFilter(namer);
}

} // namespace platform