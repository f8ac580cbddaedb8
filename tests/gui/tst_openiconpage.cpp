// SPDX-License-Identifier: GPL-3.0-or-later
// The icon page: file and theme sources, previews, drag and drop, and the emitted record.
#include "appimage.h"
#include "core.h"
#include "openiconpage.h"
#include "testsupport.h"

#include <QGraphicsDropShadowEffect>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QtTest>

using namespace TestSupport;

namespace {

// initTestCase() paints the generic icon "application-x-executable" in this grey, so a preview
// pixel of this colour means the page is showing that icon.
const QColor kFallbackColour(90, 90, 90);
// Differs from the grey above and from the pure red and blue of the other pictures, so one pixel
// is enough to tell which icon is on show.
const QColor kKnownColour(0, 160, 0);

// Left half red, right half blue, so that stretching and cropping can be told apart.
bool writeSplitPng(const QString &path, const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < size.height(); ++y) {
        // Integer division: at 300 wide, columns 0 to 149 turn red and 150 to 299 stay blue. With
        // an odd width the middle column is blue.
        for (int x = 0; x < size.width() / 2; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    }
    // The format is passed explicitly, so the suffix of the path plays no part. Saving does not
    // create folders; the target folder has to exist or this returns false.
    return image.save(path, "PNG");
}

// Compared as a whole string with the label's style sheet, so a change of spacing or number format
// in the page's own style text has to be repeated here.
QString restingStyle()
{
    return QStringLiteral("QLabel{border:2px dashed rgba(130,130,130,.4);}");
}

// name() yields #rrggbb without alpha, so the 255 passed in leaves no trace in the text.
QString highlightedStyle()
{
    return QStringLiteral("QLabel{border:2px dashed ") + Core::highlightColor(255).name() +
           QStringLiteral(";}");
}

// A label without a pixmap gives a null image, for which pixelColor() warns and returns an invalid
// colour. That equals none of the expected colours, so the comparison fails instead of crashing.
QColor colourAt(const QLabel *label, int x, int y)
{
    return label->pixmap(Qt::ReturnByValue).toImage().pixelColor(x, y);
}

// Finds the page's widgets by object name and type. findChild() gives null when either does not
// match, so renaming a widget in the page breaks the lookup here. The page owns the widgets; a Ui
// has to be declared after its page and must not outlive it.
struct Ui
{
    explicit Ui(OpenIconPage &page)
        : fileSource(page.findChild<QRadioButton *>(QStringLiteral("fileSourceButton"))),
          themeSource(page.findChild<QRadioButton *>(QStringLiteral("themeSourceButton"))),
          stack(page.findChild<QStackedWidget *>(QStringLiteral("sourceStack"))),
          drop(page.findChild<QLabel *>(QStringLiteral("dropLabel"))),
          path(page.findChild<QLabel *>(QStringLiteral("pathLabel"))),
          preview(page.findChild<QLabel *>(QStringLiteral("themePreview"))),
          name(page.findChild<QLineEdit *>(QStringLiteral("themeNameEdit"))),
          open(page.findChild<QPushButton *>(QStringLiteral("openButton"))),
          next(page.findChild<QPushButton *>(QStringLiteral("nextButton")))
    {}
    // freshPage() is where this gets checked. The other tests use the pointers directly, so a
    // missing widget shows up there as a null dereference and in freshPage() as a plain failure.
    bool complete() const
    {
        return fileSource && themeSource && stack && drop && path && preview && name && open && next;
    }
    // Samples the centre of the 128 x 128 preview. It needs a preview pixmap to be set; without
    // one the answer is false.
    bool previewIsFallback() const { return colourAt(preview, 64, 64) == kFallbackColour; }

    QRadioButton *fileSource;
    QRadioButton *themeSource;
    QStackedWidget *stack;
    QLabel *drop;
    QLabel *path;
    QLabel *preview;
    QLineEdit *name;
    QPushButton *open;
    QPushButton *next;
};

// Clicks the button and returns the record carried by the signal. A QVERIFY cannot be used in a
// function that returns a value, so a missing or repeated signal gives a marker record instead:
// type -1 and source "<no signal>" make the caller's next comparison fail with a readable value.
AppIcon emitted(OpenIconPage &page, QPushButton *next)
{
    // The spy records from its construction on, so it has to exist before the click.
    QSignalSpy spy(&page, &OpenIconPage::next);
    QTest::mouseClick(next, Qt::LeftButton);
    if (spy.count() != 1)
        return AppIcon{QPixmap(), QStringLiteral("<no signal>"), -1};
    // value<AppIcon>() relies on the spy having stored the argument, which is why initTestCase()
    // registers the type.
    return spy.first().first().value<AppIcon>();
}

} // namespace

