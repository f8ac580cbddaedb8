// The install page: locked until the window releases it, then its button ends the program.
#include "installpage.h"

#include <QLabel>
#include <QtTest>

class TestInstallPage : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void freshPage();
    void closeEndsTheProgram_data();
    void closeEndsTheProgram();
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
