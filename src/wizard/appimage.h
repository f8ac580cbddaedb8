// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "packageload.h"

#include <QMetaType>
#include <QPixmap>
#include <QString>

struct AppIcon
{
    enum Type {
        Theme = 0,
        File = 1,
    };
    QPixmap pixmap;
    QString source;
    qint32 type = Theme;
};

struct BaseInfo
{
    QString name;
    QString categories;
    QString command; // the command to put on PATH; empty for none
};

Q_DECLARE_METATYPE(AppIcon)
Q_DECLARE_METATYPE(BaseInfo)

// The one package of the window's run: the package as loading found it, with the picture of its
// icon that the pages show.
class AppImage : public PackageLoad
{
    Q_OBJECT
public:
    explicit AppImage(QObject *parent = nullptr);

    AppIcon icon() const;
    void setIcon(AppIcon icon);

    // The picture of an icon file as the pages show it: a PNG as it is, an SVG at 128 × 128; null
    // for anything else and for a picture that cannot be read. Safe off the GUI thread.
    static QImage iconImage(const QString &path);

    static AppImage *file;

protected:
    void loadStarting() override;
    // The found icon's picture is made on the pool before the load is announced.
    void loadDone() override;
    QByteArray iconPicture() const override;

private:
    QPixmap m_pixmap;
};