// QtTest runs initTestCase() once, then each test slot, once for every row its _data slot adds,
// with cleanup() after each run. The sandbox, its icon themes and the sample files are written
// once and then only read. Each test builds its own OpenIconPage, drives it through its widgets or
// events and finally looks at widget state and often at the emitted record, so no page state
// passes from one row to the next.
class TestOpenIconPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void freshPage();
    void sourceSwitching_data();
    void sourceSwitching();
    void themeName_data();
    void themeName();
    void openIconFile_data();
    void openIconFile();
    void openButton_data();
    void openButton();
    void dragEnter_data();
    void dragEnter();
    void dragLeaveRestores_data();
    void dragLeaveRestores();
    void dropOpensTheFile();
    void themeIconNames_data();
    void themeIconNames();
    void themeGrid_data();
    void themeGrid();
    void fallbackChoice_data();
    void fallbackChoice();

private:
    // A key that is not in the map gives an empty path and no error, so a mistyped key surfaces
    // later as an odd comparison.
    QString file(const QString &key) const { return m_files.value(key); }

    // Created in initTestCase() and deleted in cleanupTestCase(); every sample path lies below its
    // root.
    Sandbox *m_sandbox = nullptr;
    QMap<QString, QString> m_files;
};

// If a check fails here, QtTest runs none of the tests, so they can take the files for granted.
void TestOpenIconPage::initTestCase()
{
    qRegisterMetaType<AppIcon>();
    m_sandbox = new Sandbox;
    QVERIFY(m_sandbox->isValid());
    QVERIFY(writeIconTheme(m_sandbox->root() + QStringLiteral("/icons"),
                           {{QStringLiteral("application-x-executable"), kFallbackColour},
                            {QStringLiteral("orvexa-known"), kKnownColour}}));

    // Beside the two pictures: one more, one in Deepin's apps/<size> layout, and what is no
    // application icon.
    const QString theme = m_sandbox->root() + QStringLiteral("/icons/orvexa-test/");
    // The index names one folder per layout, size first (128/apps) and context first (apps/48).
    // The mimetypes folder written below is not listed.
    QVERIFY(writeFile(theme + QStringLiteral("index.theme"),
                      "[Icon Theme]\nName=orvexa-test\nDirectories=128/apps,apps/48\n\n"
                      "[128/apps]\nSize=128\n\n[apps/48]\nSize=48\n"));
    QVERIFY(writePng(theme + QStringLiteral("128/apps/orvexa-beta.png"), Qt::blue, QSize(128, 128)));
    QVERIFY(writePng(theme + QStringLiteral("apps/48/orvexa-deep.png"), Qt::red, QSize(48, 48)));
    // This file and the next two must stay out of the name list: one is no picture, one is a dot
    // file, and one belongs to another context.
    QVERIFY(writeFile(theme + QStringLiteral("128/apps/notes.txt"), "not a picture\n"));
    QVERIFY(writePng(theme + QStringLiteral("128/apps/.hidden.png"), Qt::red));
    QVERIFY(writePng(theme + QStringLiteral("128/mimetypes/text-orvexa.png"), Qt::red));
    // A second search path holding the same theme. "orvexa-known" exists in both places and must
    // be listed once; "orvexa-more" exists only here.
    QVERIFY(writePng(m_sandbox->root() + QStringLiteral("/more-icons/orvexa-test/64/apps/orvexa-known.png"),
                     kKnownColour));
    QVERIFY(writePng(m_sandbox->root() + QStringLiteral("/more-icons/orvexa-test/64/apps/orvexa-more.png"),
                     kKnownColour));

    const QString dir = m_sandbox->root() + QStringLiteral("/files/");
    // The space in "wide icon.png" has to survive the trip through URL text in the drag tests.
    // "notes.png" holds plain text, so going by its suffix would give the wrong answer.
    // "missing.png" is never written.
    m_files = {{QStringLiteral("png"), dir + QStringLiteral("wide icon.png")},
               {QStringLiteral("green"), dir + QStringLiteral("green.png")},
               {QStringLiteral("svg"), dir + QStringLiteral("icon.svg")},
               {QStringLiteral("text"), dir + QStringLiteral("notes.png")},
               {QStringLiteral("broken"), dir + QStringLiteral("broken.png")},
               {QStringLiteral("missing"), dir + QStringLiteral("missing.png")}};
    // Has to come before the writes below, since QImage::save() cannot create the folder.
    QDir().mkpath(dir);
    QVERIFY(writeSplitPng(file(QStringLiteral("png")), QSize(300, 40)));
    QVERIFY(writePng(file(QStringLiteral("green")), kKnownColour));
    QVERIFY(writeFile(file(QStringLiteral("svg")),
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"20\">"
                      "<rect width=\"10\" height=\"20\" fill=\"#ff0000\"/></svg>"));
    QVERIFY(writeFile(file(QStringLiteral("text")), "not a picture\n"));
    // The PNG signature followed by garbage: classified as PNG, but cannot be decoded.
    QVERIFY(
        writeFile(file(QStringLiteral("broken")), QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, 'x')));
    // Checks the samples against the classifier the later rows depend on. A wrong sample is
    // reported here and not as a puzzling drag result.
    QCOMPARE(Core::getFileType(file(QStringLiteral("png"))), Core::PngFile);
    QCOMPARE(Core::getFileType(file(QStringLiteral("svg"))), Core::SvgFile);
    QCOMPARE(Core::getFileType(file(QStringLiteral("broken"))), Core::PngFile);
    QCOMPARE(Core::getFileType(file(QStringLiteral("text"))), Core::OtherFile);
}

