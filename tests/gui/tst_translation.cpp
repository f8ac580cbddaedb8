// SPDX-License-Identifier: GPL-3.0-or-later
// The English catalogue is found where DApplication looks for it and covers the pages,
// the final one included.
#include "appimage.h"
#include "installpage.h"
#include "openfilepage.h"
#include "setbaseinfopage.h"
#include "steplist.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QtTest>

// After QtTest: DApplication redefines qApp.
#include <DApplication>

// Loads a translator for a locale, builds the pages and reads their texts back. The Chinese test
// has to run first: Qt Test follows the order of declaration, and the English translator stays
// installed once loaded. Both tests point AppImage::file at a local package before building a page
// and clear it at the end.
DWIDGET_USE_NAMESPACE

class TestTranslation : public QObject
{
    Q_OBJECT

private slots:
    void chineseLocaleStaysChinese();
    void englishLocaleReadsEnglish();
};

namespace {
// The page must have a QLabel of this name, since the pointer is used without a check.
QString label(QWidget *page, const char *name)
{
    return page->findChild<QLabel *>(QString::fromLatin1(name))->text();
}
} // namespace

void TestTranslation::chineseLocaleStaysChinese()
{
    // There is no Chinese catalogue: the texts are Chinese already.
    QVERIFY(!static_cast<DApplication *>(QCoreApplication::instance())
                 ->loadTranslator({QLocale(QStringLiteral("zh_CN"))}));
    AppImage package;
    AppImage::file = &package;
    OpenFilePage page;
    QCOMPARE(label(&page, "titleLabel"), QStringLiteral("请您打开软件包"));
    AppImage::file = nullptr;
}

void TestTranslation::englishLocaleReadsEnglish()
{
    // Texts are looked up when tr() runs, so the translator must be in place before the pages are
    // built.
    QVERIFY(static_cast<DApplication *>(QCoreApplication::instance())
                ->loadTranslator({QLocale(QStringLiteral("en_US"))}));
    AppImage package;
    AppImage::file = &package;

    OpenFilePage openFile;
    QCOMPARE(label(&openFile, "titleLabel"), QStringLiteral("Open a package"));
    QCOMPARE(openFile.findChild<QAbstractButton *>(QStringLiteral("nextButton"))->text(),
             QStringLiteral("Next"));

    SetBaseInfoPage baseInfo(nullptr);
    auto *categories = baseInfo.findChild<QComboBox *>(QStringLiteral("categoryBox"));
    QCOMPARE(categories->itemText(3), QStringLiteral("Video"));
    QCOMPARE(categories->currentText(), QStringLiteral("Other"));

    StepList steps;
    QCOMPARE(steps.findChild<QAbstractButton *>(QStringLiteral("step5"))->text(), QStringLiteral("Done"));

    InstallPage install;
    QCOMPARE(label(&install, "titleLabel"), QStringLiteral("Installing"));
    QCOMPARE(install.closeButton()->text(), QStringLiteral("Close"));
    AppImage::file = nullptr;
}

int main(int argc, char *argv[])
{
    // Must precede the DApplication, whose constructor picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    DApplication app(argc, argv);
    // loadTranslator() forms the catalogue's file name from this.
    app.setApplicationName(QStringLiteral("orvexa"));
    // The build tree keeps the catalogues in translations/ beside the executable.
    QDir::setCurrent(QStringLiteral(ORVEXA_RUNTIME_DIR));
    TestTranslation test;
    // Returns the number of failed tests, so 0 means success.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_translation.moc"
