#pragma once

#include "mimeinfo.h"

#include <QImage>
#include <QList>
#include <QString>

// What loading finds in an extracted or mounted package: the picture at its top and the complete
// file-type descriptions below usr/share.
struct PackageScan
{
    QString iconSource;
    QImage icon;
    QList<MimeInfo> mimeList;
};

// Looks through the tree below `root`; only files that really lie inside it are taken. Runs off
// the GUI thread: the picture is a QImage, made into a pixmap by the caller.
PackageScan scanPackage(const QString &root);