void TestOpenIconPage::cleanup()
{
    // The handler set by openButton() holds references to that function's local variables, which
    // are gone once it returns. QtTest calls cleanup() even after a failed check, so the handler
    // never outlasts its row.
    Core::setOpenFileHandler(nullptr);
}

void TestOpenIconPage::cleanupTestCase()
{
    delete m_sandbox;
}

void TestOpenIconPage::freshPage()
{
    OpenIconPage page;
    Ui ui(page);
    QVERIFY(ui.complete());
    QVERIFY(ui.fileSource->isChecked());
    QVERIFY(!ui.themeSource->isChecked());
    // Index 0 is the file sub-page and 1 the theme sub-page; the other tests rely on the same
    // numbers.
    QCOMPARE(ui.stack->currentIndex(), 0);
    QCOMPARE(ui.drop->text(), QStringLiteral("请将图标文件拖动到此"));
    QCOMPARE(ui.drop->styleSheet(), restingStyle());
    QVERIFY(ui.path->text().isEmpty());
    // The generic icon is on view although nothing has been chosen, so the preview alone does not
    // mean there is a choice; the next button, checked below, is still off.
    QVERIFY(ui.previewIsFallback());
    QVERIFY(!ui.next->isEnabled());
    QVERIFY(ui.open->isEnabled());
    // Qt hands drag events to widgets that accept drops, so the drag tests depend on this flag.
    QVERIFY(page.acceptDrops());
    // The shadow effect is installed by a highlighted drag and does not exist before.
    QVERIFY(!ui.drop->graphicsEffect());
    // The page is never shown in this test, so the sizes must already be right without a layout
    // pass on screen.
    QCOMPARE(ui.next->size(), QSize(145, 40));
    QCOMPARE(ui.open->size(), QSize(145, 40));
    QCOMPARE(ui.name->width(), 230);
}

