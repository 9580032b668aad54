// The backup window's controls: made, placed, named, put in tab order and connected.
#include "run/backup_window.h"

#include "core/program.h"
#include "core/window_geometry.h"
#include "platform/accessibility.h"
#include "platform/click_label.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/icons.h"
#include "platform/progress_bar.h"
#include "platform/textfile.h"
#include "platform/vb.h"
#include "run/copy_engine.h"
#include "run/job_folder_model.h"
#include "run/mirror.h"
#include "run/result_dialogs.h"
#include "run/run_driver.h"
#include "run/run_status.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>

namespace {

// A button that reports its right mouse button.
class RightButton : public QPushButton {
  public:
    RightButton(const QString& text, QWidget* parent, std::function<void(int)> up)
        : QPushButton(text, parent), up_(std::move(up)) {}

  protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::RightButton && up_)
            up_(2);
        QPushButton::mouseReleaseEvent(e);
    }

  private:
    std::function<void(int)> up_;
};

// The job list, a list of marks: a click marks a job and a second click keeps it marked; Ctrl and a
// click, or Space, turn a mark on or off, and "Avmarkera alla" takes every mark away.
class MarkList : public QListWidget {
  public:
    using QListWidget::QListWidget;

  protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* e) const override {
        if (e && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick)) {
            if (!index.isValid())
                return QItemSelectionModel::NoUpdate;
            return static_cast<const QMouseEvent*>(e)->modifiers() & Qt::ControlModifier
                       ? QItemSelectionModel::Toggle
                       : QItemSelectionModel::Select;
        }
        if (e && e->type() == QEvent::MouseMove)
            return QItemSelectionModel::NoUpdate; // a drag over the list marks nothing more
        return QListWidget::selectionCommand(index, e);
    }
};

template <class W> W* named(W* w, const char* name) {
    w->setObjectName(QString::fromUtf8(name));
    return w;
}

void place(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(geometry::tw(left), geometry::tw(top), geometry::tw(width), geometry::tw(height));
}

using platform::BarBox;
using platform::BarLabel;

QLabel* bar(QFrame* picture, const char* name) {
    auto* l = named(new BarLabel(picture), name);
    l->setAutoFillBackground(true);
    QPalette pal = l->palette();
    pal.setColor(QPalette::Window, QColor(0, 0, 128));
    pal.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(pal);
    l->setGeometry(0, 0, 0, picture->height());
    static_cast<BarBox*>(picture)->bar = l;
    return l;
}

QFrame* picture(QWidget* parent, const char* name, int left, int top, int width) {
    auto* f = named(new BarBox(parent), name);
    f->setFrameShape(QFrame::StyledPanel);
    f->setFrameShadow(QFrame::Sunken);
    place(f, left, top, width, 225);
    return f;
}

} // namespace

frmutförbackup::frmutförbackup() {
    program().setRun(this);
    setObjectName(QStringLiteral("frmutförbackup"));
    setWindowTitle(QStringLiteral("Utför backup"));
    createControls();
    Form_Load();
}

frmutförbackup::~frmutförbackup() {
    // The rows read the engine's list, which goes before the list view does.
    jobFolders_->show(nullptr);
    if (Program* p = currentProgram())
        p->forget(static_cast<RunServices*>(this));
}

void frmutförbackup::appendProgressText(const QString& text) {
    QTextCursor c(txtloggtext->document());
    c.movePosition(QTextCursor::End);
    c.insertText(text);
}

void frmutförbackup::unreadableSource(const QString& path, const platform::RunError& error) {
    engine().reportUnreadable(error, path);
}

QString frmutförbackup::countPattern() const {
    return program().job().txtpattern;
}

void frmutförbackup::sourceFolderRead(const QString& path, platform::FolderFiles&& seen) {
    engine().keepRefreshRead(path, std::move(seen));
}

void frmutförbackup::setStatusText(const QString& text) {
    txtbackup->setText(text);
}

void frmutförbackup::setSyncFolderCount(const QString& text) {
    lblantalmappar->setText(text);
}

void frmutförbackup::createControls() {
    // Design size in twips; Form_Resize places the rest. The measures were made for an 8-point font.
    QFont f = font();
    f.setPointSize(8);
    setFont(f);
    resize(geometry::tw(11400), geometry::tw(7800));

    // Created in this order: later controls lie over earlier ones where they share a place.
    createJobList();
    createSummary();
    createBottomRow();
    createMirrorPanel();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));

    nameAndOrderControls();
    showJobSummary(true);
    // Escape outside a run does what "Stäng" does; during a run "Avbryt" is the cancel button.
    platform::setCancelButton(Command4, true);

    for (QAbstractScrollArea* list :
         {static_cast<QAbstractScrollArea*>(List1), static_cast<QAbstractScrollArea*>(List2)}) {
        list->installEventFilter(this);
        list->viewport()->installEventFilter(this);
    }
    connectControls();
}

