// SPDX-License-Identifier: GPL-3.0-or-later
#include "core.h"

#include <DGuiApplicationHelper>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QWidget>

#include <cmath>

// Supplies fonts, theme colours and rendered pictures for the interface. Link colours go through a
// chain: keepLinksReadable() takes them from the theme, readableOn() shifts each one until
// contrast() is high enough on both backgrounds, and contrast() compares two luminance() values.
// That chain runs once at the call and again at each theme change.
DGUI_USE_NAMESPACE

QFont Core::font(FontType type)
{
    // Types other than these two keep the application's default size.
    QFont font;
    if (type == TitleFont)
        font.setPointSize(24);
    else if (type == TextFont)
        font.setPointSize(12);
    return font;
}

QColor Core::highlightColor(int alpha)
{
    QColor color = DGuiApplicationHelper::instance()->applicationPalette().highlight().color();
    color.setAlpha(alpha);
    return color;
}

namespace {

// Relative luminance as WCAG defines it: the sRGB channels are made linear before they are
// weighted, giving 0 for black and 1 for white.
double luminance(const QColor &color)
{
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}

} // namespace

double Core::contrast(const QColor &a, const QColor &b)
{
    const double first = luminance(a);
    const double second = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. Results run
    // from 1 for equal colours to 1.05 / 0.05 = 21 for black and white.
    return (qMax(first, second) + 0.05) / (qMin(first, second) + 0.05);
}

QColor Core::readableOn(const QColor &color, const QColor &background, const QColor &otherBackground)
{
    // WCAG's AA minimum for normal text. The target chosen below can reach it on `background`: at
    // luminance 0.18, white gives 1.05 / 0.23 = 4.57 and black 0.23 / 0.05 = 4.6.
    constexpr double kReadable = 4.5;
    // Away from the backgrounds' own lightness: towards white on a dark page, black on a light one.
    const QColor target = luminance(background) < 0.18 ? QColor(Qt::white) : QColor(Qt::black);
    QColor mixed = color;
    // The test comes before the mixing, so a colour that is readable already is returned
    // unchanged. Step 20 ends at the target itself, which is returned without another test.
    for (int step = 1; step <= 20; ++step) {
        if (contrast(mixed, background) >= kReadable && contrast(mixed, otherBackground) >= kReadable)
            break;
        const double t = step / 20.0;
        // Mixed from the original colour each time, so that t is the whole shift: at step 5 a red
        // of 0.2 going to white becomes 0.4.
        mixed = QColor::fromRgbF(color.redF() + (target.redF() - color.redF()) * t,
                                 color.greenF() + (target.greenF() - color.greenF()) * t,
                                 color.blueF() + (target.blueF() - color.blueF()) * t);
    }
    return mixed;
}

void Core::keepLinksReadable(QWidget *widget)
{
    const auto apply = [widget] {
        // From the theme's palette: the widget's own holds the colours set here before.
        const QPalette theme = DGuiApplicationHelper::instance()->applicationPalette();
        QPalette links;
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            for (const QPalette::ColorRole role : {QPalette::Link, QPalette::LinkVisited}) {
                links.setColor(group, role,
                               readableOn(theme.color(group, role), theme.color(group, QPalette::Base),
                                          theme.color(group, QPalette::Window)));
            }
        }
        // Only these roles are set, so that the others keep following the theme.
        widget->setPalette(links);
    };
    apply();
    // With the widget as context, the connection ends with it and the captured pointer is not used
    // afterwards.
    QObject::connect(DGuiApplicationHelper::instance(), &DGuiApplicationHelper::themeTypeChanged, widget,
                     apply);
}

QColor Core::pixmapMainColor(QPixmap pixmap, float factor)
{
    const int width = pixmap.width();
    const int height = pixmap.height();
    const QImage image = pixmap.toImage();
    qint64 red = 0, green = 0, blue = 0, alpha = 0;
    qint64 samples = 0;
    // Every fifth pixel each way is enough for an average: 64 × 64 pixels give 13 × 13 = 169
    // samples. A null pixmap has no width and gives none.
    for (int x = 0; x < width; x += 5) {
        for (int y = 0; y < height; y += 5) {
            if (!image.valid(x, y))
                continue;
            const QRgb pixel = image.pixel(x, y);
            red += qRed(pixel);
            green += qGreen(pixel);
            blue += qBlue(pixel);
            alpha += 255;
            ++samples;
        }
    }
    // Nothing to average: a neutral grey still gives a visible shadow.
    if (samples == 0)
        return QColor(128, 128, 128, 255);
    const auto component = [&](qint64 sum) {
        const float value = static_cast<float>(sum) * factor / static_cast<float>(samples);
        // A factor above 1 can overshoot: an average of 200 times 1.5 is 300, held at 255.
        return qBound(0, static_cast<int>(value), 255);
    };
    return QColor(component(red), component(green), component(blue), static_cast<int>(alpha / samples));
}

QImage Core::renderSvg(const QString &path, int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    // A new QImage's pixels are uninitialised, and the drawing need not cover them all.
    image.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(0, 0, width, height));
    return image;
}

QPixmap Core::loadSvg(const QString &path, int width, int height)
{
    return QPixmap::fromImage(renderSvg(path, width, height));
}
