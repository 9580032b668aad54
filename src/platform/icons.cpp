/*
 * Draws the program's pictures in code, with no image files: each Picture maps to a colour and a
 * one-character mark, and picture() paints either a yellow folder with an optional badge or a
 * filled circle or rounded square with the mark centred in white. icon() wraps a picture in a
 * QIconEngine that draws nothing until it is painted or asked for a pixmap. It then draws all four
 * sizes once into an inner QIcon, which answers every later request. Each engine keeps its own
 * drawn pixmaps; nothing is shared between icons.
 */
#include "platform/icons.h"

#include <QFontMetricsF>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace platform {

namespace {
struct Look {
    QColor colour;
    QString mark;
};

// Folder and SourceFolders get an empty mark, so picture() draws no badge for them. The return
// after the switch covers a value outside the listed cases: gray, with no mark.
Look lookOf(Picture p) {
    switch (p) {
    case Picture::Backup:
        return {QColor(30, 110, 200), QStringLiteral("T")};
    case Picture::BackupError:
        return {QColor(200, 30, 30), QStringLiteral("!")};
    case Picture::Error:
        return {QColor(220, 0, 0), QStringLiteral("!")};
    case Picture::Information:
        return {QColor(20, 150, 40), QStringLiteral("i")};
    case Picture::New:
        return {QColor(60, 160, 60), QStringLiteral("+")};
    case Picture::Edit:
        return {QColor(200, 150, 20), QStringLiteral("Ä")};
    case Picture::Delete:
        return {QColor(190, 40, 40), QStringLiteral("×")};
    case Picture::Run:
        return {QColor(30, 110, 200), QStringLiteral("▶")};
    case Picture::Schedule:
        return {QColor(120, 70, 170), QStringLiteral("S")};
    case Picture::Sync:
        return {QColor(20, 140, 150), QStringLiteral("⇄")};
    case Picture::Setup:
        return {QColor(100, 100, 100), QStringLiteral("⚙")};
    case Picture::Restore:
        return {QColor(200, 110, 20), QStringLiteral("↶")};
    case Picture::ProgramLog:
        return {QColor(80, 80, 140), QStringLiteral("L")};
    case Picture::About:
        return {QColor(40, 120, 180), QStringLiteral("?")};
    case Picture::Hand:
        return {QColor(80, 80, 80), QStringLiteral("☝")};
    case Picture::Remove:
        return {QColor(190, 40, 40), QStringLiteral("−")};
    case Picture::Folder:
    case Picture::SourceFolders:
        return {QColor(236, 186, 60), QString()};
    case Picture::FolderRefresh:
        return {QColor(40, 150, 80), QStringLiteral("↻")};
    case Picture::FolderOpen:
        return {QColor(30, 110, 200), QStringLiteral("↗")};
    case Picture::Refresh:
        return {QColor(40, 150, 80), QStringLiteral("↻")};
    case Picture::Ok:
        return {QColor(30, 160, 60), QStringLiteral("✓")};
    case Picture::Warning:
        return {QColor(230, 160, 0), QStringLiteral("!")};
    }
    return {Qt::gray, {}};
}

// These four take the folder drawing in picture(); their look's colour is used only for the badge.
bool isFolder(Picture p) {
    return p == Picture::Folder || p == Picture::FolderRefresh || p == Picture::FolderOpen ||
           p == Picture::SourceFolders;
}

// A yellow folder with a darker edge in the square (x, y, s): a tab at the top left over the body.
void drawFolder(QPainter& g, qreal x, qreal y, qreal s) {
    const QColor fill(236, 186, 60);
    const QColor edge(150, 105, 15);
    QPainterPath folder;
    // Tab and body are two overlapping rounded rectangles; winding fill with simplified() merges
    // them into one outline, so the edge pen draws no seam where they overlap. With s = 32 the tab
    // spans y 4.48 to 11.52 and the body starts at 7.68.
    folder.addRoundedRect(QRectF(x + s * 0.06, y + s * 0.14, s * 0.40, s * 0.22), s * 0.05, s * 0.05);
    folder.addRoundedRect(QRectF(x + s * 0.06, y + s * 0.24, s * 0.88, s * 0.62), s * 0.07, s * 0.07);
    folder.setFillRule(Qt::WindingFill);
    // The pen is s/16 wide but never thinner than 1: 1.0 at 16 px, 3.0 at 48.
    g.setPen(QPen(edge, std::max<qreal>(1.0, s / 16.0)));
    g.setBrush(fill);
    g.drawPath(folder.simplified());
    // The front flap, so the shape reads as a folder and not as a plain box.
    g.drawLine(QPointF(x + s * 0.10, y + s * 0.38), QPointF(x + s * 0.90, y + s * 0.38));
}

// A round badge with a white mark in the lower right corner, over a folder.
void drawBadge(QPainter& g, int size, const QColor& colour, const QString& mark) {
    // The badge is 60% of the icon, its box ending at the lower right corner: at 32 px, d = 19.2
    // and the box starts at 12.8.
    const qreal d = size * 0.60;
    const QRectF r(size - d, size - d, d, d);
    g.setPen(QPen(Qt::white, std::max<qreal>(1.0, size / 24.0)));
    g.setBrush(colour);
    // The half-pixel inset keeps the outer half of a one-pixel white ring inside the pixmap
    // instead of cut off at its edge.
    g.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
    QFont f = g.font();
    f.setBold(true);
    // The mark is 80% of the badge's diameter, at least 6 px: at 16 px, d = 9.6 gives 7.
    f.setPixelSize(std::max(6, int(d * 0.80)));
    g.setFont(f);
    g.drawText(r, Qt::AlignCenter, mark);
}
} // namespace

