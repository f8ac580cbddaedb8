// SPDX-License-Identifier: GPL-3.0-or-later
// Fonts, colours and SVG rendering shared by the pages.
#include "core.h"
#include "testsupport.h"

#include <DGuiApplicationHelper>

#include <QImage>
#include <QPainter>
#include <QtTest>

// Checks the Core helpers for fonts, the highlight colour, a picture's main colour and SVG
// pixmaps. Qt Test runs a function ending in _data before the test it is named after, and that
// test fetches the columns by name and type, so both must agree. Tests that need files write them
// into a Sandbox of their own, and no test relies on state left by another.
DGUI_USE_NAMESPACE
using namespace TestSupport;

class TestLook : public QObject
{
    Q_OBJECT

private slots:
    void fonts_data();
    void fonts();
    void highlightColor();
    void mainColor_data();
    void mainColor();
    void mainColorSamplesEveryFifthPixel();
    void loadSvgStretches();
    void loadSvgOfBrokenFile();
};

void TestLook::fonts_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("pointSize");
    QTest::newRow("title") << int(Core::TitleFont) << 24;
    QTest::newRow("text") << int(Core::TextFont) << 12;
    // The column is int so that a raw 7 can be passed; fonts() casts it to the enum, and the
    // result must have the default font's size.
    QTest::newRow("other value") << 7 << QFont().pointSize();
}

void TestLook::fonts()
{
    QFETCH(int, type);
    QFETCH(int, pointSize);
    const QFont font = Core::font(static_cast<Core::FontType>(type));
    QCOMPARE(font.pointSize(), pointSize);
    QCOMPARE(font.family(), QFont().family());
}

void TestLook::highlightColor()
{
    const QColor palette = DGuiApplicationHelper::instance()->applicationPalette().highlight().color();
    const QColor color = Core::highlightColor(100);
    QCOMPARE(color.alpha(), 100);
    QCOMPARE(color.rgb() & 0xffffff, palette.rgb() & 0xffffff);
}

void TestLook::mainColor_data()
{
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<float>("factor");
    QTest::addColumn<QColor>("expected");

    QTest::newRow("factor 1.8") << QColor(100, 50, 20) << QSize(10, 10) << 1.8f << QColor(180, 90, 36, 255);
    QTest::newRow("factor 1") << QColor(100, 50, 20) << QSize(10, 10) << 1.0f << QColor(100, 50, 20, 255);
    // Products are truncated, not rounded: 3 x 1.8 = 5.4 gives 5, and 7 x 1.8 = 12.6 gives 12
    // where rounding would give 13.
    QTest::newRow("fractions cut off") << QColor(10, 3, 7) << QSize(10, 10) << 1.8f << QColor(18, 5, 12, 255);
    QTest::newRow("transparent black") << QColor(0, 0, 0, 0) << QSize(10, 10) << 1.8f << QColor(0, 0, 0, 255);
    QTest::newRow("1 x 1") << QColor(10, 20, 30) << QSize(1, 1) << 1.0f << QColor(10, 20, 30, 255);
    // Each channel is limited on its own: 200 x 1.8 = 360 and 150 x 1.8 = 270 stop at 255, while
    // 100 x 1.8 = 180 stays.
    QTest::newRow("bright picture clamps at 255")
        << QColor(200, 150, 100) << QSize(10, 10) << 1.8f << QColor(255, 255, 180, 255);
    QTest::newRow("empty picture gives grey")
        << QColor() << QSize(0, 0) << 1.8f << QColor(128, 128, 128, 255);
}

void TestLook::mainColor()
{
    QFETCH(QColor, fill);
    QFETCH(QSize, size);
    QFETCH(float, factor);
    QFETCH(QColor, expected);

    QPixmap pixmap;
    // The 0 x 0 row skips this block, so the function gets a null pixmap.
    if (!size.isEmpty()) {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(fill);
        pixmap = QPixmap::fromImage(image);
    }
    QCOMPARE(Core::pixmapMainColor(pixmap, factor), expected);
}

void TestLook::mainColorSamplesEveryFifthPixel()
{
    // Only (0,0), (0,5), (5,0) and (5,5) are read in a 10 x 10 picture.
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(QColor(200, 200, 200));
    for (const QPoint p : {QPoint(0, 0), QPoint(0, 5), QPoint(5, 0), QPoint(5, 5)})
        image.setPixelColor(p, QColor(40, 80, 120));
    QCOMPARE(Core::pixmapMainColor(QPixmap::fromImage(image), 1.0f), QColor(40, 80, 120, 255));

    // One of the four samples turns black, so the mean drops to three quarters: 40, 80, 120 become
    // 30, 60, 90.
    image.setPixelColor(5, 5, QColor(0, 0, 0));
    QCOMPARE(Core::pixmapMainColor(QPixmap::fromImage(image), 1.0f), QColor(30, 60, 90, 255));
}

void TestLook::loadSvgStretches()
{
    Sandbox box;
    const QString path = box.root() + QStringLiteral("/square.svg");
    QVERIFY(writeFile(
        path, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\" viewBox=\"0 0 10 10\">"
              "<rect width=\"10\" height=\"5\" fill=\"#ff0000\"/></svg>"));
    // Ten units become 128 pixels across but 64 down, a scale of 12.8 by 6.4. The rectangle is 5
    // units high and ends at row 32, so row 10 is red and row 50 transparent.
    const QPixmap pixmap = Core::loadSvg(path, 128, 64);
    QCOMPARE(pixmap.size(), QSize(128, 64));
    const QImage image = pixmap.toImage();
    // The upper half of the square fills the upper half of the squeezed picture.
    QCOMPARE(image.pixelColor(64, 10), QColor(255, 0, 0));
    QCOMPARE(image.pixelColor(64, 50).alpha(), 0);
}

void TestLook::loadSvgOfBrokenFile()
{
    Sandbox box;
    const QString path = box.root() + QStringLiteral("/broken.svg");
    QVERIFY(writeFile(path, "not svg"));
    // Content that is not SVG and a file that does not exist must give the same result: a
    // transparent pixmap of the requested size, not a null one.
    for (const QString &file : {path, box.root() + QStringLiteral("/missing.svg")}) {
        const QImage image = Core::loadSvg(file, 128, 128).toImage();
        QCOMPARE(image.size(), QSize(128, 128));
        QCOMPARE(image.pixelColor(64, 64).alpha(), 0);
    }
}

QTEST_MAIN(TestLook)
#include "tst_look.moc"