void TestOpenIconPage::sourceSwitching_data()
{
    QTest::addColumn<bool>("openFile");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("clicks"); // 'f' file source, 't' theme source
    // Expected stack index after the last click.
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("nextEnabled");

    QTest::newRow("theme, nothing typed") << false << QString() << "t" << 1 << false;
    QTest::newRow("file, nothing opened") << false << QString() << "tf" << 0 << false;
    QTest::newRow("theme with a known name") << false << "orvexa-known"
                                             << "t" << 1 << true;
    QTest::newRow("theme with an unknown name") << false << "orvexa-unknown"
                                                << "t" << 1 << false;
    // A typed generic name does not count as a choice. Contrast fallbackChoice(), where the page
    // is told to use that icon and the button goes on.
    QTest::newRow("theme naming the fallback icon") << false << "application-x-executable"
                                                    << "t" << 1 << false;
    // The opened file outlives a visit to the theme side: the button is on again once the file
    // source is back.
    QTest::newRow("file again after theme") << true << QString() << "tf" << 0 << true;
    // An opened file does not count for the theme side. The leading 'f' clicks a source that is
    // already selected, which must change nothing.
    QTest::newRow("theme after a file") << true << QString() << "ft" << 1 << false;
    QTest::newRow("back and forth") << true << "orvexa-known"
                                    << "tftf" << 0 << true;
}

void TestOpenIconPage::sourceSwitching()
{
    QFETCH(bool, openFile);
    QFETCH(QString, typed);
    QFETCH(QString, clicks);
    QFETCH(int, page);
    QFETCH(bool, nextEnabled);

    OpenIconPage iconPage;
    Ui ui(iconPage);
    if (openFile)
        iconPage.openIconFile(file(QStringLiteral("png")));
    if (!typed.isEmpty())
        ui.name->setText(typed);
    // Typing changes only the theme side; the selected source stays.
    QCOMPARE(ui.fileSource->isChecked(), true);
    // Each letter is one click. "tftf" goes theme, file, theme, file and ends at index 0, where
    // the opened file turns the button on.
    for (const QChar click : clicks)
        (click == QLatin1Char('t') ? ui.themeSource : ui.fileSource)->click();

    QCOMPARE(ui.stack->currentIndex(), page);
    QCOMPARE(ui.themeSource->isChecked(), page == 1);
    QCOMPARE(ui.next->isEnabled(), nextEnabled);
}

void TestOpenIconPage::themeName_data()
{
    // Complete texts put into the name field one after another; the outcome must depend on the
    // last one alone.
    QTest::addColumn<QStringList>("typing");
    QTest::addColumn<bool>("nextEnabled");
    QTest::addColumn<QString>("source");

    QTest::newRow("known") << QStringList{QStringLiteral("orvexa-known")} << true
                           << QStringLiteral("orvexa-known");
    QTest::newRow("unknown") << QStringList{QStringLiteral("orvexa-unknown")} << false << QString();
    // "orvexa-knownx" begins with a known name, so this row fails if a matching prefix is enough
    // or if the earlier match is remembered.
    QTest::newRow("known then unknown")
        << QStringList{QStringLiteral("orvexa-known"), QStringLiteral("orvexa-knownx")} << false << QString();
    QTest::newRow("unknown then known")
        << QStringList{QStringLiteral("orvexa-unknown"), QStringLiteral("orvexa-known")} << true
        << QStringLiteral("orvexa-known");
    QTest::newRow("known then cleared")
        << QStringList{QStringLiteral("orvexa-known"), QString()} << false << QString();
}

void TestOpenIconPage::themeName()
{
    QFETCH(QStringList, typing);
    QFETCH(bool, nextEnabled);
    QFETCH(QString, source);

    OpenIconPage page;
    Ui ui(page);
    ui.themeSource->click();
    for (const QString &text : typing)
        ui.name->setText(text);

    QCOMPARE(ui.next->isEnabled(), nextEnabled);
    // Preview and button go together here: grey exactly when the button is off. This holds because
    // none of the rows types the generic icon's name.
    QCOMPARE(ui.previewIsFallback(), !nextEnabled);
    if (nextEnabled)
        QCOMPARE(colourAt(ui.preview, 64, 64), kKnownColour);
    QCOMPARE(ui.preview->pixmap(Qt::ReturnByValue).size(), QSize(128, 128));

    // Even with "下一步" off the record would never carry an unknown name.
    ui.next->setEnabled(true);
    // A disabled button ignores clicks, so without enabling it first this would return the "<no
    // signal>" marker for the unknown names.
    const AppIcon icon = emitted(page, ui.next);
    QCOMPARE(icon.type, qint32(AppIcon::Theme));
    QCOMPARE(icon.source, source);
    // The record carries the icon's name and leaves the pixmap null, although the page has a
    // preview of it.
    QVERIFY(icon.pixmap.isNull());
}

