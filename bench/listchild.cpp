// The list of installed programs opened in a fresh process, as the title bar's menu opens it: the
// process ends as soon as the list has painted its rows, without taking the window down (which the
// user does not wait for). Exit status 0 when it painted.
#include "core.h"
#include "installedprogramsdialog.h"

#include <QApplication>
#include <QEvent>
#include <QListView>
#include <QTimer>

#include <unistd.h>

namespace {

// Quits after the first paint of the rows: what the user waits for is a list to read.
class FirstPaint : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool handled = QObject::eventFilter(watched, event);
        if (event->type() == QEvent::Paint) {
            // After the paint itself: the event is handled once this returns false.
            QTimer::singleShot(0, [] {
                Core::removeWorkArea();
                ::_exit(0);
            });
        }
        return handled;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (!Core::init())
        return 1;
    auto *dialog = new InstalledProgramsDialog;
    FirstPaint paint;
    dialog->list()->viewport()->installEventFilter(&paint);
    dialog->show();
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    app.exec();
    Core::removeWorkArea();
    return 1;
}
