// SPDX-License-Identifier: GPL-3.0-or-later
// The install page: locked until the window releases it, then its button ends the program; a
// failure shows its whole reason and leads back.
#include "installpage.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

// Drives one InstallPage at a time, without the wizard around it, by calling its show methods and
// then looking at its labels, buttons and focus. Labels are found by object name, and buttons come
// from the page's accessors. Signals are counted with QSignalSpy, and exit codes are collected by
// a handler that stands in for ending the program. That handler is static and outlives each page,
// so it is reset after each test. Qt Test runs the slots in the order they are declared here, and
// a slot ending in _data supplies the rows for its namesake.
class TestInstallPage : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void freshPage();
    void closeEndsTheProgram_data();
    void closeEndsTheProgram();
    void outcome_data();
    void outcome();
    void keys_data();
    void keys();
    void installingAgainResetsThePage();
    void progress_data();
    void progress();
    void cancelledIsNotAFailure();
    void openOnlyOnceInstalled();
    // Last: ending the event loop leaves the thread unable to start another one.
    void defaultCloseEndsTheEventLoop();
};

// Qt Test calls this after each test and each data row. The handlers capture a local list by
// reference, so one left in place would write to a list that is gone. The last test also needs the
// page's own way of closing.
void TestInstallPage::cleanup()
{
    InstallPage::setExitHandler(nullptr);
}

void TestInstallPage::freshPage()
{
    InstallPage page;
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("titleLabel"))->text(), QStringLiteral("正在安装"));
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("descriptionLabel"))->text(),
             QStringLiteral("本界面显示安装情况，安装成功后退出即可。"));
    QVERIFY(page.closeButton());
    QCOMPARE(page.closeButton()->text(), QStringLiteral("关闭"));
    QVERIFY(!page.closeButton()->isEnabled());
    QCOMPARE(page.closeButton()->size(), QSize(145, 40));
}

// The exit codes are a list, not a number: empty means the handler was not called, which a plain 0
// could not tell apart from a normal exit, and a second call would show up as {0, 0}.
void TestInstallPage::closeEndsTheProgram_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QList<int>>("exits");

    QTest::newRow("while installing") << false << QList<int>{};
    QTest::newRow("after installing") << true << QList<int>{0};
}

void TestInstallPage::closeEndsTheProgram()
{
    QFETCH(bool, enabled);
    QFETCH(QList<int>, exits);

    QList<int> codes;
    InstallPage::setExitHandler([&codes](int code) { codes << code; });
    InstallPage page;
    QSignalSpy next(&page, &InstallPage::next);
    // Set by hand, so the click is tested apart from the states that unlock the button. A disabled
    // button ignores the click, which is what the first row expects.
    page.closeButton()->setEnabled(enabled);
    QTest::mouseClick(page.closeButton(), Qt::LeftButton);
    QCOMPARE(codes, exits);
    QCOMPARE(next.count(), 0);
}

namespace {

QLabel *label(const InstallPage &page, const char *name)
{
    return page.findChild<QLabel *>(QString::fromLatin1(name));
}

// The 120 letters hold no space, so the file name offers line wrapping no ordinary place to break.
QString longReason()
{
    return QStringLiteral("无法将软件包复制到 /home/someone/.local/share/appimages/") +
           QString(120, QLatin1Char('x')) + QStringLiteral(".AppImage：磁盘空间不足");
}

} // namespace

void TestInstallPage::outcome_data()
{
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("reason");

    QTest::newRow("installed") << true << QString();
    QTest::newRow("failed, short reason") << false << QStringLiteral("无法写入快捷方式 /a.desktop。");
    QTest::newRow("failed, reason of several lines") << false << longReason();
}

