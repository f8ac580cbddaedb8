// SPDX-License-Identifier: GPL-3.0-or-later
// The file-type page and its list: rows, their comparison and how they are painted in both themes.
#include "regfiletypepage.h"
#include "regfileview.h"
#include "testsupport.h"

#include <DGuiApplicationHelper>

#include <QAccessible>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QtTest>

DGUI_USE_NAMESPACE
DWIDGET_USE_NAMESPACE
using TestSupport::fileTypeRows;

namespace {

// Fills the canvas before painting. It differs from the colours the tests expect, so a pixel that
// still has it was not painted.
const QColor kSentinel(0x12, 0x34, 0x56);

// Each call creates a separate pixmap with its own cache key, even when colour and size are the
// same. The sameAs test depends on this to get equal pictures that are not shared.
QPixmap solid(const QColor &colour, int side = 10)
{
    QPixmap pixmap(side, side);
    pixmap.fill(colour);
    return pixmap;
}

// Reads the palette at the moment of the call, so it must be called after the theme has been set
// to give the colour the row was painted with.
QColor highlight()
{
    return DGuiApplicationHelper::instance()->applicationPalette().highlight().color();
}

QImage canvas(const QColor &fill = kSentinel)
{
    QImage image(400, 200, QImage::Format_ARGB32);
    image.fill(fill);
    return image;
}

// Needs an exact match, so the blended pixels at antialiased edges do not count. The area has to
// lie within the image.
bool hasPixel(const QImage &image, const QRect &area, const QColor &colour)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixelColor(x, y) == colour)
                return true;
        }
    }
    return false;
}

// Leftmost column in `area` where something was painted over `fill`; -1 if none.
int leftmostPainted(const QImage &image, const QRect &area, const QColor &fill)
{
    // Columns form the outer loop, so the first differing pixel found lies in the leftmost painted
    // column.
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (image.pixelColor(x, y) != fill)
                return x;
        }
    }
    return -1;
}

} // namespace

// Tests three levels: single RegFileItem objects painted straight onto an image, a RegFileView
// holding several rows, and the whole RegFileTypePage. The colour theme is the one state the tests
// share, because it belongs to the application and not to a widget; tests that depend on it set it
// before they paint, and cleanup() puts it back.
class TestRegFileTypePage : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void pageAndSampleRow();
    void installEmitsEveryTime();
    void addAndClear();
    void sameAs_data();
    void sameAs();
    void background_data();
    void background();
    void textColour_data();
    void textColour();
    void iconSquare_data();
    void iconSquare();
    void textStartsAfterTheIconColumn();
    void longNamesAreCutShortKeepingThePatterns_data();
    void longNamesAreCutShortKeepingThePatterns();
    void renderedViewAlternates_data();
    void renderedViewAlternates();
    void emptyListIsSaidOnScreen();
    void rowsAreTickedAndUnticked_data();
    void rowsAreTickedAndUnticked();
    void tickIsDrawn_data();
    void tickIsDrawn();
    void screenReaderHearsTheTicks();
};

// Qt Test calls this after each test function and after each data row. Without it, a dark row
// would leave its theme to whatever runs next.
void TestRegFileTypePage::cleanup()
{
    DGuiApplicationHelper::instance()->setPaletteType(DGuiApplicationHelper::LightType);
}

void TestRegFileTypePage::pageAndSampleRow()
{
    RegFileTypePage page;
    QVERIFY(page.view());
    auto *install = page.findChild<QPushButton *>(QStringLiteral("installButton"));
    QVERIFY(install);
    QCOMPARE(install->text(), QStringLiteral("安装"));
    QCOMPARE(install->size(), QSize(145, 40));
    QVERIFY(install->isEnabled());

    // A new page already holds one sample row. This is why other tests call clearItems() before
    // they add rows and count or index them.
    const QList<RegFileItem *> items = fileTypeRows(page.view());
    QCOMPARE(items.size(), 1);
    QVERIFY(items.first());
    QCOMPARE(items.first()->info().name, QStringLiteral("Gimp file"));
    QCOMPARE(items.first()->info().pattern, QStringLiteral("*.xcf"));
    QVERIFY(page.view()->minimumHeight() == 20);
}

