// SPDX-License-Identifier: GPL-3.0-or-later
// The step column: which step is highlighted, with what colour and shadow, across theme changes.
#include "core.h"
#include "steplist.h"

#include <DGuiApplicationHelper>

#include <QGraphicsDropShadowEffect>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// Checks StepList through its child buttons, where a style sheet and a graphics effect of a
// button's own mark the highlighted step. The helpers turn those marks into lists of step numbers,
// so a test can compare them with what it expects, the empty list included. Tests move the list
// with setNowStep(), click its buttons or switch the application's palette, then look at the
// buttons again. The palette is shared by the whole process, so cleanup() sets it back to light.
DGUI_USE_NAMESPACE

namespace {

// Relies on direct children coming back in the order they were added, so index i is step i + 1.
// freshList() confirms that order through the texts.
QList<QPushButton *> stepButtons(const StepList &list)
{
    return list.findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly);
}

// Numbers (1 to 5) of the buttons that carry a style sheet of their own.
QList<int> styledSteps(const StepList &list)
{
    QList<int> steps;
    const QList<QPushButton *> buttons = stepButtons(list);
    for (int i = 0; i < buttons.size(); ++i) {
        if (!buttons.at(i)->styleSheet().isEmpty())
            steps << i + 1;
    }
    return steps;
}

// Numbers the steps as styledSteps() does. Tests call both, because the style sheet and the shadow
// are set separately and could get out of step.
QList<int> shadowedSteps(const StepList &list)
{
    QList<int> steps;
    const QList<QPushButton *> buttons = stepButtons(list);
    for (int i = 0; i < buttons.size(); ++i) {
        if (buttons.at(i)->graphicsEffect())
            steps << i + 1;
    }
    return steps;
}

// Asks Core for the colour on each call, so the result follows the palette in force at that
// moment. Callers compare the whole string, so its order and punctuation matter.
QString highlightStyle()
{
    return QStringLiteral("background-color:") + Core::highlightColor(255).name() +
           QStringLiteral(";color:#ffffff;");
}

} // namespace

class TestStepList : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void freshList();
    void setNowStep_data();
    void setNowStep();
    void shadowLooksRight();
    void buttonsDoNotNavigate();
    void doneStepsLeadBack_data();
    void doneStepsLeadBack();
    void noteKeepsTheHighlight();
    void themeChangeRecolours_data();
    void themeChangeRecolours();
};

// Qt Test runs this after each test function and each data row, also after a failed one, so a row
// that ends in the dark palette does not colour the next.
void TestStepList::cleanup()
{
    DGuiApplicationHelper::instance()->setPaletteType(DGuiApplicationHelper::LightType);
}

void TestStepList::freshList()
{
    StepList list;
    const QList<QPushButton *> buttons = stepButtons(list);
    QCOMPARE(buttons.size(), 5);
    const QStringList texts{QStringLiteral("打开软件包"), QStringLiteral("选择图标文件"),
                            QStringLiteral("设置基本信息"), QStringLiteral("注册文件类型"),
                            QStringLiteral("完成")};
    for (int i = 0; i < buttons.size(); ++i) {
        QCOMPARE(buttons.at(i)->text(), texts.at(i));
        QCOMPARE(buttons.at(i)->height(), 42);
    }
    // A new list stands on step 1 without any call to setNowStep().
    QCOMPARE(list.nowStep(), 1);
    QCOMPARE(styledSteps(list), QList<int>{1});
    QCOMPARE(shadowedSteps(list), QList<int>{1});
    QCOMPARE(buttons.first()->styleSheet(), highlightStyle());
    // An exact comparison: a change to the list's style sheet, even in its spacing, has to be made
    // here too.
    QCOMPARE(list.styleSheet(),
             QStringLiteral(".QPushButton{background:rgba(0,0,0,0);border:none;border-radius:10px;"
                            "text-align: left;padding-left:30px}"));
}