void TestInstallPage::outcome()
{
    QFETCH(bool, success);
    QFETCH(QString, reason);

    // The size the page has in the window.
    InstallPage page;
    page.resize(600, 507);
    // isVisible() is true only when the parents are shown as well, and focusWidget() is null until
    // a window is active. Without these steps the checks below would say nothing about the page's
    // choices.
    page.show();
    QApplication::setActiveWindow(&page);
    QVERIFY(QTest::qWaitForWindowActive(&page));
    if (success)
        page.showSuccess();
    else
        page.showFailure(reason);

    QLabel *reasonLabel = label(page, "reasonLabel");
    QVERIFY(reasonLabel);
    QCOMPARE(label(page, "titleLabel")->text(),
             success ? QStringLiteral("安装完成") : QStringLiteral("安装失败"));
    QCOMPARE(label(page, "descriptionLabel")->text(),
             success ? QStringLiteral("您现在可以关闭窗口并从启动器打开安装的软件。")
                     : QStringLiteral("未做任何更改，原因如下。"));
    QVERIFY(page.closeButton()->isEnabled());
    QCOMPARE(page.closeButton()->text(), QStringLiteral("关闭"));
    QCOMPARE(page.backButton()->isVisible(), !success);
    QCOMPARE(page.backButton()->text(), QStringLiteral("返回"));
    QCOMPARE(reasonLabel->isVisible(), !success);
    QCOMPARE(page.openButton()->isVisible(), success);
    // Trying again comes first after a failure, closing after a success.
    QCOMPARE(QApplication::focusWidget(),
             success ? static_cast<QWidget *>(page.closeButton()) : page.backButton());
    if (success)
        return;

    // The whole reason, wrapped to the page and selectable, so that it can be read to the end and copied.
    QCOMPARE(reasonLabel->text(), reason);
    QVERIFY(reasonLabel->wordWrap());
    QVERIFY(reasonLabel->textInteractionFlags() & Qt::TextSelectableByMouse);
    QVERIFY(reasonLabel->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    // right() is the last column inside the label: at x = 0 and 600 wide it is 599, which passes,
    // while one pixel more gives 600 and fails.
    QVERIFY(reasonLabel->geometry().right() < page.width());
    // heightForWidth() is the height the wrapped text needs at the label's actual width; anything
    // lower would cut lines off.
    QVERIFY2(reasonLabel->height() >= reasonLabel->heightForWidth(reasonLabel->width()),
             qPrintable(QStringLiteral("%1 < %2")
                            .arg(reasonLabel->height())
                            .arg(reasonLabel->heightForWidth(reasonLabel->width()))));
    // Both positions are relative to the parent widget, so this comparison holds only while the
    // label and the button share one.
    QVERIFY(reasonLabel->geometry().bottom() < page.backButton()->y());
}

// Each row states both counts, so a key that triggers the right action and the other one too still
// fails. Keys travel as int and are cast back in keys().
void TestInstallPage::keys_data()
{
    QTest::addColumn<bool>("success");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("backs");
    QTest::addColumn<QList<int>>("exits");

    QTest::newRow("failure, Return goes back") << false << int(Qt::Key_Return) << 1 << QList<int>{};
    QTest::newRow("failure, Enter goes back") << false << int(Qt::Key_Enter) << 1 << QList<int>{};
    QTest::newRow("failure, Escape goes back") << false << int(Qt::Key_Escape) << 1 << QList<int>{};
    QTest::newRow("success, Return closes") << true << int(Qt::Key_Return) << 0 << QList<int>{0};
    QTest::newRow("success, Escape does nothing") << true << int(Qt::Key_Escape) << 0 << QList<int>{};
}

void TestInstallPage::keys()
{
    QFETCH(bool, success);
    QFETCH(int, key);
    QFETCH(int, backs);
    QFETCH(QList<int>, exits);

    QList<int> codes;
    InstallPage::setExitHandler([&codes](int code) { codes << code; });
    InstallPage page;
    QSignalSpy back(&page, &InstallPage::back);
    page.show();
    QApplication::setActiveWindow(&page);
    QVERIFY(QTest::qWaitForWindowActive(&page));
    if (success)
        page.showSuccess();
    else
        page.showFailure(QStringLiteral("原因"));
    // The key goes to whatever has the focus, not to a named button, so this also depends on the
    // page having moved the focus for the outcome.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QCOMPARE(back.count(), backs);
    QCOMPARE(codes, exits);
}

// Failing first gives showInstalling() something to undo: a reason, a visible back button and an
// unlocked close button.
void TestInstallPage::installingAgainResetsThePage()
{
    InstallPage page;
    page.show();
    page.showFailure(longReason());
    page.showInstalling();
    QCOMPARE(label(page, "titleLabel")->text(), QStringLiteral("正在安装"));
    QVERIFY(label(page, "reasonLabel")->text().isEmpty());
    QVERIFY(!label(page, "reasonLabel")->isVisible());
    QVERIFY(!page.backButton()->isVisible());
    QVERIFY(!page.closeButton()->isEnabled());
}

void TestInstallPage::progress_data()
{
    QTest::addColumn<qint64>("copied");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");

    // 64 bits wide, so that 4096 * mib, which is 4294967296, is not computed as an int and
    // overflowed.
    const qint64 mib = 1024 * 1024;
    QTest::newRow("nothing copied yet")
        << qint64(0) << 4096 * mib << 0 << QStringLiteral("已复制 0 字节 / 4.0 GiB，还剩 4.0 GiB");
    // Sizes past 2 GiB do not fit an int: the bar counts in thousandths.
    QTest::newRow("a large package, part way")
        << 736 * mib << 4096 * mib << 179 << QStringLiteral("已复制 736.0 MiB / 4.0 GiB，还剩 3.3 GiB");
    QTest::newRow("all of it") << 10 * mib << 10 * mib << 1000
                               << QStringLiteral("已复制 10.0 MiB / 10.0 MiB，还剩 0 字节");
    // With a total of 0 there is no share to compute; the bar has to stay at 0 rather than divide
    // by it.
    QTest::newRow("size not known yet")
        << qint64(0) << qint64(0) << 0 << QStringLiteral("已复制 0 字节 / 0 字节，还剩 0 字节");
    // 12 of 10 MiB would come to 1200 thousandths with -2 MiB left; the bar stops at 1000 and the
    // rest at 0.
    QTest::newRow("more than was announced")
        << 12 * mib << 10 * mib << 1000 << QStringLiteral("已复制 12.0 MiB / 10.0 MiB，还剩 0 字节");
}

void TestInstallPage::progress()
{
    QFETCH(qint64, copied);
    QFETCH(qint64, total);
    QFETCH(int, value);
    QFETCH(QString, text);

    // The expected texts spell their sizes as the Chinese locale does, whatever locale the test
    // runs under.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    InstallPage page;
    page.show();
    page.showInstalling();
    QVERIFY(page.progressBar()->isVisible());
    QCOMPARE(page.progressBar()->value(), 0);
    page.showProgress(copied, total);
    // A failed comparison returns from the function at once, so the default goes back before the
    // results are compared.
    QLocale::setDefault(QLocale::c());
    QCOMPARE(page.progressBar()->value(), value);
    QCOMPARE(page.progressBar()->maximum(), 1000);
    QVERIFY(!page.progressBar()->accessibleName().isEmpty());
    // Progress is written to the same label that holds the reason after a failure, so each state
    // has to replace or hide what the previous one left there.
    QCOMPARE(label(page, "reasonLabel")->text(), text);

    // Once the install has ended the bar has nothing to say.
    page.showSuccess();
    QVERIFY(!page.progressBar()->isVisible());
}

void TestInstallPage::cancelledIsNotAFailure()
{
    QList<int> codes;
    InstallPage::setExitHandler([&codes](int code) { codes << code; });
    InstallPage page;
    QSignalSpy back(&page, &InstallPage::back);
    page.show();
    QApplication::setActiveWindow(&page);
    QVERIFY(QTest::qWaitForWindowActive(&page));
    page.showInstalling();
    // Puts text in the label and a value in the bar, so that hiding them on cancelling is really
    // tested.
    page.showProgress(5, 10);
    page.showCancelled();

    QCOMPARE(label(page, "titleLabel")->text(), QStringLiteral("安装已取消"));
    QCOMPARE(label(page, "descriptionLabel")->text(), QStringLiteral("已取消，未做任何更改"));
    QVERIFY(!label(page, "reasonLabel")->isVisible());
    QVERIFY(!page.progressBar()->isVisible());
    QVERIFY(!page.cancelButton()->isVisible());
    QVERIFY(page.backButton()->isVisible());
    QVERIFY(page.closeButton()->isEnabled());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(page.closeButton()));
    // Sent to the back button directly, because the focus is on the close button. Going back must
    // emit the signal once and leave the exit handler uncalled.
    QTest::keyClick(page.backButton(), Qt::Key_Space);
    QCOMPARE(back.count(), 1);
    QCOMPARE(codes, QList<int>{});
}

