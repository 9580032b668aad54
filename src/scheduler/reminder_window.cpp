/*
 * Shows a small always-on-top reminder that a scheduled backup is about to start, with a countdown
 * line and an OK button. Callers use showReminder, setCountdown and closeReminder, which reach the
 * window through program().form and close it through program().unload, so they never hold a
 * pointer to it. The countdown text also decides when the window goes away: setLbltid passes each
 * new text to lbltid_Change, which unloads the window once the text reads "ungefär 1 min".
 */
#include "scheduler/reminder_window.h"

#include "core/program.h"
#include "platform/accessibility.h"
#include "platform/icons.h"
#include "platform/widgets.h"
#include "run/run_status.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>

frmbackuppåminnelse::frmbackuppåminnelse() {
    setObjectName(QStringLiteral("frmbackuppåminnelse"));
    setWindowTitle(QStringLiteral("Påminnelse om schemalagd backup"));
    setWindowIcon(platform::icon(platform::Picture::Backup));
    // On top of every other window, without moving or resizing it.
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    // The button's place below is derived from this size: x = 380 - 100 = 280 and y = 150 - 38 =
    // 112, so the 88 by 28 button ends 12 px from the right edge and 10 px from the bottom.
    setFixedSize(380, 150);
    platform::showAsAlert(this);
    Picture1 = platform::namedLabel(this, "Picture1");
    Picture1->setPixmap(platform::picture(platform::Picture::Schedule, 48));
    Picture1->setGeometry(12, 16, 48, 48);
    QFont arial(QStringLiteral("Arial"));
    Label1 = platform::namedLabel(this, "Label1", QStringLiteral("Tamrel Backup"));
    QFont bold = arial;
    bold.setBold(true);
    bold.setPointSize(11);
    Label1->setFont(bold);
    Label1->setGeometry(72, 12, 296, 22);
    lbltid = platform::namedLabel(this, "lbltid", QStringLiteral("Backup startar om ungefär 15 min"));
    lbltid->setFont(arial);
    lbltid->setGeometry(72, 40, 296, 22);
    Label2 = platform::namedLabel(
        this, "Label2", QStringLiteral("(Detta fönster stängs automatiskt en minut innan backup startar)"));
    Label2->setWordWrap(true);
    Label2->setGeometry(72, 66, 296, 36);
    // The accessible description carries the countdown, and setLbltid keeps the two in step.
    setAccessibleDescription(lbltid->text());
    Command1 = platform::namedButton(this, "Command1", QStringLiteral("OK"));
    Command1->setGeometry(380 - 100, 150 - 38, 88, 28);
    Command1->setDefault(true);
    platform::setCancelButton(Command1, true); // Escape closes like "OK"
    QObject::connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
}

void frmbackuppåminnelse::setLbltid(const QString& text) {
    // An unchanged text returns here, so lbltid_Change runs only when the countdown actually
    // moves.
    if (lbltid->text() == text)
        return;
    lbltid->setText(text);
    setAccessibleDescription(text);
    lbltid_Change();
}

void frmbackuppåminnelse::lbltid_Change() {
    // A substring match: the first text "ungefär 15 min" does not match, because the "1" there is
    // followed by "5", not " min".
    if (lbltid->text().contains(QStringLiteral("ungefär 1 min")))
        program().unload<frmbackuppåminnelse>();
}

void frmbackuppåminnelse::Command1_Click() {
    hide();
    program().unload<frmbackuppåminnelse>();
}

void frmbackuppåminnelse::setCountdown(const QString& text) {
    // Lets the scheduler update the countdown without keeping its own pointer to the window.
    program().form<frmbackuppåminnelse>()->setLbltid(text);
}

void frmbackuppåminnelse::showReminder() {
    frmbackuppåminnelse* w = program().form<frmbackuppåminnelse>();
    runstatus::centreOverRunWindow(w);
    w->show();
    w->raise();
}

void frmbackuppåminnelse::closeReminder() {
    program().unload<frmbackuppåminnelse>();
}
