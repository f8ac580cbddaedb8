// The basic-information page: the name field gates "下一步", the category box supplies the key.
#include "appimage.h"
#include "setbaseinfopage.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

struct Ui
{
    explicit Ui(SetBaseInfoPage &page)
        : name(page.findChild<QLineEdit *>(QStringLiteral("nameEdit"))),
          category(page.findChild<QComboBox *>(QStringLiteral("categoryBox"))),
          next(page.findChild<QPushButton *>(QStringLiteral("nextButton")))
    {}
    QLineEdit *name;
    QComboBox *category;
    QPushButton *next;
};

} // namespace

class TestSetBaseInfoPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void freshPage();
    void categories_data();
    void categories();
    void nameGatesNext_data();
    void nameGatesNext();
    void emitsOnEveryClick();
};

void TestSetBaseInfoPage::initTestCase()
{
    qRegisterMetaType<BaseInfo>();
}

void TestSetBaseInfoPage::freshPage()
{
    SetBaseInfoPage page;
    Ui ui(page);
    QVERIFY(ui.name && ui.category && ui.next);
    QVERIFY(ui.name->text().isEmpty());
    QCOMPARE(ui.category->count(), 11);
    QCOMPARE(ui.category->currentIndex(), 10);
    QCOMPARE(ui.category->currentText(), QStringLiteral("其他应用"));
    QVERIFY(!ui.next->isEnabled());
    QCOMPARE(ui.next->size(), QSize(145, 40));
    QVERIFY(ui.category->minimumWidth() >= 180);
}

void TestSetBaseInfoPage::categories_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");

    QTest::newRow("0") << 0 << QStringLiteral("网络应用") << QStringLiteral("Network");
    QTest::newRow("1") << 1 << QStringLiteral("社交沟通") << QStringLiteral("Chat");
    QTest::newRow("2") << 2 << QStringLiteral("音乐欣赏") << QStringLiteral("Audio");
    QTest::newRow("3") << 3 << QStringLiteral("视频播放") << QStringLiteral("AudioVideo");
    QTest::newRow("4") << 4 << QStringLiteral("图形图像") << QStringLiteral("Graphics");
    QTest::newRow("5") << 5 << QStringLiteral("游戏娱乐") << QStringLiteral("Game");
    QTest::newRow("6") << 6 << QStringLiteral("办公学习") << QStringLiteral("Office");
    QTest::newRow("7") << 7 << QStringLiteral("阅读翻译") << QStringLiteral("Translation");
    QTest::newRow("8") << 8 << QStringLiteral("编程开发") << QStringLiteral("Development");
    QTest::newRow("9") << 9 << QStringLiteral("系统管理") << QStringLiteral("System");
    QTest::newRow("10") << 10 << QStringLiteral("其他应用") << QString();
    QTest::newRow("untouched box") << -1 << QStringLiteral("其他应用") << QString();
}

void TestSetBaseInfoPage::categories()
{
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(QString, key);

    SetBaseInfoPage page;
    Ui ui(page);
    QSignalSpy next(&page, &SetBaseInfoPage::next);
    ui.name->setText(QStringLiteral("Krita"));
    if (row >= 0) {
        QCOMPARE(ui.category->itemText(row), text);
        ui.category->setCurrentIndex(row);
    }
    QCOMPARE(ui.category->currentText(), text);
    QTest::mouseClick(ui.next, Qt::LeftButton);

    QCOMPARE(next.count(), 1);
    const BaseInfo info = next.first().first().value<BaseInfo>();
    QCOMPARE(info.name, QStringLiteral("Krita"));
    QCOMPARE(info.categories, key);
    QCOMPARE(info.categories.isEmpty(), key.isEmpty());
}

void TestSetBaseInfoPage::nameGatesNext_data()
{
    QTest::addColumn<QStringList>("typing");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("nothing") << QStringList{} << false;
    QTest::newRow("a name") << QStringList{QStringLiteral("GIMP")} << true;
    QTest::newRow("one blank") << QStringList{QStringLiteral(" ")} << true;
    QTest::newRow("blanks around") << QStringList{QStringLiteral("  My App  ")} << true;
    QTest::newRow("typed and deleted") << QStringList{QStringLiteral("GIMP"), QString()} << false;
    QTest::newRow("deleted and retyped")
        << QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")} << true;
}

void TestSetBaseInfoPage::nameGatesNext()
{
    QFETCH(QStringList, typing);
    QFETCH(bool, enabled);

    SetBaseInfoPage page;
    Ui ui(page);
    QSignalSpy next(&page, &SetBaseInfoPage::next);
    for (const QString &text : typing)
        ui.name->setText(text);
    QCOMPARE(ui.next->isEnabled(), enabled);

    QTest::mouseClick(ui.next, Qt::LeftButton);
    QCOMPARE(next.count(), enabled ? 1 : 0);
    if (enabled)
        QCOMPARE(next.first().first().value<BaseInfo>().name, typing.last());
}

void TestSetBaseInfoPage::emitsOnEveryClick()
{
    SetBaseInfoPage page;
    Ui ui(page);
    QSignalSpy next(&page, &SetBaseInfoPage::next);
    ui.name->setText(QStringLiteral("first"));
    ui.category->setCurrentIndex(4);
    QTest::mouseClick(ui.next, Qt::LeftButton);
    ui.name->setText(QStringLiteral("second"));
    ui.category->setCurrentIndex(8);
    QTest::mouseClick(ui.next, Qt::LeftButton);

    QCOMPARE(next.count(), 2);
    QCOMPARE(next.at(0).first().value<BaseInfo>().name, QStringLiteral("first"));
    QCOMPARE(next.at(0).first().value<BaseInfo>().categories, QStringLiteral("Graphics"));
    QCOMPARE(next.at(1).first().value<BaseInfo>().name, QStringLiteral("second"));
    QCOMPARE(next.at(1).first().value<BaseInfo>().categories, QStringLiteral("Development"));
}

QTEST_MAIN(TestSetBaseInfoPage)
#include "tst_setbaseinfopage.moc"
