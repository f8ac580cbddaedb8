// SPDX-License-Identifier: GPL-3.0-or-later
// The page frame shared by the wizard pages, and how a drag's path is read.
#include "elidedlabel.h"
#include "page.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <QtTest>

namespace {

// Exposes the protected drag helper.
class ProbePage : public Page
{
public:
    using Page::dragPath;
};

// Looks the label up by object name among all descendants of the page and returns null when there
// is none. freshFrame checks that both lookups succeed; tests that dereference the result directly
// rely on that name staying the same.
QLabel *titleLabel(const Page &page)
{
    return page.findChild<QLabel *>(QStringLiteral("titleLabel"));
}

// Returns the plain QLabel type. The elision test casts the result to ElidedLabel when it needs
// shownText().
QLabel *descriptionLabel(const Page &page)
{
    return page.findChild<QLabel *>(QStringLiteral("descriptionLabel"));
}

} // namespace

// Qt Test runs the private slots in declaration order, and a slot whose name ends in _data
// supplies the table for the slot without that ending. Each test builds its own Page on the stack,
// so nothing carries over from one test or row to the next.
class TestPage : public QObject
{
    Q_OBJECT

private slots:
    void freshFrame();
    void setTitleReplacesBoth_data();
    void setTitleReplacesBoth();
    void longDescriptionStaysOnOneLine();
    void descriptionThatDoesNotFitIsElided_data();
    void descriptionThatDoesNotFitIsElided();
    void tooltipFollowsTheWidth();
    void returnPressesTheDefaultOrFocusedButton_data();
    void returnPressesTheDefaultOrFocusedButton();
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
    // The page is never shown here, so both heights must already be fixed when the constructor
    // returns; no layout pass has run that could produce them.
    QCOMPARE(title->height(), 46);
    QCOMPARE(description->height(), 28);
    QVERIFY(!title->wordWrap());
    QVERIFY(!description->wordWrap());
    // Title, spacing, description, spacing: no content widget yet.
    QCOMPARE(page.layout()->count(), 4);
    // QMargins takes left, top, right, bottom: 20 pixels on the left, 8 above, 24 on the right and
    // 24 below.
    QCOMPARE(page.layout()->contentsMargins(), QMargins(20, 8, 24, 24));
}

void TestPage::setTitleReplacesBoth_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("description");

    QTest::newRow("both") << QStringLiteral("请您打开软件包")
                          << QStringLiteral("拖动软件包到此或者使用文件选择对话框打开。");
    // QString() is null, but QCOMPARE treats null and empty strings as equal, so this row asks for
    // no visible text and does not care which of the two the label holds.
    QTest::newRow("empty description") << QStringLiteral("安装完成") << QString();
    QTest::newRow("both empty") << QString() << QString();
}

void TestPage::setTitleReplacesBoth()
{
    QFETCH(QString, title);
    QFETCH(QString, description);

    Page page;
    // Both labels are filled first, so that a setTitle() that skipped empty arguments would leave
    // an old text behind and fail the last two rows.
    page.setTitle(QStringLiteral("old title"), QStringLiteral("old description"));
    page.setTitle(title, description);
    QCOMPARE(titleLabel(page)->text(), title);
    QCOMPARE(descriptionLabel(page)->text(), description);
}

void TestPage::longDescriptionStaysOnOneLine()
{
    Page page;
    page.resize(300, 400);
    // 200 letters cannot fit on one line of a 300 pixel page. With wrapping, or a height that
    // followed the text, the label would grow past its 28 pixels.
    page.setTitle(QStringLiteral("t"), QString(200, QLatin1Char('x')));
    page.show();
    // Label geometry is final only once the window has been laid out, hence the wait before
    // measuring.
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(descriptionLabel(page)->height(), 28);
    QVERIFY(!descriptionLabel(page)->wordWrap());
}