// The button must neither disable itself after a click nor require rows in the list, so the list
// is emptied first and two clicks must give two signals.
void TestRegFileTypePage::installEmitsEveryTime()
{
    RegFileTypePage page;
    page.view()->clearItems();
    // The spy records only what is emitted after it is created, so it has to exist before the
    // first click.
    QSignalSpy next(&page, &RegFileTypePage::next);
    auto *install = page.findChild<QPushButton *>(QStringLiteral("installButton"));
    QTest::mouseClick(install, Qt::LeftButton);
    QTest::mouseClick(install, Qt::LeftButton);
    QCOMPARE(next.count(), 2);
    QVERIFY(install->isEnabled());
}

void TestRegFileTypePage::addAndClear()
{
    RegFileView view;
    view.clearItems();
    QVERIFY(fileTypeRows(&view).isEmpty());

    const QPixmap icon = solid(Qt::green);
    view.addItem(icon, QStringLiteral("PNG image"), QStringLiteral("*.png"));
    // A null icon and an empty pattern are valid input: the row is still added, and both values
    // come back empty.
    view.addItem(QPixmap(), QStringLiteral("Krita document"), QString());
    // Repeats the first row on purpose. Duplicates are not merged, so there must be three rows,
    // and the first and third must be separate objects.
    view.addItem(icon, QStringLiteral("PNG image"), QStringLiteral("*.png"));
    const QList<RegFileItem *> items = fileTypeRows(&view);
    QCOMPARE(items.size(), 3);
    QCOMPARE(items.at(0)->info().name, QStringLiteral("PNG image"));
    // Copies of a QPixmap share their data and cache key, so equal keys show that the row holds
    // the given picture and not a redrawn one.
    QCOMPARE(items.at(0)->info().icon.cacheKey(), icon.cacheKey());
    QCOMPARE(items.at(1)->info().name, QStringLiteral("Krita document"));
    QVERIFY(items.at(1)->info().icon.isNull());
    QVERIFY(items.at(1)->info().pattern.isEmpty());
    QVERIFY(items.at(0) != items.at(2));

    view.clearItems();
    QVERIFY(fileTypeRows(&view).isEmpty());
}

void TestRegFileTypePage::sameAs_data()
{
    QTest::addColumn<QString>("otherName");
    QTest::addColumn<bool>("sharedIcon");
    QTest::addColumn<QString>("otherPattern");
    QTest::addColumn<bool>("same");

    QTest::newRow("all equal") << "Text" << true << "*.txt" << true;
    QTest::newRow("other name") << "Texts" << true << "*.txt" << false;
    QTest::newRow("other pattern") << "Text" << true << "*.text" << false;
    // Both icons are solid green squares of 10 by 10 pixels and differ only in identity. Icons are
    // thus compared as shared pixmaps, not pixel by pixel.
    QTest::newRow("same picture rendered separately") << "Text" << false << "*.txt" << false;
}

void TestRegFileTypePage::sameAs()
{
    QFETCH(QString, otherName);
    QFETCH(bool, sharedIcon);
    QFETCH(QString, otherPattern);
    QFETCH(bool, same);

    const QPixmap icon = solid(Qt::green);
    RegFileItem item(icon, QStringLiteral("Text"), QStringLiteral("*.txt"));
    RegFileItem other(sharedIcon ? icon : solid(Qt::green), otherName, otherPattern);
    // Asked in both directions, as the result must not depend on which row is the one doing the
    // comparing.
    QCOMPARE(item.sameAs(&other), same);
    QCOMPARE(other.sameAs(&item), same);
}