void frmutförbackup::createJobList() {
    Frame1 = named(new QGroupBox(QStringLiteral("Utför backup på följande jobb:"), this), "Frame1");
    place(Frame1, 120, 120, 4500, 6000);
    List1 = named(new MarkList(Frame1), "List1");
    List1->setSelectionMode(QAbstractItemView::MultiSelection);
    place(List1, 120, 240, 4275, 4800);
    chkbackupsimulera = named(new QCheckBox(QStringLiteral("Simulera backup"), Frame1), "chkbackupsimulera");
    place(chkbackupsimulera, 120, 5075, 2400, 255);
    chksync = named(new QCheckBox(QStringLiteral("Spegla"), Frame1), "chksync");
    place(chksync, 120, 5335, 2400, 255);
    chksyncsimulera = named(new QCheckBox(QStringLiteral("Simulera spegling"), Frame1), "chksyncsimulera");
    place(chksyncsimulera, 120, 5595, 2400, 255);
    chksyncsimulera->setEnabled(false);
    cmdmarkera1 = named(new QPushButton(QStringLiteral("Markera alla"), Frame1), "cmdmarkera1");
    place(cmdmarkera1, 2925, 5040, 1335, 285);
    cmdmarkera2 = named(new QPushButton(QStringLiteral("Avmarkera alla"), Frame1), "cmdmarkera2");
    place(cmdmarkera2, 2925, 5325, 1335, 285);
}

void frmutförbackup::createSummary() {
    Frame2 = named(new QGroupBox(QStringLiteral("Sammanställning för valt jobb:"), this), "Frame2");
    place(Frame2, 4725, 120, 6180, 6000);
    List2 = named(new QListView(Frame2), "List2");
    jobFolders_ = new JobFolderModel(List2);
    List2->setModel(jobFolders_);
    // A job may list tens of thousands of folders, taken out as they are done: rows of one
    // height spare laying out every row's text again each time.
    List2->setUniformItemSizes(true);
    place(List2, 120, 240, 5955, 3300);
    txtsammanställning = named(new QPlainTextEdit(Frame2), "txtsammanställning");
    txtsammanställning->setReadOnly(true);
    place(txtsammanställning, 120, 240, 5955, 3300);
    txtloggtext = named(new QPlainTextEdit(Frame2), "txtloggtext");
    txtloggtext->setReadOnly(true);
    txtloggtext->setMaximumBlockCount(0);
    place(txtloggtext, 120, 3540, 5955, 900);
    txtmapparkvar = named(new QLabel(Frame2), "txtmapparkvar");
    place(txtmapparkvar, 120, 4440, 2535, 240);
    lblantalfelrätt = named(new QLabel(Frame2), "lblantalfelrätt");
    place(lblantalfelrätt, 2655, 4440, 3300, 240);
    txtfil = named(new QLineEdit(Frame2), "txtfil");
    txtfil->setReadOnly(true);
    txtfil->setFrame(false);
    place(txtfil, 120, 4680, 5955, 240);
    txtbackup = named(new QLineEdit(Frame2), "txtbackup");
    txtbackup->setReadOnly(true);
    txtbackup->setFrame(false);
    place(txtbackup, 120, 4920, 5955, 240);
    lblprocentmapp = named(new QLabel(QStringLiteral("Aktuell mapp:"), Frame2), "lblprocentmapp");
    place(lblprocentmapp, 120, 5180, 1320, 225);
    lblprocentjobb = named(new QLabel(QStringLiteral("Aktuellt jobb:"), Frame2), "lblprocentjobb");
    place(lblprocentjobb, 120, 5420, 1320, 225);
    lblprocenttotal = named(new QLabel(QStringLiteral("Hela körningen:"), Frame2), "lblprocenttotal");
    place(lblprocenttotal, 120, 5660, 1320, 225);
    Picture3 = picture(Frame2, "Picture3", 1440, 5160, 4635);
    Picture1 = picture(Frame2, "Picture1", 1440, 5400, 4635);
    Picture2 = picture(Frame2, "Picture2", 1440, 5640, 4635);
    // Each bar is named by its caption for a screen reader, which reads its value.
    lblprocentmapp->setBuddy(Picture3);
    lblprocentjobb->setBuddy(Picture1);
    lblprocenttotal->setBuddy(Picture2);
    lblprocent1 = bar(Picture3, "lblprocent1");
    lblprocent2 = bar(Picture1, "lblprocent2");
    lblprocent3 = bar(Picture2, "lblprocent3");
    listerror = named(new QListWidget(Frame2), "listerror");
    listerror->hide();
    lblsenastkördajobb_namn = named(new QLabel(Frame2), "lblsenastkördajobb_namn");
    lblsenastkördajobb_namn->hide();
    lblmapp = named(new QLabel(Frame2), "lblmapp");
    lblmapp->hide();
}

