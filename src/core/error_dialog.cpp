/*
 * Shows an error message as a fixed-size alert dialog: an error picture, a read-only message box
 * and one OK button, laid out in tw units. setText fills the message. Pressing OK and closing the
 * window both end in cmdok_Click, which unloads the form through program().
 */
#include "core/error_dialog.h"

#include "core/program.h"
#include "core/window_geometry.h"
#include "platform/accessibility.h"
#include "platform/icons.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

using geometry::tw;
} // namespace

frmerror::frmerror() {
    setObjectName(QStringLiteral("frmerror"));
    setWindowFlags(Qt::Dialog);
    platform::showAsAlert(this);
    setWindowTitle(QStringLiteral("Tamrel Backup"));
    // The main window's icon is borrowed only when that window has a widget; otherwise the dialog
    // keeps its default icon.
    if (QWidget* m = program().mainWindow().widget())
        setWindowIcon(m->windowIcon());
    setFixedSize(tw(6600), tw(3000));
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(tw(240), tw(240), tw(480), tw(480));
    Image1->setPixmap(platform::picture(platform::Picture::Error));
    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setPixmap(platform::picture(platform::Picture::Information));
    Image2->hide();
    lblfel = new QPlainTextEdit(this);
    lblfel->setObjectName(QStringLiteral("lblfel"));
    lblfel->setReadOnly(true);
    lblfel->setAccessibleName(QStringLiteral("Meddelande"));
    lblfel->setGeometry(tw(960), tw(240), tw(5400), tw(1920));
    cmdok = new QPushButton(QStringLiteral("OK"), this);
    cmdok->setObjectName(QStringLiteral("cmdok"));
    cmdok->setGeometry(tw(2700), tw(2340), tw(1200), tw(375));
    cmdok->setDefault(true);
    // Enter and Space answer the dialog at once, as a message box does; Escape as well.
    platform::setCancelButton(cmdok, true);
    cmdok->setFocus();
    QObject::connect(cmdok, &QPushButton::clicked, this, [this] { cmdok_Click(); });
}

void frmerror::cmdok_Click() {
    program().unload<frmerror>();
}

void frmerror::setText(const QString& text) {
    QString t = text;
    // Every "\r\n" line end becomes "\n", so the shown text and the spoken description get the
    // same single line breaks.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lblfel->setPlainText(t);
    setAccessibleDescription(t); // what a screen reader announces with the alert
}

void frmerror::closeEvent(QCloseEvent* e) {
    QWidget::closeEvent(e);
    // Closing the window is handled like OK, so the form is unloaded either way.
    cmdok_Click();
}

bool frmerror::showsInformation() const {
    // Equal cache keys mean Image1 has been given the pixmap held by the hidden Image2, which is
    // the information picture.
    return Image1->pixmap().cacheKey() == Image2->pixmap().cacheKey();
}