// Even rows get a theme-dependent stripe and odd rows are left unpainted: 4 is even and gives
// #f8f8f8 in the light theme, while 7 is odd and keeps what was underneath. Selection overrides
// both cases, so it is tried on even and odd rows in each theme.
void TestRegFileTypePage::background_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("expected"); // a colour, "highlight", or empty for untouched

    const int light = DGuiApplicationHelper::LightType;
    const int dark = DGuiApplicationHelper::DarkType;
    QTest::newRow("light row 0") << light << 0 << false << "#f8f8f8";
    QTest::newRow("light row 1") << light << 1 << false << "";
    QTest::newRow("light row 4") << light << 4 << false << "#f8f8f8";
    QTest::newRow("light row 7") << light << 7 << false << "";
    QTest::newRow("dark row 0") << dark << 0 << false << "#323232";
    QTest::newRow("dark row 3") << dark << 3 << false << "";
    QTest::newRow("dark row 6") << dark << 6 << false << "#323232";
    QTest::newRow("light selected even") << light << 2 << true << "highlight";
    QTest::newRow("light selected odd") << light << 1 << true << "highlight";
    QTest::newRow("dark selected odd") << dark << 5 << true << "highlight";
    QTest::newRow("dark selected even") << dark << 0 << true << "highlight";
}

void TestRegFileTypePage::background()
{
    QFETCH(int, theme);
    QFETCH(int, index);
    QFETCH(bool, selected);
    QFETCH(QString, expected);

    // Has to come before the painting and before highlight() is read, since both depend on the
    // current palette.
    DGuiApplicationHelper::instance()->setPaletteType(DGuiApplicationHelper::ColorType(theme));
    RegFileItem item(solid(Qt::green), QStringLiteral("Text"), QStringLiteral("*.txt"));
    QImage image = canvas();
    // Covers x from 10 to 309 and y from 20 to 83, leaving untouched canvas on all sides to reveal
    // painting outside the row.
    const QRect row(10, 20, 300, 64);
    {
        // The painter lives in its own block, so that it has finished with the image before any
        // pixel is read.
        QPainter painter(&image);
        painter.setOpacity(0.3); // the row paints fully opaque whatever it is handed
        item.drawBackground(row, &painter, index, selected, false);
    }

    // Rows with an empty expectation keep this value, meaning that the background must still show
    // through.
    QColor colour = kSentinel;
    if (expected == QLatin1String("highlight"))
        colour = highlight();
    else if (!expected.isEmpty())
        colour = QColor(expected);
    // The points are (10, 20), (159, 51) and (308, 82). Two opposite ends and the middle show that
    // the fill spans the row and has square corners at the places sampled.
    for (const QPoint &point : {row.topLeft(), row.center(), row.bottomRight() - QPoint(1, 1)})
        QCOMPARE(image.pixelColor(point).name(), colour.name());
    // Nothing outside the row.
    QCOMPARE(image.pixelColor(5, 10), kSentinel);
    // This is the point (314, 88), just past the lower right corner.
    QCOMPARE(image.pixelColor(row.right() + 5, row.bottom() + 5), kSentinel);
}

// The "under" colour is the backdrop, chosen to contrast with the expected pen. White text on a
// white canvas would be found even if nothing had been drawn.
void TestRegFileTypePage::textColour_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QColor>("pen");
    QTest::addColumn<QColor>("under");

    const int light = DGuiApplicationHelper::LightType;
    const int dark = DGuiApplicationHelper::DarkType;
    QTest::newRow("light") << light << false << QColor("#000000") << QColor(Qt::white);
    QTest::newRow("dark") << dark << false << QColor("#C0C6D4") << QColor(Qt::black);
    QTest::newRow("light selected") << light << true << QColor("#FFFFFF") << QColor(Qt::black);
    QTest::newRow("dark selected") << dark << true << QColor("#FFFFFF") << QColor(Qt::black);
}

void TestRegFileTypePage::textColour()
{
    QFETCH(int, theme);
    QFETCH(bool, selected);
    QFETCH(QColor, pen);
    QFETCH(QColor, under);

    DGuiApplicationHelper::instance()->setPaletteType(DGuiApplicationHelper::ColorType(theme));
    // Has no icon, so a matching pixel cannot come from a picture. The wide letters give broad
    // strokes to search.
    RegFileItem item(QPixmap(), QStringLiteral("MMMM WWWW"), QStringLiteral("*.mmmm"));
    QImage image = canvas(under);
    // The search below covers x from 64 to 335, leaving out one row height at each end. On the
    // right that excludes the tick box, which is painted white on a selected row and would
    // otherwise pass for white text.
    const QRect cell(0, 0, 400, 64);
    {
        QPainter painter(&image);
        QFont font = painter.font();
        font.setPixelSize(28);
        font.setBold(true);
        painter.setFont(font);
        item.drawForeground(cell, &painter, 0, 0, selected, false);
    }
    // The strokes of a large bold text cover whole pixels in the pen colour.
    QVERIFY2(hasPixel(image, QRect(64, 0, 272, 64), pen), qPrintable(pen.name()));
}

