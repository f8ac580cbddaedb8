// SPDX-License-Identifier: GPL-3.0-or-later
// The list of installed programs opened in a fresh process, as the title bar's menu opens it: it
// says "painted" on standard output once the list has painted its rows, which is what the user
// waits for, and then closes. Exit status 0 when it painted.
#include "core.h"
#include "installedprogramsdialog.h"

#include <QApplication>
#include <QEvent>
#include <QListView>
#include <QTimer>

#include <cstdio>

namespace {

// Quits after the first paint of the rows: what the user waits for is a list to read.
class FirstPaint : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool handled = QObject::eventFilter(watched, event);
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            // After the paint itself: the event is handled once this returns false.
            QTimer::singleShot(0, qApp, [] {
                fputs("painted\n", stdout);
                fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return handled;
    }
    bool painted() const { return m_painted; }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (!Core::init())
        return 1;
    FirstPaint paint;
    {
        InstalledProgramsDialog dialog;
        dialog.list()->viewport()->installEventFilter(&paint);
        dialog.show();
        QTimer::singleShot(60000, &app, &QCoreApplication::quit);
        app.exec();
    }
    Core::removeWorkArea();
    return paint.painted() ? 0 : 1;
}
