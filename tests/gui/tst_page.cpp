// The page frame shared by the wizard pages, and how a drag's path is read.
#include "page.h"

#include <QLabel>
#include <QLayout>
#include <QMimeData>
#include <QUrl>
#include <QtTest>

namespace {

// Exposes the protected drag helper.
class ProbePage : public Page
{
public:
    using Page::dragPath;
};

QLabel *titleLabel(const Page &page)
{
    return page.findChild<QLabel *>(QStringLiteral("titleLabel"));
}

QLabel *descriptionLabel(const Page &page)
{
    return page.findChild<QLabel *>(QStringLiteral("descriptionLabel"));
}

} // namespace

class TestPage : public QObject
{
    Q_OBJECT

private slots:
    void freshFrame();
    void setTitleReplacesBoth_data();
    void setTitleReplacesBoth();
    void longDescriptionStaysOnOneLine();
    void pageWidgetGoesBelowTheTexts();
    void dragPath_data();
    void dragPath();
};

void TestPage::freshFrame()
{
    Page page;
    QLabel *title = titleLabel(page);
    QLabel *description = descriptionLabel(page);
    QVERIFY(title);
    QVERIFY(description);
    QVERIFY(title->text().isEmpty());
    QVERIFY(description->text().isEmpty());
    QCOMPARE(title->font().pointSize(), 24);
    QCOMPARE(description->font().pointSize(), 12);
    QCOMPARE(title->height(), 46);
    QCOMPARE(description->height(), 28);
    QVERIFY(!title->wordWrap());
    QVERIFY(!description->wordWrap());
    // Title, spacing, description, spacing: no content widget yet.
    QCOMPARE(page.layout()->count(), 4);
    QCOMPARE(page.layout()->contentsMargins(), QMargins(20, 8, 24, 24));
}

void TestPage::setTitleReplacesBoth_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("description");

    QTest::newRow("both") << QStringLiteral("请您打开软件包")
                          << QStringLiteral("拖动软件包到此或者使用文件选择对话框打开。");
    QTest::newRow("empty description") << QStringLiteral("安装完成") << QString();
    QTest::newRow("both empty") << QString() << QString();
}

void TestPage::setTitleReplacesBoth()
{
    QFETCH(QString, title);
    QFETCH(QString, description);

    Page page;
    page.setTitle(QStringLiteral("old title"), QStringLiteral("old description"));
    page.setTitle(title, description);
    QCOMPARE(titleLabel(page)->text(), title);
    QCOMPARE(descriptionLabel(page)->text(), description);
}

void TestPage::longDescriptionStaysOnOneLine()
{
    Page page;
    page.resize(300, 400);
    page.setTitle(QStringLiteral("t"), QString(200, QLatin1Char('x')));
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(descriptionLabel(page)->height(), 28);
    QVERIFY(!descriptionLabel(page)->wordWrap());
}

void TestPage::pageWidgetGoesBelowTheTexts()
{
    Page page;
    auto *content = new QWidget;
    page.setPageWidget(content);
    QCOMPARE(content->parentWidget(), &page);
    QCOMPARE(page.layout()->indexOf(content), page.layout()->count() - 1);

    page.resize(400, 400);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // 20 pixels of fixed spacing separate the description from the content.
    QVERIFY(content->y() >= descriptionLabel(page)->geometry().bottom() + 20);
}

void TestPage::dragPath_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QString>("expected");

    const QList<QUrl> none;
    QTest::newRow("file URL as text")
        << QStringLiteral("file:///tmp/icon.png") << none << QStringLiteral("/tmp/icon.png");
    QTest::newRow("percent-encoded text is decoded") << QStringLiteral("file:///tmp/my%20icons/%E5%9B%BE.png")
                                                     << none << QStringLiteral("/tmp/my icons/图.png");
    QTest::newRow("bare path as text")
        << QStringLiteral("/tmp/a b.AppImage") << none << QStringLiteral("/tmp/a b.AppImage");
    QTest::newRow("only a URL list") << QString()
                                     << QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/x y.png"))}
                                     << QStringLiteral("/tmp/x y.png");
    QTest::newRow("first URL of several") << QString()
                                          << QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/first")),
                                                         QUrl::fromLocalFile(QStringLiteral("/tmp/second"))}
                                          << QStringLiteral("/tmp/first");
    QTest::newRow("non-file URL gives its path")
        << QString() << QList<QUrl>{QUrl(QStringLiteral("smb://host/share/a%20b"))}
        << QStringLiteral("/share/a b");
    QTest::newRow("text wins over URLs")
        << QStringLiteral("file:///tmp/text") << QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/url"))}
        << QStringLiteral("/tmp/text");
}

void TestPage::dragPath()
{
    QFETCH(QString, text);
    QFETCH(QList<QUrl>, urls);
    QFETCH(QString, expected);

    QMimeData data;
    if (!urls.isEmpty())
        data.setUrls(urls);
    if (!text.isNull())
        data.setText(text);
    QCOMPARE(ProbePage::dragPath(&data), expected);
}

QTEST_MAIN(TestPage)
#include "tst_page.moc"