// The rows cover text without spaces, text with spaces, and strings in which one visible character
// takes several UTF-16 units. A row's "fits" value is tied to the page width that the test sets,
// so changing one means checking the other.
void TestPage::descriptionThatDoesNotFitIsElided_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("fits"); // in a page 600 pixels wide

    QTest::newRow("short Chinese") << QStringLiteral("请输入程序的名称并选择其所属类别。") << true;
    QTest::newRow("long Chinese") << QStringLiteral("注册该软件配套使用的文件类型，如办公套件应注册*.ppt、*."
                                                    "doc等文件类型。注册该软件配套使用的文件类型。")
                                  << false;
    QTest::newRow("long English") << QStringLiteral(
                                         "Register the file types that this program works with; an office "
                                         "suite, for example, registers *.ppt, *.doc and the like.")
                                  << false;
    // Characters outside the basic plane are two UTF-16 units: a cut between them would leave half a
    // character.
    QString supplementary;
    // Each round adds three UTF-16 units, a high surrogate, a low surrogate and an "a", giving 240
    // units in all. Mixing in the one-unit letter keeps the pairs from starting only at even
    // positions.
    for (int i = 0; i < 80; ++i)
        supplementary += QString::fromUcs4(U"\U00020000", 1) + QStringLiteral("a");
    QTest::newRow("characters beyond the basic plane") << supplementary << false;
    // A letter and its accent are one character on screen.
    QTest::newRow("combining accents") << QStringLiteral("e\u0301").repeated(150) << false;
}

// Compares what the label stores with what it shows: text() must stay complete, while shownText()
// is either the same string or a prefix of it followed by an ellipsis. The tooltip carries the
// full text only in the second case.
void TestPage::descriptionThatDoesNotFitIsElided()
{
    QFETCH(QString, description);
    QFETCH(bool, fits);

    Page page;
    page.resize(600, 400);
    page.setTitle(QStringLiteral("t"), description);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *label = qobject_cast<ElidedLabel *>(descriptionLabel(page));
    QVERIFY(label);

    // The label stays inside the page: a long text may no longer push the page wider than its window.
    QVERIFY(label->geometry().right() < page.width());
    QCOMPARE(label->text(), description);
    const QString shown = label->shownText();
    // Measured with the label's own font metrics against the room inside its margins, which is the
    // space the text can be painted in.
    QVERIFY(label->fontMetrics().horizontalAdvance(shown) <= label->contentsRect().width());
    if (fits) {
        QCOMPARE(shown, description);
        QCOMPARE(label->toolTip(), QString());
        return;
    }
    // U+2026 is the one-character ellipsis. It is a single UTF-16 unit, so chopped(1) below
    // removes exactly that and leaves the part kept from the description.
    QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
    const QString kept = shown.chopped(1);
    QVERIFY(!kept.isEmpty());
    // Being a prefix means the text was cut at its end, not in the middle. It also makes
    // kept.size() the index of the first unit that was dropped, which the checks below depend on.
    QVERIFY(description.startsWith(kept));
    // Cut between characters: no half of a pair, no accent torn from its letter.
    QVERIFY(!kept.back().isHighSurrogate());
    // For example, the supplementary row runs high, low, a, high, low, a. A cut after four units
    // would leave a high surrogate last in kept and its low half at index 4.
    QVERIFY(!description.at(kept.size()).isLowSurrogate());
    // In the accent row, letters sit at even indexes and accents at odd ones, so a cut after three
    // units would put the torn-off accent at index 3.
    QVERIFY(description.at(kept.size()).category() != QChar::Mark_NonSpacing);
    QCOMPARE(label->toolTip(), description);
}

void TestPage::tooltipFollowsTheWidth()
{
    const QString description = QStringLiteral("您可以指定图片或者通过主题选择图标。");
    Page page;
    page.setTitle(QStringLiteral("t"), description);
    // The side margins of 20 and 24 pixels leave 156 pixels for the description at this width, and
    // 756 once the page is 800 wide.
    page.resize(200, 400);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(descriptionLabel(page)->toolTip(), description);
    page.resize(800, 400);
    // Polls while events are processed, since the resize of a shown window may reach the label
    // only after resize() has returned.
    QTRY_COMPARE(descriptionLabel(page)->toolTip(), QString());
    page.setTitle(QStringLiteral("t"), description.repeated(5));
    // No events are processed between setTitle() and this check, so the tooltip has to be updated
    // within the call itself.
    QCOMPARE(descriptionLabel(page)->toolTip(), description.repeated(5));
}