void TestOpenIconPage::openIconFile_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QColor>("left"); // expected preview colour near the left edge; invalid: no picture
    QTest::addColumn<QColor>("right");

    // The 300 x 40 picture is squeezed to 128 x 128, so column 4 comes from about column 10 (red)
    // and column 123 from about column 289 (blue). Had the aspect ratio been kept, it would cover
    // about 17 rows and leave rows 2 and 125 empty; had it been cropped to the middle, that part
    // would still be red and blue.
    QTest::newRow("PNG stretched") << QStringLiteral("png") << QColor(Qt::red) << QColor(Qt::blue);
    // The 10 x 20 drawing is red all over, so both edges are red once it fills the square.
    QTest::newRow("SVG rendered") << QStringLiteral("svg") << QColor(Qt::red) << QColor(Qt::red);
    QTest::newRow("other kind") << QStringLiteral("text") << QColor() << QColor();
}

void TestOpenIconPage::openIconFile()
{
    QFETCH(QString, key);
    QFETCH(QColor, left);
    QFETCH(QColor, right);

    OpenIconPage page;
    Ui ui(page);
    // Starts on the theme side, so the checks below prove that opening a file switches the source
    // back.
    ui.themeSource->click();
    page.openIconFile(file(key));

    QCOMPARE(ui.path->text(), QStringLiteral("图标路径：") + file(key));
    QVERIFY(ui.fileSource->isChecked());
    QCOMPARE(ui.stack->currentIndex(), 0);
    // Holds for the text file as well: openIconFile() takes a file without a preview and still
    // turns the button on.
    QVERIFY(ui.next->isEnabled());
    if (left.isValid()) {
        QCOMPARE(ui.drop->pixmap(Qt::ReturnByValue).size(), QSize(128, 128));
        // The aspect ratio is not kept: the picture fills all 128 rows.
        QCOMPARE(colourAt(ui.drop, 4, 2), left);
        QCOMPARE(colourAt(ui.drop, 4, 125), left);
        QCOMPARE(colourAt(ui.drop, 123, 64), right);
    } else {
        // A QLabel shows either text or a pixmap, so the prompt being there goes with the null
        // pixmap checked next.
        QCOMPARE(ui.drop->text(), QStringLiteral("请将图标文件拖动到此"));
        QVERIFY(ui.drop->pixmap(Qt::ReturnByValue).isNull());
    }

    const AppIcon icon = emitted(page, ui.next);
    QCOMPARE(icon.type, qint32(AppIcon::File));
    QCOMPARE(icon.source, file(key));
    QVERIFY(icon.pixmap.isNull());
}

void TestOpenIconPage::openButton_data()
{
    // A key of the sample files; the null string stands for a cancelled dialog.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("opens");

    QTest::newRow("cancelled") << QString() << false;
    QTest::newRow("PNG chosen") << QStringLiteral("png") << true;
}

void TestOpenIconPage::openButton()
{
    QFETCH(QString, answer);
    QFETCH(bool, opens);

    QStringList asked;
    const QString chosen = answer.isNull() ? QString() : file(answer);
    // Takes the place of the file dialog, so nothing blocks waiting for a user. It has to be set
    // before the click, and it uses "asked" and "chosen" by reference until cleanup() removes it.
    Core::setOpenFileHandler([&](const QString &caption, const QString &filter) {
        asked << caption << filter;
        return chosen;
    });
    OpenIconPage page;
    Ui ui(page);
    ui.themeSource->click();
    QTest::mouseClick(ui.open, Qt::LeftButton);

    // Two entries mean the dialog was requested exactly once. The extra parentheses keep the
    // commas of the braced list from splitting the macro's arguments.
    QCOMPARE(asked, (QStringList{QStringLiteral("打开图标"), QStringLiteral("图标文件(*.png *.svg)")}));
    // Cancelling must leave the page as it was: theme source selected, index 1, no path, button
    // off.
    QCOMPARE(ui.fileSource->isChecked(), opens);
    QCOMPARE(ui.stack->currentIndex(), opens ? 0 : 1);
    QCOMPARE(ui.path->text(), opens ? QStringLiteral("图标路径：") + chosen : QString());
    QCOMPARE(ui.next->isEnabled(), opens);
}