// The expected squares follow from the row height h: an inset of h/10 and a side of 8h/10, both
// rounded down. A height of 64 gives 6.4 and 51.2, hence 6 and 51, so a cell at (10, 20) has its
// icon at (16, 26). A height of 37 gives 3.7 and 29.6, hence 3 and 29.
void TestRegFileTypePage::iconSquare_data()
{
    QTest::addColumn<QRect>("cell");
    QTest::addColumn<QRect>("square");

    QTest::newRow("row height 64") << QRect(10, 20, 300, 64) << QRect(16, 26, 51, 51);
    QTest::newRow("row height 50") << QRect(0, 0, 300, 50) << QRect(5, 5, 40, 40);
    QTest::newRow("fractions cut off") << QRect(3, 7, 300, 37) << QRect(6, 10, 29, 29);
}

void TestRegFileTypePage::iconSquare()
{
    QFETCH(QRect, cell);
    QFETCH(QRect, square);

    // The source picture is 7 pixels wide, smaller than any expected square, so the checks also
    // prove that the icon is scaled up to fill its place.
    RegFileItem item(solid(Qt::red, 7), QString(), QString());
    QImage image = canvas(Qt::white);
    {
        QPainter painter(&image);
        item.drawForeground(cell, &painter, 0, 0, false, false);
    }
    const QColor red(Qt::red);
    QCOMPARE(image.pixelColor(square.topLeft()), red);
    // bottomRight() is the last pixel inside a QRect, (66, 76) for the first row. Red at both
    // corners and no red one pixel further out fixes the square's position and size exactly.
    QCOMPARE(image.pixelColor(square.bottomRight()), red);
    QVERIFY(image.pixelColor(square.topLeft() - QPoint(1, 1)) != red);
    QVERIFY(image.pixelColor(square.bottomRight() + QPoint(1, 1)) != red);
    QVERIFY(image.pixelColor(square.left() - 1, square.center().y()) != red);
    QVERIFY(image.pixelColor(square.right() + 1, square.center().y()) != red);
}

// When space runs out, the name is shortened before the patterns. The last row has patterns wider
// than the whole width, so there the patterns cannot stay complete either.
void TestRegFileTypePage::longNamesAreCutShortKeepingThePatterns_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("shown"); // empty: cut short, see the checks
    QTest::newRow("fits") << "Text"
                          << "*.txt" << 400 << "Text(*.txt)";
    QTest::newRow("long name, patterns kept") << "application/x-demo-project document · new file type"
                                              << "*.demoproj" << 300 << "";
    QTest::newRow("patterns alone too long") << "Doc"
                                             << "*.a *.b *.c *.d *.e *.f *.g *.h *.i" << 60 << "";
}

void TestRegFileTypePage::longNamesAreCutShortKeepingThePatterns()
{
    QFETCH(QString, name);
    QFETCH(QString, pattern);
    QFETCH(int, width);
    QFETCH(QString, shown);
    const RegFileItem item(QPixmap(), name, pattern);
    // shownText() is given these metrics and the result is measured with the same ones, so the
    // checks do not depend on which font the machine has.
    const QFontMetrics metrics(QApplication::font());
    const QString text = item.shownText(metrics, width);
    QVERIFY2(metrics.horizontalAdvance(text) <= width, qPrintable(text));
    if (!shown.isEmpty()) {
        QCOMPARE(text, shown);
        return;
    }
    QVERIFY2(text.contains(QChar(0x2026)), qPrintable(text));
    const QString patterns = QLatin1Char('(') + pattern + QLatin1Char(')');
    // Complete patterns are demanded only when they take less than half the width, which is 150
    // pixels for the long name. In the 60 pixel row the limit is 30, which its patterns exceed, so
    // only the width and the ellipsis are checked there.
    if (metrics.horizontalAdvance(patterns) < width / 2)
        QVERIFY2(text.endsWith(patterns), qPrintable(text));
}

