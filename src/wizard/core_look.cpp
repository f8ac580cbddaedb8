#include "core.h"

#include <DGuiApplicationHelper>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

DGUI_USE_NAMESPACE

QFont Core::font(FontType type)
{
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

QColor Core::pixmapMainColor(QPixmap pixmap, float factor)
{
    const int width = pixmap.width();
    const int height = pixmap.height();
    const QImage image = pixmap.toImage();
    qint64 red = 0, green = 0, blue = 0, alpha = 0;
    qint64 samples = 0;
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
        return qBound(0, static_cast<int>(value), 255);
    };
    return QColor(component(red), component(green), component(blue), static_cast<int>(alpha / samples));
}

QImage Core::renderSvg(const QString &path, int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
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