void TestOpenIconPage::dragEnter_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("urlList");
    // Accepting and highlighting are separate results. The undecodable file is classified as PNG,
    // so the drag is accepted, but there is no picture to show and the label stays at rest.
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("highlighted");

    QTest::newRow("PNG") << QStringLiteral("png") << false << true << true;
    // The same file offered as a list of URLs; the other rows send the URL as plain text.
    QTest::newRow("PNG as URL list") << QStringLiteral("png") << true << true << true;
    QTest::newRow("SVG") << QStringLiteral("svg") << false << true << true;
    QTest::newRow("undecodable PNG") << QStringLiteral("broken") << false << true << false;
    QTest::newRow("text file") << QStringLiteral("text") << false << false << false;
    QTest::newRow("missing file") << QStringLiteral("missing") << false << false << false;
}

void TestOpenIconPage::dragEnter()
{
    QFETCH(QString, key);
    QFETCH(bool, urlList);
    QFETCH(bool, accepted);
    QFETCH(bool, highlighted);

    OpenIconPage page;
    Ui ui(page);
    // A drag is taken whichever sub-page is shown.
    ui.themeSource->click();
    // The event keeps a pointer to this object, so it has to live until the event has been
    // handled.
    QMimeData data;
    if (urlList)
        data.setUrls({QUrl::fromLocalFile(file(key))});
    else
        data.setText(QUrl::fromLocalFile(file(key)).toString());
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Delivered straight to the page, without a real drag from the window system. The event starts
    // out ignored, so an accepted state comes from the page.
    QCoreApplication::sendEvent(&page, &enter);

    QCOMPARE(enter.isAccepted(), accepted);
    QCOMPARE(ui.drop->styleSheet(), highlighted ? highlightedStyle() : restingStyle());
    auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(ui.drop->graphicsEffect());
    // The cast gives null when no effect is installed, so this also proves that a drag without a
    // highlight adds none.
    QCOMPARE(shadow != nullptr, highlighted);
    if (highlighted) {
        QCOMPARE(ui.drop->pixmap(Qt::ReturnByValue).size(), QSize(128, 128));
        QCOMPARE(shadow->offset(), QPointF(0, 5));
        QCOMPARE(shadow->blurRadius(), 100.0);
        // The expected shadow is worked out from the scaled picture in the label, not from the
        // file, and with the page's factor of 1.8. Alpha is then set to 255, because a highlighted
        // shadow is fully opaque.
        QColor expected = Core::pixmapMainColor(ui.drop->pixmap(Qt::ReturnByValue), 1.8f);
        expected.setAlpha(255);
        QCOMPARE(shadow->color(), expected);
    }
    // The accepted but undecodable file is left out of this check; its label is covered by the
    // style and shadow checks above.
    if (!accepted)
        QVERIFY(ui.drop->pixmap(Qt::ReturnByValue).isNull());
    // Only a drop chooses the file.
    QVERIFY(ui.path->text().isEmpty());
    QVERIFY(!ui.next->isEnabled());
}

void TestOpenIconPage::dragLeaveRestores_data()
{
    QTest::addColumn<bool>("opened");

    QTest::newRow("nothing opened before") << false;
    QTest::newRow("a file opened before") << true;
}