void TestRegFileTypePage::textStartsAfterTheIconColumn()
{
    // Without an icon nothing is drawn left of x + h; the text keeps its place.
    RegFileItem item(QPixmap(), QStringLiteral("Document"), QStringLiteral("*.doc"));
    QImage image = canvas(Qt::white);
    // With x at 10 and a height of 64, the text has to begin between x 74 and x 83.
    const QRect cell(10, 20, 380, 64);
    {
        QPainter painter(&image);
        item.drawForeground(cell, &painter, 0, 0, false, false);
    }
    // If nothing was painted the result is -1, which fails the first check. If only the tick box
    // at the far right was painted, the second check fails.
    const int left = leftmostPainted(image, cell, Qt::white);
    QVERIFY(left >= cell.x() + cell.height());
    QVERIFY(left < cell.x() + cell.height() + 10);
}

void TestRegFileTypePage::renderedViewAlternates_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<QColor>("even");

    QTest::newRow("light") << int(DGuiApplicationHelper::LightType) << QColor("#F8F8F8");
    QTest::newRow("dark") << int(DGuiApplicationHelper::DarkType) << QColor("#323232");
}

void TestRegFileTypePage::renderedViewAlternates()
{
    QFETCH(int, theme);
    QFETCH(QColor, even);

    // Set before the view is created and rendered, so that rows and view use the same palette.
    DGuiApplicationHelper::instance()->setPaletteType(DGuiApplicationHelper::ColorType(theme));
    RegFileView view;
    view.clearItems();
    for (int i = 0; i < 4; ++i)
        view.addItem(QPixmap(), QStringLiteral("Type %1").arg(i), QStringLiteral("*.t%1").arg(i));
    // Exactly four rows of 64 pixels, so the whole list is visible without scrolling.
    view.resize(400, 4 * 64);
    const QList<RegFileItem *> items = fileTypeRows(&view);
    // Selects an odd row, which would have no stripe of its own, so the highlight found there can
    // only come from the selection.
    view.addSelections({items.at(3)});

    QImage image(view.size(), QImage::Format_ARGB32);
    image.fill(kSentinel);
    view.render(&image);

    // Sample right of the text, away from the rounded frame; rows are 64 pixels high.
    const int x = 360;
    // The sampled heights are row centres, row * 64 + 32, which gives 32, 96, 160 and 224.
    QCOMPARE(image.pixelColor(x, 32), even);
    // The view's own background is not fixed by this test, so the odd row is only required to show
    // neither the stripe nor the highlight.
    QVERIFY(image.pixelColor(x, 96) != even);
    QVERIFY(image.pixelColor(x, 96) != highlight());
    QCOMPARE(image.pixelColor(x, 160), even);
    QCOMPARE(image.pixelColor(x, 224), highlight());
}

void TestRegFileTypePage::emptyListIsSaidOnScreen()
{
    RegFileTypePage page;
    page.resize(600, 500);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *note = page.findChild<QLabel *>(QStringLiteral("noFileTypesLabel"));
    QVERIFY(note);
    page.view()->clearItems();
    // This call is what swaps the list for the note and back, so it has to follow each change to
    // the rows.
    page.listFilled();
    // Said where the list would be, not only to a screen reader.
    QVERIFY(note->isVisible());
    QVERIFY(!page.view()->isVisible());
    QCOMPARE(note->text(), QStringLiteral("该软件包没有可注册的文件类型。"));
    // Makes sure that the layout gives the note at least one full line and does not squeeze it
    // flat.
    QVERIFY(note->height() >= note->fontMetrics().height());

    page.view()->addItem(QPixmap(), QStringLiteral("Text"), QStringLiteral("*.txt"),
                         QStringLiteral("text/plain"));
    page.listFilled();
    QVERIFY(!note->isVisible());
    QVERIFY(page.view()->isVisible());
}