void TestPage::returnPressesTheDefaultOrFocusedButton_data()
{
    QTest::addColumn<QString>("focus"); // the object name of the focused widget
    QTest::addColumn<bool>("defaultEnabled");
    QTest::addColumn<QString>("pressed"); // empty: none

    QTest::newRow("focus in a field") << "field" << true << "default";
    QTest::newRow("focus on another button") << "other" << true << "other";
    QTest::newRow("default disabled") << "field" << false << "";
    // Guards against a double press: the button has the focus and is the default as well, yet one
    // key press must give one click.
    QTest::newRow("focus on the default") << "default" << true << "default";
}

void TestPage::returnPressesTheDefaultOrFocusedButton()
{
    QFETCH(QString, focus);
    QFETCH(bool, defaultEnabled);
    QFETCH(QString, pressed);

    Page page;
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    auto *field = new QLineEdit;
    field->setObjectName(QStringLiteral("field"));
    auto *other = new QPushButton(QStringLiteral("other"));
    other->setObjectName(QStringLiteral("other"));
    auto *defaultButton = new QPushButton(QStringLiteral("default"));
    defaultButton->setObjectName(QStringLiteral("default"));
    defaultButton->setEnabled(defaultEnabled);
    layout->addWidget(field);
    layout->addWidget(other);
    layout->addWidget(defaultButton);
    // The page becomes the parent of content, and the layout has made the field and buttons
    // children of content, so destroying the page frees them all.
    page.setPageWidget(content);
    page.setDefaultButton(defaultButton);
    QStringList clicks;
    // Both buttons append to one list, so the final comparison catches a wrong button, a second
    // click and a click that should not have happened.
    for (QPushButton *button : {other, defaultButton})
        connect(button, &QPushButton::clicked, button, [&clicks, button] { clicks << button->objectName(); });
    page.show();
    // A widget receives keyboard focus only inside the active window, so the window has to be
    // active before setFocus() is called.
    QApplication::setActiveWindow(&page);
    QVERIFY(QTest::qWaitForWindowActive(&page));
    QWidget *target = page.findChild<QWidget *>(focus);
    target->setFocus();
    // Confirms the starting point, so that a focus problem shows up here and not as a wrong button
    // below.
    QCOMPARE(QApplication::focusWidget(), target);

    QTest::keyClick(target, Qt::Key_Return);
    QCOMPARE(clicks, pressed.isEmpty() ? QStringList() : QStringList{pressed});
}

void TestPage::pageWidgetGoesBelowTheTexts()
{
    Page page;
    auto *content = new QWidget;
    page.setPageWidget(content);
    QCOMPARE(content->parentWidget(), &page);
    // The content must come after the four items of the empty frame, whatever the exact count is.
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
    // The bytes E5 9B BE are the UTF-8 form of 图, so the row covers a multi-byte character as well
    // as the encoded space.
    QTest::newRow("percent-encoded text is decoded") << QStringLiteral("file:///tmp/my%20icons/%E5%9B%BE.png")
                                                     << none << QStringLiteral("/tmp/my icons/图.png");
    // Text without a scheme passes through as it is, including its space.
    QTest::newRow("bare path as text")
        << QStringLiteral("/tmp/a b.AppImage") << none << QStringLiteral("/tmp/a b.AppImage");
    QTest::newRow("only a URL list") << QString()
                                     << QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/x y.png"))}
                                     << QStringLiteral("/tmp/x y.png");
    QTest::newRow("first URL of several") << QString()
                                          << QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/first")),
                                                         QUrl::fromLocalFile(QStringLiteral("/tmp/second"))}
                                          << QStringLiteral("/tmp/first");
    // The scheme and host are dropped and the path is decoded: "/share/a%20b" becomes "/share/a
    // b".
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
    // A null text means that the drag carries no text format at all, which is how the URL-only
    // rows reach the URL branch. Those rows therefore use QString() and not an empty literal.
    if (!text.isNull())
        data.setText(text);
    QCOMPARE(ProbePage::dragPath(&data), expected);
}

// Supplies main() with a QApplication. The moc output is included below because the Q_OBJECT class
// is defined in this source file and not in a header.
QTEST_MAIN(TestPage)
#include "tst_page.moc"
