// SPDX-License-Identifier: GPL-3.0-or-later
// The update download that the benchmark times beside zsync: builds OUT from SEED and the control
// file at URL, as an update's download does, in a fresh process linked as the command line is.
//   orvexa_bench_zsync URL SEED OUT      exit status 0 when built
#include "zsyncdownload.h"

#include <QCoreApplication>
#include <QUrl>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: orvexa_bench_zsync URL SEED OUT\n");
        return 2;
    }
    ZsyncDownload download;
    int status = 1;
    QObject::connect(&download, &ZsyncDownload::finished, &app, [&status](bool ok, const QString &error) {
        if (!ok)
            std::fprintf(stderr, "%s\n", qPrintable(error));
        status = ok ? 0 : 1;
        QCoreApplication::quit();
    });
    download.start(QUrl(args.at(1)), args.at(2), args.at(3));
    app.exec();
    return status;
}