// Rows start out ticked, so a first click or Space unticks. The "checked" column lists the types
// still ticked at the end, in row order.
void TestRegFileTypePage::rowsAreTickedAndUnticked_data()
{
    QTest::addColumn<QString>("how"); // "click <row>", "space", "space after down"
    QTest::addColumn<QStringList>("checked");

    QTest::newRow("a click unticks its row") << "click 1" << QStringList{"text/a", "text/c"};
    QTest::newRow("a second click ticks it again")
        << "click 1 click 1" << QStringList{"text/a", "text/b", "text/c"};
    QTest::newRow("a click below the rows changes nothing")
        << "click 5" << QStringList{"text/a", "text/b", "text/c"};
    // With no current row, Space acts on row 0, so text/a is the one that disappears.
    QTest::newRow("Space takes the first row when none is chosen")
        << "space" << QStringList{"text/b", "text/c"};
    // The first Space unticks text/a and makes row 0 current, Down moves to row 1, and the second
    // Space unticks text/b, leaving text/c.
    QTest::newRow("Space acts on the row the arrows reached") << "space down space" << QStringList{"text/c"};
    // The click unticks row 2 and also makes it the current row, so Space acts on that row and
    // ticks it again.
    QTest::newRow("Space on a clicked row ticks it again")
        << "click 2 space" << QStringList{"text/a", "text/b", "text/c"};
}

void TestRegFileTypePage::rowsAreTickedAndUnticked()
{
    QFETCH(QString, how);
    QFETCH(QStringList, checked);

    RegFileView view;
    view.clearItems();
    for (const char *type : {"text/a", "text/b", "text/c"})
        view.addItem(QPixmap(), QString::fromLatin1(type), QStringLiteral("*.x"), QString::fromLatin1(type));
    // Twice the height that three rows need, so "click 5" lands at y = 352, inside the view but
    // below the last row.
    view.resize(400, 6 * 64);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The key events depend on the view handling Space and Down itself, so it is given the focus
    // as it would have in use.
    view.setFocus();
    QSignalSpy changed(&view, &RegFileView::choiceChanged);
    int changes = 0;
    const QStringList steps = how.split(QLatin1Char(' '));
    for (int i = 0; i < steps.size(); ++i) {
        if (steps.at(i) == QLatin1String("click")) {
            // Steps over the row number as it reads it, so that the loop does not take the number
            // for a command of its own.
            const int row = steps.at(++i).toInt();
            // x = 200 is mid-row, well left of the tick box, so a click anywhere along the row has
            // to toggle it and not just one on the box.
            QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(200, row * 64 + 32));
            // Counts the signals to expect: one for a click on an existing row, none for a click
            // below them. Down moves the current row without changing a tick and adds nothing
            // either.
            changes += row < 3 ? 1 : 0;
        } else if (steps.at(i) == QLatin1String("space")) {
            QTest::keyClick(&view, Qt::Key_Space);
            ++changes;
        } else {
            QTest::keyClick(&view, Qt::Key_Down);
        }
    }
    QCOMPARE(view.checkedTypes(), checked);
    // Catches a signal sent twice for one toggle as well as one sent when nothing changed, which
    // the final ticks alone would not show.
    QCOMPARE(changed.count(), changes);
}

// The box is filled with the highlight on an ordinary row. On a selected row the background
// already has that colour, so the fill turns white to stay visible.
void TestRegFileTypePage::tickIsDrawn_data()
{
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("inside"); // the colour at the box's middle: "highlight", "white" or "none"

    QTest::newRow("ticked: filled with the highlight") << true << false << "highlight";
    QTest::newRow("ticked on a selected row: white") << true << true << "white";
    QTest::newRow("unticked: empty") << false << false << "none";
}