QPixmap picture(Picture p, int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter g(&pm);
    g.setRenderHint(QPainter::Antialiasing);
    const Look look = lookOf(p);
    if (isFolder(p)) {
        if (p == Picture::SourceFolders) {
            // Two folders at 78% size, the first shifted right and the second down and drawn over
            // it. At 32 px each is 24.96 wide, starting at x 7.04 and at y 7.04 respectively.
            drawFolder(g, size * 0.22, 0, size * 0.78);
            drawFolder(g, 0, size * 0.22, size * 0.78);
        } else {
            drawFolder(g, 0, 0, size);
        }
        if (!look.mark.isEmpty())
            drawBadge(g, size, look.colour, look.mark);
        return pm;
    }
    QPainterPath path;
    // Error, Information and Ok are circles; the rest are rounded squares with corners of radius
    // size/5, both inset one pixel.
    if (p == Picture::Error || p == Picture::Information || p == Picture::Ok)
        path.addEllipse(QRectF(1, 1, size - 2, size - 2));
    else
        path.addRoundedRect(QRectF(1, 1, size - 2, size - 2), size / 5.0, size / 5.0);
    g.fillPath(path, look.colour);
    g.setPen(Qt::white);
    QFont f = g.font();
    f.setBold(true);
    // Integer arithmetic: 16 gives 10 px, 48 gives 32.
    f.setPixelSize(size * 2 / 3);
    g.setFont(f);
    // Every picture but Edit shows its mark as plain centred text.
    if (p != Picture::Edit) {
        g.drawText(QRect(0, 0, size, size), Qt::AlignCenter, look.mark);
        return pm;
    }
    // An "Ä" whose dots a small font would blur away: the letter, and its dots drawn as dots.
    const QRectF ink = QFontMetricsF(f).tightBoundingRect(QStringLiteral("A"));
    const qreal dot = std::max<qreal>(2.0, size / 7.0), gap = std::max<qreal>(1.0, size / 16.0);
    // The dots, the gap and the letter's ink are stacked and centred as one block. At 32 px, dot =
    // 4.57 and gap = 2, so top = (32 − 6.57 − h) / 2 for an ink height h.
    const qreal top = (size - (dot + gap + ink.height())) / 2;
    const qreal left = (size - ink.width()) / 2;
    // drawText places the baseline; subtracting the ink's left and top (top is negative, above the
    // baseline) puts the letter's ink exactly at (left, top + dot + gap).
    g.drawText(QPointF(left - ink.left(), top + dot + gap - ink.top()), QStringLiteral("A"));
    g.setPen(Qt::NoPen);
    g.setBrush(Qt::white);
    // The two dots sit 24% of the letter's width either side of the middle.
    for (const qreal x : {size / 2.0 - ink.width() * 0.24, size / 2.0 + ink.width() * 0.24})
        g.drawEllipse(QRectF(x - dot / 2, top, dot, dot));
    return pm;
}

namespace {
// The sizes drawn; the last one is the largest, which actualSize relies on.
constexpr int kSizes[] = {16, 24, 32, 48};

// Drawn when first shown, not when a window is made: a command-line run makes its windows but
// shows none, and drawing the letters would load the fonts it otherwise never needs.
class DrawnIcon : public QIconEngine {
  public:
    explicit DrawnIcon(Picture p) : picture_(p) {}
    QIconEngine* clone() const override { return new DrawnIcon(picture_); }
    QString key() const override { return QStringLiteral("tamrel-drawn"); }
    // Never null, so the icon counts as present before anything has been drawn.
    bool isNull() override { return false; }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        QList<QSize> sizes;
        // Only Normal/Off is listed, as only those pixmaps are added; QIcon derives other modes
        // from them.
        if (mode == QIcon::Normal && state == QIcon::Off)
            for (int s : kSizes)
                sizes << QSize(s, s);
        return sizes;
    }
    // As the drawn pixmaps would answer: the largest, made smaller to fit.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        // 48 x 48 when the request has room for it; otherwise shrunk to fit, staying square: a 32
        // x 64 request gives 32 x 32.
        const QSize largest(kSizes[std::size(kSizes) - 1], kSizes[std::size(kSizes) - 1]);
        if (largest.width() <= size.width() && largest.height() <= size.height())
            return largest;
        return largest.scaled(size, Qt::KeepAspectRatio);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        drawn().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return drawn().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        return drawn().pixmap(size, scale, mode, state);
    }

  private:
    // drawn_ stays null until its first pixmap is added, so the first call draws all four sizes
    // and later calls reuse them.
    QIcon& drawn() {
        if (drawn_.isNull())
            for (int s : kSizes)
                drawn_.addPixmap(picture(picture_, s));
        return drawn_;
    }
    Picture picture_;
    QIcon drawn_;
};
} // namespace

// The QIcon takes ownership of the engine.
QIcon icon(Picture p) {
    return QIcon(new DrawnIcon(p));
}

} // namespace platform