void TestOpenIconPage::dragLeaveRestores()
{
    QFETCH(bool, opened);

    OpenIconPage page;
    Ui ui(page);
    // A file of one solid green, so that the point sampled below tells it from the dragged
    // picture, whose left half is red.
    if (opened)
        page.openIconFile(file(QStringLiteral("green")));
    QMimeData data;
    data.setText(QUrl::fromLocalFile(file(QStringLiteral("png"))).toString());
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&page, &enter);
    // Proves that the drag really replaced the label's picture; without this the restored green
    // below would show nothing.
    QCOMPARE(colourAt(ui.drop, 4, 64), QColor(Qt::red));

    QDragLeaveEvent leave;
    // Qt passes a leave or a drop on to the widget that accepted the enter, so the enter event has
    // to come first.
    QCoreApplication::sendEvent(&page, &leave);
    QCOMPARE(ui.drop->styleSheet(), restingStyle());
    // The shadow may stay installed, but it is switched off.
    if (auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(ui.drop->graphicsEffect()))
        QCOMPARE(shadow->color().alpha(), 0);
    if (opened) {
        // The picture opened earlier is back, and the path never moved to the dragged file.
        QCOMPARE(colourAt(ui.drop, 4, 64), kKnownColour);
        QCOMPARE(ui.path->text(), QStringLiteral("图标路径：") + file(QStringLiteral("green")));
    } else {
        QVERIFY(ui.drop->pixmap(Qt::ReturnByValue).isNull());
        QCOMPARE(ui.drop->text(), QStringLiteral("请将图标文件拖动到此"));
        QVERIFY(ui.path->text().isEmpty());
    }
}

void TestOpenIconPage::dropOpensTheFile()
{
    OpenIconPage page;
    Ui ui(page);
    // The drop has to bring back the file source by itself, as openIconFile() does.
    ui.themeSource->click();
    QMimeData data;
    data.setText(QUrl::fromLocalFile(file(QStringLiteral("svg"))).toString());
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&page, &enter);
    // Uses the same mime data as the enter event. After it the page must look as if the file had
    // been opened directly, with the highlight gone.
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&page, &drop);

    QCOMPARE(ui.drop->styleSheet(), restingStyle());
    if (auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(ui.drop->graphicsEffect()))
        QCOMPARE(shadow->color().alpha(), 0);
    QCOMPARE(ui.path->text(), QStringLiteral("图标路径：") + file(QStringLiteral("svg")));
    QVERIFY(ui.fileSource->isChecked());
    QCOMPARE(ui.stack->currentIndex(), 0);
    QVERIFY(ui.next->isEnabled());
    QCOMPARE(colourAt(ui.drop, 64, 64), QColor(Qt::red));
    const AppIcon icon = emitted(page, ui.next);
    QCOMPARE(icon.type, qint32(AppIcon::File));
    QCOMPARE(icon.source, file(QStringLiteral("svg")));
}

void TestOpenIconPage::themeIconNames_data()
{
    QTest::addColumn<QStringList>("searchPaths"); // below the sandbox
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QStringList>("names");

    // The lists are compared element by element, so the names also have to arrive in this
    // alphabetical order.
    const QStringList all{"application-x-executable", "orvexa-beta", "orvexa-deep", "orvexa-known"};
    QTest::newRow("both folder layouts; no file that is not a picture, hidden or for another context")
        << QStringList{"/icons"} << "orvexa-test" << all;
    QTest::newRow("a name in two search paths listed once")
        << QStringList{"/icons", "/more-icons"} << "orvexa-test"
        << QStringList{"application-x-executable", "orvexa-beta", "orvexa-deep", "orvexa-known",
                       "orvexa-more"};
    // Joined and cleaned up, /icons/nowhere/../orvexa-test is /icons/orvexa-test, which does
    // exist. The empty result shows that such a name is not followed.
    QTest::newRow("a theme name leading out of its search path")
        << QStringList{"/icons/nowhere"} << "../orvexa-test" << QStringList();
    QTest::newRow("a theme that is not there") << QStringList{"/icons"} << "orvexa-gone" << QStringList();
    // Appending an empty name would lead to the search path itself, so this has to give an empty
    // list too.
    QTest::newRow("no theme") << QStringList{"/icons"} << "" << QStringList();
}

void TestOpenIconPage::themeIconNames()
{
    QFETCH(QStringList, searchPaths);
    QFETCH(QString, theme);
    QFETCH(QStringList, names);

    // Rows are built before the test body runs and hold paths relative to the sandbox; the root is
    // put in front of this row's own copy.
    for (QString &path : searchPaths)
        path.prepend(m_sandbox->root());
    QCOMPARE(OpenIconPage::themeAppIconNames(searchPaths, theme, 1000), names);
}