// One page goes through all the states, so a button left over from the success would be noticed in
// the later ones.
void TestInstallPage::openOnlyOnceInstalled()
{
    InstallPage page;
    QSignalSpy open(&page, &InstallPage::openProgram);
    page.show();
    QVERIFY(!page.openButton()->isVisible());
    page.showSuccess();
    QVERIFY(page.openButton()->isVisible());
    QCOMPARE(page.openButton()->text(), QStringLiteral("打开"));
    QTest::mouseClick(page.openButton(), Qt::LeftButton);
    QCOMPARE(open.count(), 1);
    // Opening does not end the wizard; closing still does.
    QVERIFY(page.closeButton()->isEnabled());
    // Installing again, and an outcome other than success, have nothing to open.
    page.showInstalling();
    QVERIFY(!page.openButton()->isVisible());
    page.showCancelled();
    QVERIFY(!page.openButton()->isVisible());
}

void TestInstallPage::defaultCloseEndsTheEventLoop()
{
    InstallPage page;
    page.closeButton()->setEnabled(true);
    QEventLoop loop;
    // The zero timer fires only once the loop is running; a click before exec() would have no loop
    // to end.
    QTimer::singleShot(0, &page, [&page] { QTest::mouseClick(page.closeButton(), Qt::LeftButton); });
    // A loop that was not ended by the button would run into this and report 99 instead.
    QTimer::singleShot(10000, &loop, [&loop] { loop.exit(99); });
    QCOMPARE(loop.exec(), 0);
}

QTEST_MAIN(TestInstallPage)
#include "tst_installpage.moc"