void TestRegFileTypePage::tickIsDrawn()
{
    QFETCH(bool, checked);
    QFETCH(bool, selected);
    QFETCH(QString, inside);

    RegFileItem item(QPixmap(), QStringLiteral("Text"), QStringLiteral("*.txt"));
    item.setChecked(checked);
    QImage image = canvas(kSentinel);
    const QRect cell(0, 0, 400, 64);
    {
        QPainter painter(&image);
        item.drawForeground(cell, &painter, 0, 0, selected, false);
    }
    // Takes the geometry from the item's own function and does not repeat the numbers. For this
    // 400 by 64 cell, the check below requires the box to start at x = 336 or later.
    const QRect box = RegFileItem::checkBoxRect(cell);
    QVERIFY(cell.contains(box));
    // Right of the text's room, which ends h pixels before the row's end.
    QVERIFY(box.left() >= cell.right() + 1 - cell.height());
    // A point of the box clear of the tick's strokes.
    const QPoint clear(box.left() + box.width() / 4, box.top() + box.height() / 4);
    // Unticked rows must still show the sentinel here, which proves that the box is left hollow
    // and not filled with a background colour.
    const QColor colour = image.pixelColor(clear);
    if (inside == QLatin1String("highlight"))
        QCOMPARE(colour.name(), highlight().name());
    else if (inside == QLatin1String("white"))
        QCOMPARE(colour, QColor(Qt::white));
    else
        QCOMPARE(colour, kSentinel);
    // The box's edge is drawn in every state.
    QVERIFY(image.pixelColor(box.left() + 1, box.center().y()) != kSentinel);
}

// Walks the accessibility tree as a screen reader would: a list whose children are check boxes,
// one per row. It then toggles a row through that interface and checks that the view's own state
// has changed with it.
void TestRegFileTypePage::screenReaderHearsTheTicks()
{
    RegFileTypePage page;
    RegFileView *view = page.view();
    view->clearItems();
    view->addItem(QPixmap(), QStringLiteral("Echo session"), QStringLiteral("*.echo"),
                  QStringLiteral("application/x-echo-session"));
    view->addItem(QPixmap(), QStringLiteral("Echo preset"), QStringLiteral("*.epreset"),
                  QStringLiteral("application/x-echo-preset"));
    page.listFilled();
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(view);
    QVERIFY(list);
    QCOMPARE(list->role(), QAccessible::List);
    // The children are the rows and nothing else; scroll bars or other inner widgets must not be
    // counted among them.
    QCOMPARE(list->childCount(), 2);
    QAccessibleInterface *row = list->child(1);
    QVERIFY(row);
    QCOMPARE(row->role(), QAccessible::CheckBox);
    // The spoken name has a space before the bracket, unlike the painted text, which has the form
    // "Text(*.txt)".
    QCOMPARE(row->text(QAccessible::Name), QStringLiteral("Echo preset (*.epreset)"));
    // child() and indexOfChild() have to agree, so that a reader can find its place in the list
    // again from a row.
    QCOMPARE(list->indexOfChild(row), 1);
    QCOMPARE(row->parent()->object(), view);
    QVERIFY(row->state().checkable);
    QVERIFY(row->state().checked);
    // The list's description names the row after 已勾选, "ticked". After the toggle the same row must
    // follow 未勾选, "not ticked".
    QVERIFY(list->text(QAccessible::Description).contains(QStringLiteral("已勾选：Echo preset (*.epreset)")));

    // Its action is what Space does.
    QAccessibleActionInterface *actions = row->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    actions->doAction(QAccessibleActionInterface::toggleAction());
    // Asks the same interface object as before, so a row has to report its current state and not a
    // copy made when it was created.
    QVERIFY(!row->state().checked);
    QCOMPARE(view->checkedTypes(), QStringList{QStringLiteral("application/x-echo-session")});
    QVERIFY(list->text(QAccessible::Description).contains(QStringLiteral("未勾选：Echo preset (*.epreset)")));
    // The other row keeps its tick, so the action reached only the row it was called on.
    QVERIFY(list->child(0)->state().checked);
}

// Provides a main() with a QApplication, which the widgets, pixmaps and palette used above need
// before they can be created.
QTEST_MAIN(TestRegFileTypePage)
#include "tst_regfiletypepage.moc"
