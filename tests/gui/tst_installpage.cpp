// The install page: locked until the window releases it, then its button ends the program; a
// failure shows its whole reason and leads back.
#include "installpage.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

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
    // Last: ending the event loop leaves the thread unable to start another one.
    void defaultCloseEndsTheEventLoop();
};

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
    QVERIFY(reasonLabel->geometry().right() < page.width());
    QVERIFY2(reasonLabel->height() >= reasonLabel->heightForWidth(reasonLabel->width()),
             qPrintable(QStringLiteral("%1 < %2")
                            .arg(reasonLabel->height())
                            .arg(reasonLabel->heightForWidth(reasonLabel->width()))));
    QVERIFY(reasonLabel->geometry().bottom() < page.backButton()->y());
}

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
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QCOMPARE(back.count(), backs);
    QCOMPARE(codes, exits);
}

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

void TestInstallPage::defaultCloseEndsTheEventLoop()
{
    InstallPage page;
    page.closeButton()->setEnabled(true);
    QEventLoop loop;
    QTimer::singleShot(0, &page, [&page] { QTest::mouseClick(page.closeButton(), Qt::LeftButton); });
    // A loop that was not ended by the button would run into this and report 99 instead.
    QTimer::singleShot(10000, &loop, [&loop] { loop.exit(99); });
    QCOMPARE(loop.exec(), 0);
}

QTEST_MAIN(TestInstallPage)
#include "tst_installpage.moc"
