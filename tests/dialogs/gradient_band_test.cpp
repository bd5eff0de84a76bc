/*
 * Renders a GradientBand off screen with grab() and reads pixels back, checking where each
 * direction puts its two colours and how many distinct steps appear.
 */
#include "core/dialogs/gradient_band.h"

#include "qt_printers.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace vatrix::dialogs;

namespace {

// The mask drops the alpha byte, so an opaque 0xFFFFD5D5 compares equal to 0xFFD5D5.
QRgb pixelAt(GradientBand &band, int x)
{
    return band.grab().toImage().pixel(x, band.height() / 2) & 0xFFFFFF;
}

TEST(GradientBand, PaintsFromColourWhereItsDirectionSays)
{
    GradientBand band;
    band.resize(256, 10);
    band.setColors(QColor(0xFF, 0xD5, 0xD5), QColor(0xFF, 0x00, 0x00));

    band.setDirection(GradientBand::Direction::RightToLeft);
    EXPECT_EQ(pixelAt(band, 255), 0xFFD5D5u);
    EXPECT_EQ(pixelAt(band, 0), 0xFF0000u);

    band.setDirection(GradientBand::Direction::CentreToEdges);
    // With an even width of 256 the centre lies between pixels 127 and 128, so both carry the
    // first colour.
    EXPECT_EQ(pixelAt(band, 128), 0xFFD5D5u);
    EXPECT_EQ(pixelAt(band, 127), 0xFFD5D5u);
    EXPECT_EQ(pixelAt(band, 0), 0xFF0000u);
    EXPECT_EQ(pixelAt(band, 255), 0xFF0000u);
}

TEST(GradientBand, SixtyFourSteps)
{
    GradientBand band;
    band.resize(640, 4);
    // Over 64 steps, 252 / 63 raises blue by 4 each time, so neighbouring steps cannot merge.
    band.setColors(QColor(0, 0, 0), QColor(0, 0, 252));
    band.setDirection(GradientBand::Direction::RightToLeft);
    QImage image = band.grab().toImage();
    QList<QRgb> seen;
    for (int x = 0; x < 640; ++x)
        if (seen.isEmpty() || seen.back() != image.pixel(x, 1))
            seen.append(image.pixel(x, 1));
    EXPECT_EQ(seen.size(), GradientBand::kSteps);
}

}  // namespace