void TestOpenIconPage::themeGrid_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");

    // The generic icon is what the page shows for no choice: it is not offered.
    QTest::newRow("nothing typed: the theme's application icons")
        << QString() << QStringList{"orvexa-beta", "orvexa-deep", "orvexa-known"};
    // "dee" stands in the middle of "orvexa-deep", so matching the beginnings of names would find
    // nothing.
    QTest::newRow("the filter looks inside names") << "dee" << QStringList{"orvexa-deep"};
    QTest::newRow("the filter ignores case") << "KNOWN" << QStringList{"orvexa-known"};
    QTest::newRow("nothing matches") << "zzz" << QStringList();
}

void TestOpenIconPage::themeGrid()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);

    OpenIconPage page;
    Ui ui(page);
    auto *grid = page.findChild<QListView *>(QStringLiteral("themeIconGrid"));
    QVERIFY(grid);
    page.resize(700, 560);
    // The page has to be on screen: the click further down needs items that have been laid out and
    // a visible viewport.
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    ui.themeSource->click();
    QVERIFY(grid->isVisible());
    QVERIFY(grid->viewMode() == QListView::IconMode);
    // Reads the display text of every row from the model, so names scrolled out of view count as
    // well.
    const auto gridNames = [grid] {
        QStringList names;
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            names << grid->model()->index(row, 0).data().toString();
        return names;
    };
    // Polls, because the grid may fill some time after the theme side is opened. The filter is
    // typed once the full list is there, which lets the next comparison be immediate.
    QTRY_COMPARE(gridNames(), (QStringList{"orvexa-beta", "orvexa-deep", "orvexa-known"}));

    // Sends one key press per character, so the filter runs after every letter; an empty text
    // sends nothing.
    QTest::keyClicks(ui.name, typed);
    QCOMPARE(gridNames(), shown);
    if (shown.isEmpty())
        return;

    // Picking the first one shown chooses it, with its picture in the preview.
    const QModelIndex first = grid->model()->index(0, 0);
    // visualRect() is in viewport coordinates, so the click goes to the viewport and not to the
    // list view.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(first).center());
    // Picking writes the full name into the field: after typing "dee" it reads "orvexa-deep".
    QCOMPARE(ui.name->text(), shown.first());
    QVERIFY(ui.next->isEnabled());
    QVERIFY(!ui.previewIsFallback());
    const AppIcon icon = emitted(page, ui.next);
    QCOMPARE(icon.type, qint32(AppIcon::Theme));
    QCOMPARE(icon.source, shown.first());
}

void TestOpenIconPage::fallbackChoice_data()
{
    QTest::addColumn<QStringList>("typing");
    QTest::addColumn<QString>("source");

    QTest::newRow("nothing typed") << QStringList() << "application-x-executable";
    // Neither text names an icon exactly, so the generic icon chosen beforehand stays in force.
    QTest::newRow("a search that names no icon keeps it")
        << QStringList{"orv", "orvexa-unknown"} << "application-x-executable";
    // Passes through a known name first; clearing the field must return to the generic icon and
    // not to an empty choice.
    QTest::newRow("a search cleared keeps it")
        << QStringList{"orvexa-known", ""} << "application-x-executable";
    QTest::newRow("a known name replaces it") << QStringList{"orvexa-known"} << "orvexa-known";
}

void TestOpenIconPage::fallbackChoice()
{
    QFETCH(QStringList, typing);
    QFETCH(QString, source);

    OpenIconPage page;
    Ui ui(page);
    // Selects the theme side without a click and makes the generic icon a real choice, which
    // typing its name does not do.
    page.chooseFallbackIcon();
    QVERIFY(ui.themeSource->isChecked());
    QCOMPARE(ui.stack->currentIndex(), 1);
    for (const QString &text : typing)
        ui.name->setText(text);

    // The button is on in every row, even with the grey preview. In themeName(), where the generic
    // icon was not chosen, the same preview goes with a disabled button.
    QVERIFY(ui.next->isEnabled());
    QCOMPARE(ui.previewIsFallback(), source == QLatin1String("application-x-executable"));
    const AppIcon icon = emitted(page, ui.next);
    QCOMPARE(icon.type, qint32(AppIcon::Theme));
    QCOMPARE(icon.source, source);
}

// Creates the QApplication that widgets and pixmaps need before the tests run. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestOpenIconPage)
#include "tst_openiconpage.moc"
