// SPDX-License-Identifier: GPL-3.0-or-later
#include "appimage.h"

#include <QBuffer>
#include <QFutureWatcher>
#include <QImageReader>
#include <QSvgRenderer>
#include <QtConcurrent>

// Holds the picture of the package's icon beside the icon choice kept by PackageLoad. A load first
// drops the old picture, then renders the found icon file on the pool, and only after that lets
// the base class announce the load as done.
AppImage *AppImage::file = nullptr;

AppImage::AppImage(QObject *parent) : PackageLoad(parent)
{
    qRegisterMetaType<AppIcon>("AppIcon");
    qRegisterMetaType<BaseInfo>("BaseInfo");
}

AppIcon AppImage::icon() const
{
    return AppIcon{m_pixmap, iconSource(), iconIsFile() ? AppIcon::File : AppIcon::Theme};
}

void AppImage::setIcon(AppIcon icon)
{
    m_pixmap = icon.pixmap;
    setIconChoice(icon.source, icon.type == AppIcon::File);
}

QImage AppImage::iconImage(const QString &path)
{
    const Core::FileType kind = Core::getFileType(path);
    if (kind == Core::PngFile) {
        QImageReader reader(path);
        // The format is taken from the file's content, so a misleading suffix does not decide how
        // it is decoded.
        reader.setDecideFormatFromContent(true);
        return reader.read();
    }
    // A picture no renderer can read would show as nothing at all: it is no icon.
    if (kind == Core::SvgFile && QSvgRenderer(path).isValid())
        return Core::renderSvg(path, 128, 128);
    return QImage();
}

void AppImage::loadStarting()
{
    m_pixmap = QPixmap();
}

void AppImage::loadDone()
{
    const QString source = iconSource();
    if (source.isEmpty()) {
        PackageLoad::loadDone();
        return;
    }
    // Noted before the pool starts, so that the handler can tell a superseded load's picture from
    // the current one.
    const int generation = loadGeneration();
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        // A newer load has begun meanwhile: it announces itself.
        if (generation != loadGeneration())
            return;
        // The handler runs in this object's thread; the pool returns a QImage because a QPixmap
        // belongs to the GUI thread.
        m_pixmap = QPixmap::fromImage(watcher->result());
        PackageLoad::loadDone();
    });
    watcher->setFuture(QtConcurrent::run(&AppImage::iconImage, source));
}

QByteArray AppImage::iconPicture() const
{
    if (m_pixmap.isNull())
        return QByteArray();
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !m_pixmap.toImage().save(&buffer, "PNG"))
        return QByteArray();
    return png;
}