void TestStepList::setNowStep_data()
{
    QTest::addColumn<QList<int>>("calls");
    QTest::addColumn<QList<int>>("highlighted");

    QTest::newRow("2") << QList<int>{2} << QList<int>{2};
    QTest::newRow("2 then 3") << QList<int>{2, 3} << QList<int>{3};
    QTest::newRow("whole wizard") << QList<int>{2, 3, 4, 5} << QList<int>{5};
    QTest::newRow("back to 1") << QList<int>{4, 1} << QList<int>{1};
    // A number outside 1 to 5 is neither clamped nor refused; it just highlights nothing.
    QTest::newRow("0") << QList<int>{0} << QList<int>{};
    // Step 3 comes first, to show that going out of range also removes a highlight already there.
    QTest::newRow("6") << QList<int>{3, 6} << QList<int>{};
    QTest::newRow("-1") << QList<int>{-1} << QList<int>{};
}

void TestStepList::setNowStep()
{
    QFETCH(QList<int>, calls);
    QFETCH(QList<int>, highlighted);

    StepList list;
    for (int step : calls)
        list.setNowStep(step);
    // The number is kept as given, so after -1 nowStep() returns -1. Each row needs at least one
    // call for last() to be valid.
    QCOMPARE(list.nowStep(), calls.last());
    QCOMPARE(styledSteps(list), highlighted);
    QCOMPARE(shadowedSteps(list), highlighted);

    // Re-applying the style keeps the stored step, even one out of range.
    list.updateStyle();
    QCOMPARE(styledSteps(list), highlighted);
    QCOMPARE(shadowedSteps(list), highlighted);
    // Steps count from 1 and the list from 0, so step 3 is read at index 2. The rows without a
    // highlight have no button to look at.
    if (!highlighted.isEmpty())
        QCOMPARE(stepButtons(list).at(highlighted.first() - 1)->styleSheet(), highlightStyle());
}

void TestStepList::shadowLooksRight()
{
    StepList list;
    list.setNowStep(4);
    // Index 3 is step 4. The cast gives null for a missing effect and for one of another kind.
    auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(stepButtons(list).at(3)->graphicsEffect());
    QVERIFY(shadow);
    QCOMPARE(shadow->offset(), QPointF(2, 2));
    QCOMPARE(shadow->blurRadius(), 10.0);
    QColor expected = Core::highlightColor(255);
    // The shadow has the highlight's colour but is partly transparent, so the alpha is set before
    // the colours are compared.
    expected.setAlpha(100);
    QCOMPARE(shadow->color(), expected);
}

void TestStepList::buttonsDoNotNavigate()
{
    StepList list;
    list.setNowStep(2);
    // Index 4 is step 5, which lies ahead of step 2, so the click must change nothing.
    QTest::mouseClick(stepButtons(list).at(4), Qt::LeftButton);
    QCOMPARE(list.nowStep(), 2);
    QCOMPARE(styledSteps(list), QList<int>{2});
}

void TestStepList::doneStepsLeadBack_data()
{
    QTest::addColumn<int>("now");
    QTest::addColumn<int>("pressed");
    QTest::addColumn<bool>("navigable");
    QTest::addColumn<QList<int>>("chosen");

    QTest::newRow("a step done") << 4 << 2 << true << QList<int>{2};
    QTest::newRow("the first step") << 3 << 1 << true << QList<int>{1};
    // Pressing the step one is already on is not a way back and emits nothing.
    QTest::newRow("the current step") << 3 << 3 << true << QList<int>{};
    QTest::newRow("a step ahead") << 2 << 4 << true << QList<int>{};
    // Step 3 is done when the list is at 5, so only setNavigable(false) can hold the signal back.
    QTest::newRow("a step done, while installing") << 5 << 3 << false << QList<int>{};
}

