// The program's pictures, drawn in code.
#include "platform/icons.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <vector>

using platform::Picture;

namespace {
// Opaque pixels that differ clearly from the picture's commonest opaque colour: its mark (a letter,
// a sign, an edge). A plain filled shape has none; edges blended with the transparent ground are
// not opaque and do not count.
int markPixels(const QImage& image) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255)
                ++counts[image.pixel(x, y)];
    if (counts.empty())
        return 0;
    QRgb ground = counts.begin()->first;
    for (const auto& [rgb, n] : counts)
        if (n > counts[ground])
            ground = rgb;
    int marks = 0;
    for (const auto& [rgb, n] : counts) {
        const int distance = std::abs(qRed(rgb) - qRed(ground)) + std::abs(qGreen(rgb) - qGreen(ground)) +
                             std::abs(qBlue(rgb) - qBlue(ground));
        if (distance > 90)
            marks += n;
    }
    return marks;
}
} // namespace

TEST(Icons, EveryPictureShowsAMarkAndNoTwoLookAlike) {
    std::vector<QImage> seen;
    // Backup is the first picture, Warning the last.
    for (int i = 0; i <= int(Picture::Warning); ++i) {
        const auto p = Picture(i);
        SCOPED_TRACE(i);
        // The job view's buttons show them at 16 pixels, the toolbar at 20 and 24.
        for (int size : {16, 24, 32}) {
            const QImage image = platform::picture(p, size).toImage().convertToFormat(QImage::Format_ARGB32);
            EXPECT_GE(markPixels(image), size / 2) << "a blank shape at " << size << " pixels";
        }
        const QImage image = platform::picture(p, 24).toImage();
        for (const QImage& other : seen)
            EXPECT_NE(image, other);
        seen.push_back(image);
    }
}

// The rename button's picture is an "Ä", as the help says: its two dots show at every size a
// button uses, apart from each other and inside the picture.
TEST(Icons, TheRenamePictureShowsTheDotsOfItsLetter) {
    for (int size : {16, 20, 24, 32}) {
        SCOPED_TRACE(size);
        const QImage image =
            platform::picture(Picture::Edit, size).toImage().convertToFormat(QImage::Format_ARGB32);
        const auto light = [&](int x, int y) {
            const QRgb c = image.pixel(x, y);
            return qAlpha(c) == 255 && qRed(c) > 225 && qGreen(c) > 225 && qBlue(c) > 225;
        };
        int top = -1;
        for (int y = 0; y < size && top < 0; ++y)
            for (int x = 0; x < size; ++x)
                if (light(x, y))
                    top = y;
        ASSERT_GT(top, 0) << "no mark, or one cut off at the top";
        // Two separate runs of light pixels in the dots' rows.
        int bestRuns = 0;
        for (int y = top; y < top + std::max(2, size / 8); ++y) {
            int runs = 0;
            for (int x = 0; x < size; ++x)
                if (light(x, y) && (x == 0 || !light(x - 1, y)))
                    ++runs;
            bestRuns = std::max(bestRuns, runs);
        }
        EXPECT_GE(bestRuns, 2);
    }
}

// An icon is drawn only when shown, and then shows the same picture as before at every size a
// window asks for, greyed when disabled; a copy of it (a button keeps one) draws alike.
TEST(Icons, AnIconDrawnWhenShownShowsThePictureAtEverySize) {
    const QIcon icon = platform::icon(Picture::Run);
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.availableSizes(), (QList<QSize>{{16, 16}, {24, 24}, {32, 32}, {48, 48}}));
    const struct {
        QSize asked, actual;
    } sizes[] = {{{16, 16}, {16, 16}}, {{20, 20}, {20, 20}}, {{24, 24}, {24, 24}}, {{64, 64}, {48, 48}}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.asked.width());
        EXPECT_EQ(icon.actualSize(s.asked), s.actual);
        const QImage shown = icon.pixmap(s.asked).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(shown.size(), s.actual);
        if (s.asked == s.actual && s.asked.width() % 8 == 0) {
            const QImage drawn = platform::picture(Picture::Run, s.asked.width())
                                     .toImage()
                                     .convertToFormat(QImage::Format_ARGB32);
            EXPECT_EQ(shown, drawn);
        }
    }
    const QIcon copy = icon;
    EXPECT_EQ(copy.pixmap(24).toImage(), icon.pixmap(24).toImage());
    EXPECT_NE(icon.pixmap(QSize(24, 24), QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32),
              icon.pixmap(24).toImage().convertToFormat(QImage::Format_ARGB32));
}
