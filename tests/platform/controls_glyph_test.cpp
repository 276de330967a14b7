// Glyph strips: the transparent colour and the disabled image; the pictures the window uses.
#include <gtest/gtest.h>

#include <QImage>

#include "controls_application.h"
#include "platform/controls/glyph.h"

namespace tavrin::platform {
namespace {

TEST(Glyph, BottomLeftColourIsTransparentAndTheSecondImageIsTheDisabledOne) {
    QImage strip(4, 2, QImage::Format_RGB32);
    strip.fill(qRgb(0x80, 0x80, 0x00));
    strip.setPixel(0, 0, qRgb(0, 0, 0));
    strip.setPixel(2, 0, qRgb(0x80, 0x80, 0x80));
    const QImage normal = glyphImage(strip, 2, 0);
    const QImage disabled = glyphImage(strip, 2, 1);
    ASSERT_EQ(normal.size(), QSize(2, 2));
    EXPECT_EQ(normal.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(qAlpha(normal.pixel(1, 0)), 0);
    EXPECT_EQ(qAlpha(normal.pixel(0, 1)), 0);
    EXPECT_EQ(disabled.pixel(0, 0), qRgb(0x80, 0x80, 0x80));
    EXPECT_TRUE(glyphImage(strip, 2, 2).isNull());
}

TEST(Glyph, WindowPicturesAreThereInTheirSizesAndColours) {
    ASSERT_NE(testing::controlsApplication(), nullptr);
    struct Case {
        const char* path;
        QSize size;
    };
    const Case cases[] = {{":/icon.xpm", {32, 32}},       {":/sigma.xpm", {32, 16}},
                          {":/nav-first.xpm", {16, 16}},  {":/nav-prior.xpm", {16, 16}},
                          {":/nav-next.xpm", {16, 16}},   {":/nav-last.xpm", {16, 16}},
                          {":/nav-insert.xpm", {16, 16}}, {":/nav-delete.xpm", {16, 16}},
                          {":/nav-edit.xpm", {16, 16}},   {":/nav-post.xpm", {16, 16}},
                          {":/nav-cancel.xpm", {16, 16}}, {":/nav-refresh.xpm", {16, 16}}};
    for (const Case& c : cases) {
        const QImage image(c.path);
        ASSERT_FALSE(image.isNull()) << c.path;
        EXPECT_EQ(image.size(), c.size) << c.path;
        EXPECT_LE(image.colorCount(), 16) << c.path;
    }
    const QImage sigma(":/sigma.xpm");
    EXPECT_EQ(sigma.pixel(0, 15), qRgb(0x80, 0x80, 0x00));  // olive, the transparent colour
    // A black sign in the first image, a grey one in the second.
    bool black = false, grey = false;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            black |= sigma.pixel(x, y) == qRgb(0, 0, 0);
            grey |= sigma.pixel(16 + x, y) == qRgb(0x80, 0x80, 0x80);
        }
    }
    EXPECT_TRUE(black);
    EXPECT_TRUE(grey);
}

}  // namespace
}  // namespace tavrin::platform