void TestStepList::doneStepsLeadBack()
{
    QFETCH(int, now);
    QFETCH(int, pressed);
    QFETCH(bool, navigable);
    QFETCH(QList<int>, chosen);

    StepList list;
    QSignalSpy spy(&list, &StepList::stepChosen);
    list.setNowStep(now);
    list.setNavigable(navigable);
    QTest::mouseClick(stepButtons(list).at(pressed - 1), Qt::LeftButton);
    // Collects every emission, so a step reported twice fails the comparison as well.
    QList<int> seen;
    for (const QList<QVariant> &signal : qAsConst(spy))
        seen << signal.first().toInt();
    QCOMPARE(seen, chosen);
    // The list itself stays: the window moves it.
    QCOMPARE(list.nowStep(), now);
    // A screen reader hears which steps lead back; the pointer shows it.
    const QPushButton *button = stepButtons(list).at(pressed - 1);
    // The current step may have a description of its own, so pressed != now leaves it out. With
    // now 4 and pressed 2 there must be a description; with now 2 and pressed 4 there must be
    // none.
    QCOMPARE(!button->accessibleDescription().isEmpty() && pressed != now, !chosen.isEmpty());
    QCOMPARE(button->cursor().shape(), chosen.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void TestStepList::noteKeepsTheHighlight()
{
    StepList list;
    list.setNowStep(5);
    list.showNote(QStringLiteral("安装中"));
    QCOMPARE(stepButtons(list).at(4)->text(), QStringLiteral("安装中"));
    QCOMPARE(stepButtons(list).at(4)->styleSheet(), highlightStyle());
    // A change of theme or of navigation keeps what the step says.
    list.updateStyle();
    list.setNavigable(false);
    QCOMPARE(stepButtons(list).at(4)->text(), QStringLiteral("安装中"));
    QCOMPARE(styledSteps(list), QList<int>{5});
    // The next step set gives the step its name back.
    list.setNowStep(5);
    // Setting the same step again is enough to drop the note, although the number does not change.
    QCOMPARE(stepButtons(list).at(4)->text(), QStringLiteral("完成"));
}

void TestStepList::themeChangeRecolours_data()
{
    // The palettes travel as int, which needs no meta-type registration, and the test casts them
    // back.
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");

    QTest::newRow("light to dark") << int(DGuiApplicationHelper::LightType)
                                   << int(DGuiApplicationHelper::DarkType);
    QTest::newRow("dark to light") << int(DGuiApplicationHelper::DarkType)
                                   << int(DGuiApplicationHelper::LightType);
}

void TestStepList::themeChangeRecolours()
{
    QFETCH(int, from);
    QFETCH(int, to);

    auto *helper = DGuiApplicationHelper::instance();
    // Set before the list is built, so its first colours come from the starting palette.
    helper->setPaletteType(DGuiApplicationHelper::ColorType(from));
    StepList list;
    list.setNowStep(3);
    const QString before = Core::highlightColor(255).name();

    // No updateStyle() follows: the list has to notice the change and recolour itself.
    helper->setPaletteType(DGuiApplicationHelper::ColorType(to));
    const QString after = Core::highlightColor(255).name();
    // If both palettes gave one colour, a list that never recoloured would pass the checks below.
    QVERIFY2(before != after, "the two palettes must differ for this test to mean anything");

    QCOMPARE(styledSteps(list), QList<int>{3});
    QCOMPARE(shadowedSteps(list), QList<int>{3});
    const QString style = stepButtons(list).at(2)->styleSheet();
    QVERIFY2(style.contains(after), qPrintable(style));
    QVERIFY(style.contains(QStringLiteral("color:#ffffff;")));
    auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(stepButtons(list).at(2)->graphicsEffect());
    QVERIFY(shadow);
    // name() leaves the alpha out, so the partly transparent shadow can be compared with the
    // opaque colour.
    QCOMPARE(shadow->color().name(), after);
}

QTEST_MAIN(TestStepList)
#include "tst_steplist.moc"