void frmutförbackup::createBottomRow() {
    cmdvisalogg =
        named(new RightButton(QStringLiteral("Visa logg"), this, [this](int b) { cmdvisalogg_MouseUp(b); }),
              "cmdvisalogg");
    cmdvisalogg->setToolTip(QStringLiteral("Högerklicka för externt program"));
    place(cmdvisalogg, 120, 6765, 1335, 375);
    // A link like the other windows' help links: reached with Tab, pressed with Space or Enter.
    auto* hjälp = platform::linkLabel(QStringLiteral("Hjälp"), "lblhjälp", this);
    hjälp->onClick = [this] { lblhjälp_Click(); };
    lblhjälp = hjälp;
    place(lblhjälp, 1575, 6870, 600, 240);
    imgerr = named(new QLabel(this), "imgerr");
    imgerr->setPixmap(platform::picture(platform::Picture::Error, 16));
    imgerr->setToolTip(QStringLiteral("Fel uppstod"));
    place(imgerr, 2280, 6825, 240, 240);
    imgerr->hide();
    lblantalfel = named(new QLabel(QStringLiteral("0"), this), "lblantalfel");
    place(lblantalfel, 2280, 7065, 600, 240);
    lbl1 = named(new QLabel(this), "lbl1");
    place(lbl1, 4725, 6765, 5325, 240);
    lbl2 = named(new QLabel(this), "lbl2");
    place(lbl2, 4725, 7005, 5325, 240);
    cmdavbryt = named(new QPushButton(QStringLiteral("Avbryt"), this), "cmdavbryt");
    place(cmdavbryt, 4720, 6765, 960, 375);
    cmdavbryt->hide();
    cmdpaus = named(new QPushButton(QStringLiteral("Paus"), this), "cmdpaus");
    place(cmdpaus, 5695, 6765, 960, 375);
    cmdpaus->hide();
    Command4 = named(new QPushButton(QStringLiteral("Stäng"), this), "Command4");
    place(Command4, 8530, 6765, 1335, 375);
    cmdkörbackup = named(new QPushButton(QStringLiteral("Utför!"), this), "cmdkörbackup");
    place(cmdkörbackup, 9985, 6765, 1335, 375);
    cmdkörbackup2 = named(new QPushButton(QStringLiteral("Utför!"), this), "cmdkörbackup2");
    place(cmdkörbackup2, 9985, 6765, 1335, 375);
    cmdkörbackup2->hide();
}

// Shown by the mirror pass over the other controls.
void frmutförbackup::createMirrorPanel() {
    frame_sync = named(new QGroupBox(this), "frame_sync");
    place(frame_sync, 120, 120, 6600, 4200);
    frame_sync->hide();
    Label1 = named(new QLabel(QStringLiteral("Speglar filer och mappar..."), frame_sync), "Label1");
    place(Label1, 120, 240, 4000, 255);
    lblantalmappar = named(new QLabel(QStringLiteral("Mappar kvar:"), frame_sync), "lblantalmappar");
    place(lblantalmappar, 120, 600, 4000, 255);
    lblraderademappar =
        named(new QLabel(QStringLiteral("Mappar raderade: 0"), frame_sync), "lblraderademappar");
    place(lblraderademappar, 120, 900, 4000, 255);
    lblraderadefiler = named(new QLabel(QStringLiteral("Filer raderade: 0"), frame_sync), "lblraderadefiler");
    place(lblraderadefiler, 120, 1200, 4000, 255);
    lblsynctid = named(new QLabel(QStringLiteral("Tidsåtgång: 00:00:00"), frame_sync), "lblsynctid");
    place(lblsynctid, 120, 1500, 4000, 255);
    lblinfo = named(new QLabel(frame_sync), "lblinfo");
    place(lblinfo, 120, 1800, 6300, 255);
    lblpath = named(new QLabel(frame_sync), "lblpath");
    place(lblpath, 120, 2100, 6300, 255);
    txtsyncfilmapp = named(new QLineEdit(frame_sync), "txtsyncfilmapp");
    txtsyncfilmapp->setReadOnly(true);
    place(txtsyncfilmapp, 120, 2400, 6300, 285);
    Picture4 = picture(frame_sync, "Picture4", 120, 2820, 6300);
    Picture5 = picture(frame_sync, "Picture5", 120, 3120, 6300);
    lblprocent22 = bar(Picture4, "lblprocent22");
    lblprocent11 = bar(Picture5, "lblprocent11");
    cmdavbrytsync = named(new QPushButton(QStringLiteral("Avbryt"), frame_sync), "cmdavbrytsync");
    place(cmdavbrytsync, 5100, 3600, 1335, 375);
}

void frmutförbackup::nameAndOrderControls() {
    // Names for assistive tools where no caption of the control's own says what it holds.
    List1->setAccessibleName(QStringLiteral("Utför backup på följande jobb"));
    List2->setAccessibleName(QStringLiteral("Mappar som kommer att kopieras för aktuellt jobb"));
    txtsammanställning->setAccessibleName(QStringLiteral("Sammanställning för valt jobb"));
    txtloggtext->setAccessibleName(QStringLiteral("Logg"));
    txtfil->setAccessibleName(QStringLiteral("Aktuell fil"));
    txtbackup->setAccessibleName(QStringLiteral("Aktuell backupmapp"));
    listerror->setAccessibleName(QStringLiteral("Mappar som saknades"));
    txtsyncfilmapp->setAccessibleName(QStringLiteral("Aktuell fil eller mapp"));

    // Tab in reading order: the mirroring panel over the top left while it is shown, the job
    // list and the options below it row by row, the right column from the top, the bottom row.
    // What is hidden (the panel, the folder list under the summary, the run buttons) is passed.
    const QList<QWidget*> tabOrder{txtsyncfilmapp,     cmdavbrytsync, List1,       chkbackupsimulera,
                                   cmdmarkera1,        chksync,       cmdmarkera2, chksyncsimulera,
                                   txtsammanställning, List2,         txtloggtext, txtfil,
                                   txtbackup,          listerror,     cmdvisalogg, lblhjälp,
                                   cmdavbryt,          cmdpaus,       Command4,    cmdkörbackup,
                                   cmdkörbackup2};
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
    // The current file and target folder are stops only while they show something.
    for (QLineEdit* e : {txtfil, txtbackup}) {
        e->setFocusPolicy(Qt::NoFocus);
        QObject::connect(e, &QLineEdit::textChanged, e, [e](const QString& t) {
            e->setFocusPolicy(t.isEmpty() ? Qt::NoFocus : Qt::StrongFocus);
        });
    }
}

// After nameAndOrderControls: txtfil's and txtbackup's focus stops follow their text before these run.
void frmutförbackup::connectControls() {
    QObject::connect(cmdkörbackup, &QPushButton::clicked, this, [this] { cmdkörbackup_Click(); });
    QObject::connect(cmdkörbackup2, &QPushButton::clicked, this, [this] { cmdkörbackup2_Click(); });
    QObject::connect(cmdavbryt, &QPushButton::clicked, this, [this] { cmdavbryt_Click(); });
    QObject::connect(cmdavbrytsync, &QPushButton::clicked, this, [this] { cmdavbrytsync_Click(); });
    QObject::connect(cmdpaus, &QPushButton::clicked, this, [this] { cmdpaus_Click(); });
    QObject::connect(cmdvisalogg, &QPushButton::clicked, this, [this] { cmdvisalogg_Click(); });
    QObject::connect(cmdmarkera1, &QPushButton::clicked, this, [this] { cmdmarkera1_Click(); });
    QObject::connect(cmdmarkera2, &QPushButton::clicked, this, [this] { cmdmarkera2_Click(); });
    QObject::connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    // Every way of ticking it (mouse, keyboard, an accessibility client, code) locks or unlocks
    // its simulation box alike.
    QObject::connect(chksync, &QCheckBox::toggled, this, [this] {
        chksync_Click();
        chksync_MouseUp();
    });
    QObject::connect(chksyncsimulera, &QCheckBox::toggled, this, [this] { chksyncsimulera_Click(); });
    QObject::connect(listerror, &QListWidget::itemClicked, this, [this] { listerror_Click(); });
    QObject::connect(txtloggtext, &QPlainTextEdit::textChanged, this, [this] { txtloggtext_Change(); });
    QObject::connect(List1, &QListWidget::currentRowChanged, this, [this] { List1_Click(); });
    QObject::connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    QObject::connect(txtbackup, &QLineEdit::textChanged, this, [this] { txtbackup_Change(); });
    QObject::connect(txtfil, &QLineEdit::textChanged, this, [this] { txtfil_Change(); });
}
