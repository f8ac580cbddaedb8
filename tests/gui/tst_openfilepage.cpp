// SPDX-License-Identifier: GPL-3.0-or-later
// The open-package page: its states, the drag highlight for both package kinds, refusals and loading.
#include "appimage.h"
#include "core.h"
#include "openfilepage.h"
#include "testsupport.h"

#include <DSpinner>

#include <QFileDialog>
#include <QGraphicsDropShadowEffect>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTextDocument>
#include <QTreeView>
#include <QtTest>

// Drives an OpenFilePage through synthetic drags, drops, clicks and direct open() calls, then
// reads the result back from its child widgets, which are looked up by object name. The page and
// the tests share one AppImage::file: a load starts on it, the page locks itself and shows a
// spinner, and loadFinish unlocks it again. Expected texts are often compared with what
// AppImage::file reports, so a test must let its load finish before the next one begins. The
// sandbox, the shared loader and the sample packages are set up once for the whole run, while the
// static dialog and signature hooks are taken away again after each test.
DWIDGET_USE_NAMESPACE
using namespace TestSupport;

namespace {

// A package of either kind as far as the content check goes: ELF magic, then the AppImage type byte at 8.
QByteArray fakePackage(char type)
{
    // The literal is split after \x7f because E is a hexadecimal digit and would otherwise be read
    // as part of the escape. The length of 8 is given because the last byte is a zero, which a
    // plain C string conversion would take for the end.
    QByteArray bytes("\x7f"
                     "ELF\x02\x01\x01\x00",
                     8);
    // The letters land at offsets 8 and 9 and the type byte at offset 10: '\x01' makes the ISO
    // kind, '\x02' the other one, as initTestCase() confirms through Core::getFileType().
    bytes += "AI";
    bytes += type;
    // Eleven bytes are written by now, so 53 zeros bring the block to 64 bytes. Nothing in it
    // could run or be unpacked; it only has to satisfy a look at the content.
    bytes += QByteArray(64 - bytes.size(), '\0');
    return bytes;
}

// An icon theme of our own, so the kind icons are known pictures whatever the machine has installed.
enum Delivery { AsText, AsUrlList };

// The same file can reach the page as plain text holding a file URL or as a proper URL list, and
// both forms have to work. The object has no parent, so the caller owns it and must keep it alive
// for as long as an event points at it.
QMimeData *dragData(const QString &path, Delivery delivery)
{
    auto *data = new QMimeData;
    if (delivery == AsText)
        data->setText(QUrl::fromLocalFile(path).toString());
    else
        data->setUrls({QUrl::fromLocalFile(path)});
    return data;
}

// Compared character by character with the style sheet of the drop area, so even a change of
// spacing on the page has to be repeated here.
QString restingStyle()
{
    return QStringLiteral("QWidget{border:2px dashed rgba(130,130,130,.4);}QLabel{border:0;}");
}

QString highlightedStyle()
{
    // name() gives the colour as #rrggbb without its alpha, which is the form the page's style
    // sheet must have for the comparison to hold.
    return QStringLiteral("QWidget{border:2px dashed ") + Core::highlightColor(255).name() +
           QStringLiteral(";}QLabel{border:0;}");
}

// Borrowed pointers to the page's children, valid only while the page lives, which is why the
// tests declare it after the page. A child that is renamed on the page, or has another type, is
// found as null here.
struct Ui
{
    explicit Ui(OpenFilePage &page)
        : dropArea(page.findChild<QWidget *>(QStringLiteral("dropArea"))),
          packageIcon(page.findChild<QLabel *>(QStringLiteral("packageIconLabel"))),
          isoIcon(page.findChild<QLabel *>(QStringLiteral("isoIconLabel"))),
          path(page.findChild<QLabel *>(QStringLiteral("pathLabel"))),
          message(page.findChild<QLabel *>(QStringLiteral("messageLabel"))),
          spinner(page.findChild<DSpinner *>(QStringLiteral("spinner"))),
          open(page.findChild<QPushButton *>(QStringLiteral("openButton"))),
          next(page.findChild<QPushButton *>(QStringLiteral("nextButton")))
    {}
    // Asked once, in freshPage(). The other tests use the pointers without asking, so a missing
    // child is best looked for there first.
    bool complete() const
    {
        return dropArea && packageIcon && isoIcon && path && message && spinner && open && next;
    }

    QWidget *dropArea;
    QLabel *packageIcon;
    QLabel *isoIcon;
    QLabel *path;
    QLabel *message;
    DSpinner *spinner;
    QPushButton *open;
    QPushButton *next;
};

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot with a twin ending in
// _data runs once for each row of that twin, and cleanup() follows each of these runs.
class TestOpenFilePage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void freshPage();
    void dragEnter_data();
    void dragEnter();
    void dragLeaveRestores();
    void dropLoadsAndLocks_data();
    void dropLoadsAndLocks();
    void dialog_data();
    void dialog();
    void dialogStartsWhereTheUserLooks();
    void dialogColumnsAreWhole();
    void nextChecksThePackageIsStillThere();
    void runOnceFollowsTheLoad();
    void secondPackageReloads();
    void refusedLoadKeepsNextDisabled();
    void refusalAfterALoadNamesTheRefusedFile_data();
    void refusalAfterALoadNamesTheRefusedFile();
    void noticeDoesNotStopInstalling();
    void warningsLookLikeWarnings();
    void whatKeepsItFromStartingIsSaidFirst_data();
    void whatKeepsItFromStartingIsSaidFirst();
    void packageWithoutUsableIconIsSaid_data();
    void packageWithoutUsableIconIsSaid();
    void signatureIsShown_data();
    void signatureIsShown();
    void metainfoIsShownAsText();

private:
    // Not a slot, so Qt Test does not take it for a test of its own.
    void waitForLoad(const Ui &ui);

    // Owns the directory that holds the files below. Made in initTestCase() and deleted in
    // cleanupTestCase(), so paths under its root stay good for the whole run.
    Sandbox *m_sandbox = nullptr;
    // These files are shared by the tests and must not be changed or removed. A test that needs to
    // delete a package works on a copy.
    QString m_elf;
    QString m_iso;
    QString m_png;
    QString m_text;
    QString m_missing;
};

void TestOpenFilePage::initTestCase()
{
    // The sandbox comes first: the files, icons and settings used later are expected inside it. A
    // failed check in this function makes Qt Test skip the tests altogether.
    m_sandbox = new Sandbox;
    QVERIFY(m_sandbox->isValid());
    QVERIFY(Core::init());
    // Must exist before the first page does, because pages report on this object and the tests
    // listen to its loadFinish signal.
    AppImage::file = new AppImage(this);
    // The two colours differ clearly, so the glow derived from one icon cannot pass for that of
    // the other in dragEnter().
    QVERIFY(writeIconTheme(m_sandbox->root() + QStringLiteral("/icons"),
                           {{QStringLiteral("application-x-executable"), QColor(20, 40, 60)},
                            {QStringLiteral("application-x-iso9660-appimage"), QColor(100, 50, 20)}}));

    const QString files = m_sandbox->root() + QStringLiteral("/files/");
    // The space in this name is carried through the drags too, so the way from path to URL and
    // back has to keep it.
    m_elf = files + QStringLiteral("my package.AppImage");
    m_iso = files + QStringLiteral("iso.AppImage");
    m_png = files + QStringLiteral("icon.png");
    m_text = files + QStringLiteral("notes.AppImage");
    // This path is only named, never written, so that it can stand for a file that does not exist.
    m_missing = files + QStringLiteral("missing.AppImage");
    QVERIFY(writeFile(m_elf, fakePackage('\x02')));
    QVERIFY(writeFile(m_iso, fakePackage('\x01')));
    QVERIFY(writePng(m_png, Qt::red));
    QVERIFY(writeFile(m_text, "just some text\n"));
    // Checks the samples themselves before anything relies on them. If the type check stopped
    // accepting these 64 bytes, the failure would show here and not as a puzzling refusal in a
    // later test.
    QCOMPARE(Core::getFileType(m_elf), Core::AppImageFile);
    QCOMPARE(Core::getFileType(m_iso), Core::IsoAppImageFile);
}

void TestOpenFilePage::cleanup()
{
    // Both hooks are static and hold lambdas that captured a test's local variables by reference.
    // Those locals are gone by now, so a hook left in place would reach into dead memory when a
    // later test clicks a button. Doing this here also covers tests that ended early on a failed
    // check.
    Core::setOpenFileHandler(nullptr);
    OpenFilePage::setInvalidSignatureQuestion(nullptr);
}

void TestOpenFilePage::cleanupTestCase()
{
    // The loader had the test object as parent, but deleting it here takes it off that parent's
    // list, so it is not deleted twice. It goes before the sandbox whose files it has been
    // reading.
    delete AppImage::file;
    AppImage::file = nullptr;
    delete m_sandbox;
}

void TestOpenFilePage::waitForLoad(const Ui &ui)
{
    // Runs the event loop until the spinner is hidden, for 30 seconds at most. Call it only after
    // the load has begun: with the spinner still hidden from before, it returns at once.
    // isHidden() is used because it also works for a page that was never shown. A timeout records
    // the failure and leaves this helper only, so the caller goes on to its next check.
    QTRY_VERIFY_WITH_TIMEOUT(ui.spinner->isHidden(), 30000);
}

void TestOpenFilePage::freshPage()
{
    OpenFilePage page;
    Ui ui(page);
    QVERIFY(ui.complete());
    QVERIFY(!ui.next->isEnabled());
    QVERIFY(ui.open->isEnabled());
    QVERIFY(ui.spinner->isHidden());
    QVERIFY(ui.path->text().isEmpty());
    QVERIFY(ui.message->text().isEmpty());
    // Together with the enabled open button this is the unlocked state that the later tests expect
    // back after a load.
    QVERIFY(page.acceptDrops());
    QCOMPARE(ui.dropArea->styleSheet(), restingStyle());
    QCOMPARE(ui.dropArea->height(), 230);
    QCOMPARE(ui.packageIcon->pixmap(Qt::ReturnByValue).size(), QSize(128, 128));
    QCOMPARE(ui.isoIcon->pixmap(Qt::ReturnByValue).size(), QSize(128, 128));
    QCOMPARE(ui.spinner->size(), QSize(40, 40));
    QCOMPARE(ui.next->size(), QSize(145, 40));
    QCOMPARE(ui.open->size(), QSize(145, 40));
    QCOMPARE(ui.next->text(), QStringLiteral("下一步"));
    QCOMPARE(ui.open->text(), QStringLiteral("打开文件"));
}

void TestOpenFilePage::dragEnter_data()
{
    QTest::addColumn<QString>("file");
    // The enum travels as an int, a type the test table already knows, and is cast back where it
    // is used.
    QTest::addColumn<int>("delivery");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("glowing"); // objectName of the icon label with a shadow, if any

    QTest::newRow("AppImage") << QStringLiteral("elf") << int(AsText) << true
                              << QStringLiteral("packageIconLabel");
    QTest::newRow("ISO AppImage") << QStringLiteral("iso") << int(AsText) << true
                                  << QStringLiteral("isoIconLabel");
    QTest::newRow("AppImage as URL list")
        << QStringLiteral("elf") << int(AsUrlList) << true << QStringLiteral("packageIconLabel");
    QTest::newRow("ISO as URL list") << QStringLiteral("iso") << int(AsUrlList) << true
                                     << QStringLiteral("isoIconLabel");
    QTest::newRow("PNG") << QStringLiteral("png") << int(AsText) << false << QString();
    // The name has the right ending and the content is plain text, so this row fails if the page
    // judges a file by its name.
    QTest::newRow("text named .AppImage") << QStringLiteral("text") << int(AsText) << false << QString();
    QTest::newRow("missing file") << QStringLiteral("missing") << int(AsText) << false << QString();
}

void TestOpenFilePage::dragEnter()
{
    QFETCH(QString, file);
    QFETCH(int, delivery);
    QFETCH(bool, accepted);
    QFETCH(QString, glowing);

    const QMap<QString, QString> files{{QStringLiteral("elf"), m_elf},
                                       {QStringLiteral("iso"), m_iso},
                                       {QStringLiteral("png"), m_png},
                                       {QStringLiteral("text"), m_text},
                                       {QStringLiteral("missing"), m_missing}};
    OpenFilePage page;
    Ui ui(page);
    // Start from a highlight of the other kind, so that a refused drag has something to switch off.
    page.setHover(glowing == QLatin1String("packageIconLabel") ? ui.isoIcon : ui.packageIcon);

    QScopedPointer<QMimeData> data(dragData(files.value(file), Delivery(delivery)));
    // The event only points at the data and does not own it, so the scoped pointer must outlive
    // it. sendEvent() delivers straight away, and the results can be read on the next line.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data.data(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&page, &enter);

    QCOMPARE(enter.isAccepted(), accepted);
    QCOMPARE(ui.dropArea->styleSheet(), accepted ? highlightedStyle() : restingStyle());
    for (QLabel *label : {ui.packageIcon, ui.isoIcon}) {
        auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(label->graphicsEffect());
        // At most one icon may glow. With an empty glowing, as in the refused rows, this branch is
        // taken for both labels and neither may keep an effect.
        if (label->objectName() != glowing) {
            QVERIFY2(!shadow, qPrintable(label->objectName()));
            continue;
        }
        QVERIFY(shadow);
        QCOMPARE(shadow->offset(), QPointF(0, 5));
        QCOMPARE(shadow->blurRadius(), 100.0);
        // The glow is derived from the icon on display, so the expectation is worked out from the
        // same pixmap and does not depend on the icon theme. The alpha is set to full because the
        // comparison covers that channel too.
        QColor expected = Core::pixmapMainColor(label->pixmap(Qt::ReturnByValue), 1.8f);
        expected.setAlpha(255);
        QCOMPARE(shadow->color(), expected);
    }
    // Hovering is only a hint: the path appears once something is dropped or opened.
    QVERIFY(ui.path->text().isEmpty());
}

void TestOpenFilePage::dragLeaveRestores()
{
    OpenFilePage page;
    Ui ui(page);
    QScopedPointer<QMimeData> data(dragData(m_iso, AsText));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data.data(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&page, &enter);
    // Makes sure there is a glow to take away. Without this the checks after the leave event would
    // also pass on a page that had ignored the drag.
    QVERIFY(ui.isoIcon->graphicsEffect());

    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(&page, &leave);
    QCOMPARE(ui.dropArea->styleSheet(), restingStyle());
    QVERIFY(!ui.isoIcon->graphicsEffect());
    QVERIFY(!ui.packageIcon->graphicsEffect());
    QVERIFY(page.acceptDrops());
}

void TestOpenFilePage::dropLoadsAndLocks_data()
{
    QTest::addColumn<int>("delivery");

    QTest::newRow("text") << int(AsText);
    QTest::newRow("URL list") << int(AsUrlList);
}

void TestOpenFilePage::dropLoadsAndLocks()
{
    QFETCH(int, delivery);

    OpenFilePage page;
    Ui ui(page);
    QScopedPointer<QMimeData> data(dragData(m_elf, Delivery(delivery)));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data.data(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&page, &enter);
    // The spy is set up before the drop so that it is in place when the load starts. The wait()
    // further down looks for a new signal, so it would time out if loadFinish were sent within the
    // drop itself.
    QSignalSpy finished(AppImage::file, &AppImage::loadFinish);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, data.data(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&page, &drop);

    // No event loop runs between the drop and wait(), so these checks see the page in its locked
    // state. A second package cannot be dropped or chosen while the first is loading.
    QCOMPARE(ui.dropArea->styleSheet(), restingStyle());
    QVERIFY(!ui.packageIcon->graphicsEffect());
    QCOMPARE(ui.path->text(), QStringLiteral("文件路径：") + m_elf);
    QCOMPARE(page.packagePath(), m_elf);
    QVERIFY(!ui.next->isEnabled());
    QVERIFY(!ui.open->isEnabled());
    QVERIFY(!page.acceptDrops());
    // The page is never shown in this test, so isVisible() would be false whatever the spinner
    // did. isVisibleTo() asks whether it would show if the page did.
    QVERIFY(ui.spinner->isVisibleTo(&page));
    QVERIFY(ui.spinner->isPlaying());

    QVERIFY(finished.wait(30000));
    QVERIFY(ui.spinner->isHidden());
    QVERIFY(!ui.spinner->isPlaying());
    QVERIFY(ui.open->isEnabled());
    QVERIFY(page.acceptDrops());
    // Whatever loading made of the fake package, the page reports it and lets the user go on.
    QVERIFY(!AppImage::file->loadRefused());
    QVERIFY(ui.next->isEnabled());
    QCOMPARE(ui.message->text(), AppImage::file->loadError());
    QCOMPARE(ui.path->text(), QStringLiteral("文件路径：") + m_elf);
}

void TestOpenFilePage::dialog_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<QString>("message"); // "%1" stands for the file's path

    // A refusal names the refused file first.
    QTest::newRow("cancelled") << QString() << false << QString();
    QTest::newRow("AppImage") << QStringLiteral("elf") << true << QString();
    // The test handler returns a path whatever the filter says, just as a user can type a name the
    // filter would hide. The page therefore has to check the file itself.
    QTest::newRow("text file typed in")
        << QStringLiteral("text") << false << QStringLiteral("notes.AppImage: 该文件不是 AppImage 软件包。");
    QTest::newRow("PNG typed in") << QStringLiteral("png") << false
                                  << QStringLiteral("icon.png: 该文件不是 AppImage 软件包。");
    // Here the file is named twice: by its bare name in front, then by its full path, which takes
    // the place of %1 inside the sentence.
    QTest::newRow("missing file typed in")
        << QStringLiteral("missing") << false << QStringLiteral("missing.AppImage: 文件 %1 不存在。");
}

void TestOpenFilePage::dialog()
{
    QFETCH(QString, file);
    QFETCH(bool, loads);
    QFETCH(QString, message);

    const QMap<QString, QString> files{{QStringLiteral("elf"), m_elf},
                                       {QStringLiteral("png"), m_png},
                                       {QStringLiteral("text"), m_text},
                                       {QStringLiteral("missing"), m_missing}};
    QStringList asked;
    // Stands in for the real dialog, which would block the test waiting for a user. For the
    // cancelled row the key is not in the map, so value() gives an empty string, which is how the
    // handler says that nothing was chosen.
    Core::setOpenFileHandler([&](const QString &caption, const QString &filter) {
        asked << caption << filter;
        return files.value(file);
    });

    OpenFilePage page;
    Ui ui(page);
    QSignalSpy finished(AppImage::file, &AppImage::loadFinish);
    QTest::mouseClick(ui.open, Qt::LeftButton);
    // Comparing the whole list also shows that the dialog was asked for once: a second call would
    // leave four strings in it.
    QCOMPARE(asked, (QStringList{QStringLiteral("打开软件包"), QStringLiteral("软件包(*.appimage)")}));

    // One flag describes the whole page: if a load began, the spinner is on and both ways of
    // opening are shut, otherwise the page is as free as before. Next stays off in either case, as
    // nothing has finished loading yet.
    QCOMPARE(ui.spinner->isVisibleTo(&page), loads);
    QCOMPARE(ui.open->isEnabled(), !loads);
    QCOMPARE(page.acceptDrops(), !loads);
    QVERIFY(!ui.next->isEnabled());
    QCOMPARE(ui.message->text(),
             message.contains(QLatin1String("%1")) ? message.arg(files.value(file)) : message);
    QCOMPARE(ui.path->text(), loads ? QStringLiteral("文件路径：") + m_elf : QString());
    if (loads) {
        // Waiting here also leaves the shared loader idle for the next row. One signal means that
        // one click made one load.
        waitForLoad(ui);
        QCOMPARE(finished.count(), 1);
    } else {
        QCOMPARE(page.packagePath(), QString());
    }
}

void TestOpenFilePage::dialogStartsWhereTheUserLooks()
{
    const QString key = QStringLiteral("dialogs/lastFolder");
    // Without a remembered folder the first dialog has to fall back on the downloads folder,
    // whatever earlier tests opened.
    QSettings().remove(key);
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // Checked before mkpath(), so that the test creates a folder only inside the sandbox and not
    // in the home directory of whoever runs it.
    QVERIFY(downloads.startsWith(m_sandbox->root()));
    QVERIFY(QDir().mkpath(downloads));
    QStringList startedIn;
    Core::setOpenFileHandler([&](const QString &, const QString &) {
        // The folder is read while the handler runs, which is the moment a real dialog would need
        // it. Reading it after the click would give the folder remembered from the file just
        // chosen.
        startedIn << Core::openFileFolder();
        return m_elf;
    });
    OpenFilePage page;
    Ui ui(page);
    // The first time where downloads are.
    QTest::mouseClick(ui.open, Qt::LeftButton);
    waitForLoad(ui);
    // value() gives an empty string when the handler was not called, so a missing dialog fails the
    // comparison and does not stop the program.
    QCOMPARE(startedIn.value(0), downloads);
    // Then where the last package was found.
    QTest::mouseClick(ui.open, Qt::LeftButton);
    waitForLoad(ui);
    QCOMPARE(startedIn.value(1), QFileInfo(m_elf).absolutePath());
    // If the two folders were the same, the check above would pass even with nothing remembered.
    QVERIFY(QFileInfo(m_elf).absolutePath() != downloads);
    // A folder removed since is no place to start.
    QSettings().setValue(key, m_sandbox->root() + QStringLiteral("/gone"));
    QTest::mouseClick(ui.open, Qt::LeftButton);
    waitForLoad(ui);
    QCOMPARE(startedIn.value(2), downloads);
    // A cancelled dialog forgets nothing.
    Core::setOpenFileHandler([&](const QString &, const QString &) { return QString(); });
    QTest::mouseClick(ui.open, Qt::LeftButton);
    QCOMPARE(QSettings().value(key).toString(), QFileInfo(m_elf).absolutePath());
}

void TestOpenFilePage::dialogColumnsAreWhole()
{
    // The widget dialog, as Qt shows it where the desktop offers none: a large package and a long
    // name beside it.
    const QString folder = m_sandbox->root() + QStringLiteral("/columns");
    QVERIFY(QDir().mkpath(folder));
    QFile large(folder + QStringLiteral("/Krita-5.2.2-x86_64.AppImage"));
    QVERIFY(large.open(QIODevice::WriteOnly));
    // resize() sets the length without writing the content: 224 * 1024 * 1024 + 12345 gives
    // 234893369 bytes, enough for a wide text in the size column at little cost.
    QVERIFY(large.resize(qint64(224) * 1024 * 1024 + 12345));
    large.close();
    QVERIFY(writeFile(folder + QStringLiteral("/a-package-with-a-name-long-enough-to-want-the-room.AppImage"),
                      "x"));
    QFileDialog dialog(nullptr, QStringLiteral("打开软件包"), folder, QStringLiteral("软件包(*.appimage)"));
    // Only Qt's own dialog has widgets to look into. With a native one the "treeView" looked up
    // below would not be there to measure.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    Core::fitOpenFileDialog(&dialog);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *details = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    QVERIFY(details);
    // The file model reads the folder in the background, so the rows arrive some time after the
    // dialog is shown. Two rows also show that the lower-case filter lets names ending in
    // .AppImage through.
    QTRY_COMPARE(details->model()->rowCount(details->rootIndex()), 2);
    QHeaderView *header = details->header();
    QStyleOptionViewItem option;
    // The size hints depend on font and metrics, so the option takes them from the view. A default
    // option could measure with another font and give a width that does not match what is drawn.
    option.initFrom(details);
    option.font = details->font();
    option.fontMetrics = details->fontMetrics();
    // What a cell needs to show its text whole, as its delegate measures it.
    const auto needed = [&](int column) {
        int widest = 0;
        for (int row = 0; row < details->model()->rowCount(details->rootIndex()); ++row) {
            const QModelIndex index = details->model()->index(row, column, details->rootIndex());
            widest = qMax(widest, details->itemDelegate()->sizeHint(option, index).width());
        }
        return widest;
    };
    // Starts at 1 because column 0, the name, is allowed to be cut short and gets its own check
    // below. The widths may settle only after the rows are in, so each visible column is tried
    // repeatedly and both sides are measured afresh.
    for (int column = 1; column < header->count(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        QTRY_VERIFY2(header->sectionSize(column) >= needed(column),
                     qPrintable(QStringLiteral("column %1: %2 of %3")
                                    .arg(column)
                                    .arg(header->sectionSize(column))
                                    .arg(needed(column))));
    }
    // The name has what is left, and that is the most.
    QVERIFY(header->sectionSize(0) > header->sectionSize(1));
}

void TestOpenFilePage::nextChecksThePackageIsStillThere()
{
    const QString copy = m_sandbox->root() + QStringLiteral("/files/copy.AppImage");
    // A copy, because the test deletes it and the shared sample is still needed. QFile::copy()
    // does not overwrite, so the target name must not be in use by another test.
    QVERIFY(QFile::copy(m_elf, copy));
    OpenFilePage page;
    Ui ui(page);
    QSignalSpy next(&page, &OpenFilePage::next);
    page.open(copy);
    waitForLoad(ui);
    QVERIFY(ui.next->isEnabled());

    QTest::mouseClick(ui.next, Qt::LeftButton);
    QCOMPARE(next.count(), 1);
    // The signal carries the path, so whoever receives it needs not ask the page which package was
    // meant.
    QCOMPARE(next.first().first().toString(), copy);

    QVERIFY(QFile::remove(copy));
    // The button is still enabled, since the page has not noticed the removal. It looks for the
    // file at the click, sends no signal and then turns Next off, while the ways to open another
    // package stay available.
    QTest::mouseClick(ui.next, Qt::LeftButton);
    QCOMPARE(next.count(), 1);
    QVERIFY(!ui.next->isEnabled());
    QVERIFY(ui.open->isEnabled());
    QVERIFY(page.acceptDrops());
    QCOMPARE(ui.path->text(), QStringLiteral("文件路径：") + copy);

    // Opening another package makes "下一步" available again once it has loaded.
    page.open(m_elf);
    // Checked straight after open(), before the event loop runs: the choice of a new package is
    // not enough, its load has to finish.
    QVERIFY(!ui.next->isEnabled());
    waitForLoad(ui);
    QVERIFY(ui.next->isEnabled());
    QTest::mouseClick(ui.next, Qt::LeftButton);
    QCOMPARE(next.count(), 2);
    QCOMPARE(next.last().first().toString(), m_elf);
}

void TestOpenFilePage::runOnceFollowsTheLoad()
{
    const QString copy = m_sandbox->root() + QStringLiteral("/files/once.AppImage");
    QVERIFY(QFile::copy(m_elf, copy));
    OpenFilePage page;
    Ui ui(page);
    // Not part of Ui, so it is looked up and checked here on its own.
    auto *runOnceButton = page.findChild<QPushButton *>(QStringLiteral("runOnceButton"));
    QVERIFY(runOnceButton);
    QCOMPARE(runOnceButton->text(), QStringLiteral("仅运行一次"));
    // Nothing to run before a package has loaded, nor while it loads.
    QVERIFY(!runOnceButton->isEnabled());
    QSignalSpy next(&page, &OpenFilePage::next);
    QSignalSpy runOnce(&page, &OpenFilePage::runOnce);
    page.open(copy);
    QVERIFY(!runOnceButton->isEnabled());
    waitForLoad(ui);
    QVERIFY(runOnceButton->isEnabled());

    // Running it leaves the page where it is: the package can still be installed.
    QTest::mouseClick(runOnceButton, Qt::LeftButton);
    QCOMPARE(runOnce.count(), 1);
    QCOMPARE(runOnce.first().first().toString(), copy);
    // The two signals are separate: a click on one button must not also send the other one's
    // signal.
    QCOMPARE(next.count(), 0);
    QVERIFY(ui.next->isEnabled());

    // A package removed since it loaded is not started.
    QVERIFY(QFile::remove(copy));
    // The same check at the moment of the click as for Next, this time seen from the other button.
    QTest::mouseClick(runOnceButton, Qt::LeftButton);
    QCOMPARE(runOnce.count(), 1);
    QVERIFY(!runOnceButton->isEnabled());
}

void TestOpenFilePage::secondPackageReloads()
{
    OpenFilePage page;
    Ui ui(page);
    page.open(m_elf);
    waitForLoad(ui);

    // A refusal leaves the loaded package as it was, and a new package clears the message.
    page.open(m_text);
    QVERIFY(!ui.message->text().isEmpty());
    // A refused file never reaches the loader, so the package loaded before remains the one that
    // Next would pass on.
    QVERIFY(ui.next->isEnabled());
    QCOMPARE(page.packagePath(), m_elf);

    QSignalSpy finished(AppImage::file, &AppImage::loadFinish);
    page.open(m_iso);
    // The refusal of the text file must be gone by now. From here on the label repeats what the
    // shared loader reports for the new package.
    QCOMPARE(ui.message->text(), AppImage::file->loadError());
    QVERIFY(!ui.next->isEnabled());
    QVERIFY(!ui.open->isEnabled());
    QVERIFY(ui.spinner->isVisibleTo(&page));
    QCOMPARE(ui.path->text(), QStringLiteral("文件路径：") + m_iso);
    QVERIFY(finished.wait(30000));
    QVERIFY(ui.spinner->isHidden());
    // The outcome for the ISO sample is not assumed: Next has to agree with the loader whether it
    // refused the package or not.
    QCOMPARE(ui.next->isEnabled(), !AppImage::file->loadRefused());
    QCOMPARE(ui.message->text(), AppImage::file->loadError());
}

void TestOpenFilePage::refusedLoadKeepsNextDisabled()
{
    OpenFilePage page;
    Ui ui(page);
    // Loading itself refuses a file that is no package, and says why.
    QSignalSpy finished(AppImage::file, &AppImage::loadFinish);
    // Goes to the shared loader directly, past the check that open() makes first, so this reaches
    // the refusal inside loading. The page did not start this load and still has to follow it,
    // because it listens to the shared object.
    AppImage::file->load(m_text);
    QVERIFY(finished.wait(30000));
    QVERIFY(AppImage::file->loadRefused());
    QVERIFY(!AppImage::file->loadError().isEmpty());
    QCOMPARE(ui.message->text(), AppImage::file->loadError());
    QVERIFY(!ui.next->isEnabled());
    QVERIFY(ui.open->isEnabled());
    QVERIFY(page.acceptDrops());
}

void TestOpenFilePage::refusalAfterALoadNamesTheRefusedFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("shownName");

    QTest::newRow("text file") << QStringLiteral("text") << QStringLiteral("notes.AppImage");
    QTest::newRow("picture") << QStringLiteral("png") << QStringLiteral("icon.png");
    // For a missing file the message also holds the full path. It still has to begin with the bare
    // name, like the other two.
    QTest::newRow("missing file") << QStringLiteral("missing") << QStringLiteral("missing.AppImage");
}

void TestOpenFilePage::refusalAfterALoadNamesTheRefusedFile()
{
    QFETCH(QString, file);
    QFETCH(QString, shownName);

    const QMap<QString, QString> files{{QStringLiteral("png"), m_png},
                                       {QStringLiteral("text"), m_text},
                                       {QStringLiteral("missing"), m_missing}};
    OpenFilePage page;
    Ui ui(page);
    page.open(m_elf);
    waitForLoad(ui);

    // Shown under the loaded package's path, the message must not read as a word about that package.
    page.open(files.value(file));
    QVERIFY2(ui.message->text().startsWith(shownName + QStringLiteral(": ")), qPrintable(ui.message->text()));
    // The path label goes on naming the loaded package, so its name in the message would make the
    // refusal look as if it were about that one.
    QVERIFY(!ui.message->text().contains(QStringLiteral("my package.AppImage")));
    QCOMPARE(ui.path->text(), QStringLiteral("文件路径：") + m_elf);
    QCOMPARE(page.packagePath(), m_elf);
    QVERIFY(ui.next->isEnabled());
}

void TestOpenFilePage::noticeDoesNotStopInstalling()
{
    OpenFilePage page;
    Ui ui(page);
    page.open(fixture(QStringLiteral("rich-i386.AppImage")));
    waitForLoad(ui);
    // An empty loadError() beside a filled message shows that the label has two sources: errors
    // from loading and notices about a package that loaded well.
    QVERIFY(AppImage::file->loadError().isEmpty());
    QVERIFY2(ui.message->text().contains(QStringLiteral("i386")), qPrintable(ui.message->text()));
    QVERIFY(ui.next->isEnabled());
}

namespace {

// The colour of most of a label's text: its pixels that differ most from the background.
QColor textColour(QLabel *label)
{
    // grab() renders the label as it stands, style sheet included, so the label needs a real size.
    // The corner pixel is taken as background, which holds as long as no text reaches into it.
    const QImage image = label->grab().toImage();
    const QColor background = image.pixelColor(0, 0);
    QMap<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int distance = qAbs(c.red() - background.red()) + qAbs(c.green() - background.green()) +
                                 qAbs(c.blue() - background.blue());
            // The distance is the sum over three channels, 765 at most. On white, a faint edge
            // pixel of (230, 230, 230) is 75 away and is dropped, while black text is 765 away and
            // is counted. This keeps the soft edges of letters from outvoting the text colour.
            if (distance > 200)
                ++counts[c.rgb()];
        }
    }
    QRgb most = 0;
    int mostCount = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // With equal counts the smaller colour value wins, because the map is walked in key order
        // and a later entry must be strictly more frequent.
        if (it.value() > mostCount) {
            most = it.key();
            mostCount = it.value();
        }
    }
    // An invalid colour means that no pixel stood out, for instance in an empty label. The caller
    // checks for it before comparing channels.
    return mostCount > 0 ? QColor(most) : QColor();
}

} // namespace

void TestOpenFilePage::warningsLookLikeWarnings()
{
    // Another processor is a warning; a package that asks not to be integrated, a fact.
    const QString package = m_sandbox->root() + QStringLiteral("/files/quiet-i386.AppImage");
    QString error;
    // Machine number 3 is i386 in the ELF header, which gives the warning, and NoDisplay in the
    // desktop entry gives the fact. One package thus fills both labels at once.
    QVERIFY2(makePackage(package, QStringLiteral("elf"),
                         {"--shape", "appimagetool", "--app-id", "quiet", "--machine", "3", "--entry-line",
                          "NoDisplay=true"},
                         &error),
             qPrintable(error));
    OpenFilePage page;
    // Unlike most tests here, this one shows the page: the colours are read from drawn pixels, so
    // the labels must be laid out and styled first.
    page.resize(760, 480);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    Ui ui(page);
    page.open(package);
    waitForLoad(ui);
    auto *facts = page.findChild<QLabel *>(QStringLiteral("noticeFactsLabel"));
    QVERIFY(facts);
    QVERIFY2(ui.message->text().startsWith(QStringLiteral("该软件包是为 i386 处理器构建的")),
             qPrintable(ui.message->text()));
    // The fact has to be in its own label and nowhere else. If both stood in the warning label, it
    // would take on the warning colour.
    QVERIFY2(!ui.message->text().contains(QStringLiteral("不希望被集成")), qPrintable(ui.message->text()));
    QVERIFY2(facts->text().contains(QStringLiteral("不希望被集成")), qPrintable(facts->text()));
    const QColor warning = textColour(ui.message);
    const QColor plain = textColour(facts);
    QVERIFY(warning.isValid() && plain.isValid());
    // Reddish against the plain text's grey or black.
    QVERIFY2(warning.red() > warning.blue() + 60 && warning != plain,
             qPrintable(warning.name() + QLatin1Char(' ') + plain.name()));
    QVERIFY2(qAbs(plain.red() - plain.blue()) < 40, qPrintable(plain.name()));
    // Warm, yet read as easily as text must be (WCAG AA).
    const QColor background = ui.message->grab().toImage().pixelColor(0, 0);
    // The contrast is worked out from the drawn text and background, so the label's style and the
    // theme in use both count.
    QVERIFY2(Core::contrast(warning, background) >= 4.4,
             qPrintable(QStringLiteral("%1 on %2").arg(warning.name(), background.name())));
}

void TestOpenFilePage::whatKeepsItFromStartingIsSaidFirst_data()
{
    QTest::addColumn<QStringList>("options"); // of the fixture tool, elf kind
    QTest::addColumn<QString>("first");       // a word of the first warning
    QTest::addColumn<QString>("promise");     // whether our own entry is promised: "" none

    // Shared by two rows, so that they differ only in the options added to it. The misspelt entry
    // is what brings the promise of an entry of our own into the message.
    const QStringList app{"--shape", "appimagetool", "--app-id", "q", "--app-name", "Q", "--misspell-entry"};
    QTest::newRow("old runtime, zstd payload")
        << (app + QStringList{"--comp", "zstd", "--runtime-carries", "old"}) << "无法解压 zstd"
        << "本程序生成的启动项";
    QTest::newRow("broken entry, no AppRun: no promise")
        << QStringList{"--png", "q.png"} << "没有可以运行的 AppRun"
        << "";
    // The same package as in the first row, but for machine number 183, which is arm64 in the ELF
    // header. The zstd warning still applies, so this row is about order: the processor has to
    // come before it.
    QTest::newRow("another processor first of all")
        << (app + QStringList{"--comp", "zstd", "--runtime-carries", "old", "--machine", "183"}) << "arm64"
        << "本程序生成的启动项";
}

void TestOpenFilePage::whatKeepsItFromStartingIsSaidFirst()
{
    QFETCH(QStringList, options);
    QFETCH(QString, first);
    QFETCH(QString, promise);
    const QString package =
        m_sandbox->root() + QStringLiteral("/files/") +
        QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')) +
        QStringLiteral(".AppImage");
    QString error;
    QVERIFY2(makePackage(package, QStringLiteral("elf"), options, &error), qPrintable(error));
    OpenFilePage page;
    Ui ui(page);
    page.open(package);
    waitForLoad(ui);
    const QString said = ui.message->text();
    // Warnings are separated by line breaks and the most serious one leads, so only the first line
    // is searched for the expected words.
    QVERIFY2(said.section(QLatin1Char('\n'), 0, 0).contains(first), qPrintable(said));
    // Searches the whole message, as the promise may stand on any line. Of the promise column only
    // its being empty or not is used here.
    QCOMPARE(said.contains(QStringLiteral("本程序生成的启动项")), !promise.isEmpty());
    // Told, not refused: the user may still go on.
    QVERIFY(ui.next->isEnabled());
}

void TestOpenFilePage::packageWithoutUsableIconIsSaid_data()
{
    QTest::addColumn<QStringList>("madeWith"); // fixture tool options; empty: the rich fixture
    QTest::addColumn<bool>("said");

    const QStringList handMade{"--shape", "appimagetool", "--app-id", "helloworld", "--icon-kind", "svg"};
    // The icon file is there but has no content, so finding a file of the right name is not enough
    // to count as having an icon.
    QTest::newRow("empty SVG icon") << handMade + QStringList{"--file", "helloworld.svg", ""} << true;
    QTest::newRow("SVG icon that cannot be drawn")
        << handMade +
               QStringList{"--file", "helloworld.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect"}
        << true;
    // The counter-check: with a good icon the sentence must be absent, so a page that always
    // showed it would fail here.
    QTest::newRow("a picture that can be drawn") << QStringList() << false;
}

void TestOpenFilePage::packageWithoutUsableIconIsSaid()
{
    QFETCH(QStringList, madeWith);
    QFETCH(bool, said);

    QString package = fixture(QStringLiteral("rich.AppImage"));
    if (!madeWith.isEmpty()) {
        package = m_sandbox->root() + QStringLiteral("/files/") +
                  QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".AppImage");
        QString error;
        QVERIFY2(makePackage(package, QStringLiteral("elf"), madeWith, &error), qPrintable(error));
    }
    OpenFilePage page;
    Ui ui(page);
    page.open(package);
    waitForLoad(ui);
    // Rules out a failed load, so that the facts label is read for a package that was really
    // examined.
    QVERIFY2(AppImage::file->loadError().isEmpty(), qPrintable(AppImage::file->loadError()));
    // A fact, told with the package's other facts.
    const QString facts = page.findChild<QLabel *>(QStringLiteral("noticeFactsLabel"))->text();
    QCOMPARE(facts.contains(QStringLiteral("软件包没有可用的图标，将使用通用图标。")), said);
    // Not a reason to stop: the generic icon stands in.
    QVERIFY(ui.next->isEnabled());
}

void TestOpenFilePage::signatureIsShown_data()
{
    // "", "alice", "no key" (a signature with no key to check it by) or "changed" (alice's, then a
    // byte of the package changed)
    QTest::addColumn<QString>("signing");
    QTest::addColumn<QString>("shown"); // the label starts with it
    QTest::addColumn<bool>("asked");    // whether going on asks first
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("goesOn");
    QTest::addColumn<QString>("button"); // the one clicked: "下一步" or "仅运行一次"
    // In rows that are not asked, answer is false while goesOn is true, so these also show that
    // the answer plays no part unless the question was put.
    QTest::newRow("unsigned") << ""
                              << "未签名" << false << false << true << "nextButton";
    QTest::newRow("signed") << "alice"
                            << "已签名，密钥指纹：" << false << false << true << "nextButton";
    QTest::newRow("no key: cannot be checked, goes on like unsigned")
        << "no key"
        << "已签名，但无法核对" << false << false << true << "nextButton";
    QTest::newRow("invalid, the user stays") << "changed"
                                             << "签名无效：" << true << false << false << "nextButton";
    QTest::newRow("invalid, the user goes on") << "changed"
                                               << "签名无效：" << true << true << true << "nextButton";
    // Running a changed package is as unsafe as installing it.
    QTest::newRow("invalid, run once asks, the user stays")
        << "changed"
        << "签名无效：" << true << false << false << "runOnceButton";
    QTest::newRow("invalid, run once asks, the user goes on")
        << "changed"
        << "签名无效：" << true << true << true << "runOnceButton";
    QTest::newRow("signed, run once asks nothing")
        << "alice"
        << "已签名，密钥指纹：" << false << false << true << "runOnceButton";
}

void TestOpenFilePage::signatureIsShown()
{
    QFETCH(QString, signing);
    QFETCH(QString, shown);
    QFETCH(bool, asked);
    QFETCH(bool, answer);
    QFETCH(bool, goesOn);
    QFETCH(QString, button);

    // One key for every row: gpg makes a second key of one name only when asked to.
    static const QString fingerprint =
        makeSigningKey(m_sandbox->root() + QStringLiteral("/gnupg"), QStringLiteral("alice"));
    // A fingerprint of this key kind has 40 hexadecimal digits. Another length means that the key
    // was not made, and the rows below would then fail for the wrong reason.
    QCOMPARE(fingerprint.size(), 40);
    const QString junk = m_sandbox->root() + QStringLiteral("/signature.asc");
    // A well-formed detached signature, but made over the picture and not over the package. It is
    // made anew for each row, and --yes lets gpg replace the file left by the one before.
    QCOMPARE(run(QStringLiteral("gpg"),
                 {QStringLiteral("--batch"), QStringLiteral("--yes"), QStringLiteral("--armor"),
                  QStringLiteral("--detach-sign"), QStringLiteral("--output"), junk, m_png}),
             0);
    // Stays empty for the unsigned row, which matches none of the cases below.
    QStringList options;
    if (signing == QLatin1String("alice"))
        options = QStringList{QStringLiteral("--sign"), QStringLiteral("alice@orvexa.test")};
    else if (signing == QLatin1String("no key"))
        options = QStringList{QStringLiteral("--signature"), junk};
    else if (signing == QLatin1String("changed"))
        options = QStringList{QStringLiteral("--sign"), QStringLiteral("alice@orvexa.test"),
                              QStringLiteral("--garble"), QStringLiteral("200"), QStringLiteral("1")};
    // One file name for all rows: the package is built anew each time, with the signing options of
    // the current row.
    const QString package = m_sandbox->root() + QStringLiteral("/files/signing.AppImage");
    QVERIFY(makeDemoVersion(package, 1, options));

    QStringList questions;
    // Takes the place of the question box, counts how often it is asked and gives the row's
    // answer. It captures locals by reference, so cleanup() has to remove it again.
    OpenFilePage::setInvalidSignatureQuestion([&](const QString &why) {
        questions << why;
        return answer;
    });
    OpenFilePage page;
    Ui ui(page);
    QSignalSpy next(&page, &OpenFilePage::next);
    QSignalSpy runOnce(&page, &OpenFilePage::runOnce);
    page.open(package);
    waitForLoad(ui);
    auto *label = page.findChild<QLabel *>(QStringLiteral("signatureLabel"));
    QVERIFY(label->text().startsWith(shown));
    if (signing == QLatin1String("alice"))
        QVERIFY(label->text().remove(QLatin1Char(' ')).endsWith(fingerprint));
    auto *clicked = page.findChild<QPushButton *>(button);
    QVERIFY(clicked);
    QTest::mouseClick(clicked, Qt::LeftButton);
    QCOMPARE(questions.size(), asked ? 1 : 0);
    const bool runs = button == QLatin1String("runOnceButton");
    // Example: for "changed" with the answer true and runOnceButton, goesOn and runs are both
    // true, which gives no next and one runOnce. If the user stays, both counts are zero.
    QCOMPARE(next.count(), goesOn && !runs ? 1 : 0);
    QCOMPARE(runOnce.count(), goesOn && runs ? 1 : 0);
}

void TestOpenFilePage::metainfoIsShownAsText()
{
    // A package's words are its own, markup included: shown, never obeyed.
    const QString path = m_sandbox->root() + QStringLiteral("/files/told.AppImage");
    QString error;
    // The summary holds two kinds of markup. The escaped img becomes literal angle brackets once
    // the XML is read, and b is a real element inside the summary, of which only the word is to
    // remain.
    QVERIFY2(makePackage(path, QStringLiteral("elf"),
                         {QStringLiteral("--shape"), QStringLiteral("linuxdeploy"),
                          QStringLiteral("--app-id"), QStringLiteral("org.example.Told"),
                          QStringLiteral("--app-name"), QStringLiteral("Told"), QStringLiteral("--file"),
                          QStringLiteral("usr/share/metainfo/org.example.Told.appdata.xml"),
                          QStringLiteral("<component><summary>&lt;img src=x&gt; Tells <b>all</b></summary>"
                                         "<developer_name>Tell &amp; Co</developer_name>"
                                         "<project_license>MIT</project_license>"
                                         "<url type=\"homepage\">https://told.example.org/?a=1&amp;b=2</url>"
                                         "<releases><release version=\"3.1\"/></releases></component>")},
                         &error),
             qPrintable(error));
    OpenFilePage page;
    Ui ui(page);
    auto *metainfo = page.findChild<QLabel *>(QStringLiteral("metainfoLabel"));
    QVERIFY(metainfo);
    page.open(path);
    waitForLoad(ui);
    QVERIFY(metainfo->isVisibleTo(&page));
    QTextDocument shown;
    // The label's text is HTML, so it is passed through a document to get what a user would read.
    // Had the brackets not been escaped again for the label, img would be taken as a picture and
    // its text would be missing here.
    shown.setHtml(metainfo->text());
    const QString text = shown.toPlainText();
    QVERIFY2(text.contains(QStringLiteral("<img src=x> Tells all")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("版本 3.1 · 开发者：Tell & Co · 许可证：MIT")), qPrintable(text));
    // The address is looked for in the raw label text, since the plain text keeps no link targets.
    // Its ampersand has to be written as an entity there, because it stands inside an HTML
    // attribute.
    QVERIFY(metainfo->text().contains(QStringLiteral("href=\"https://told.example.org/?a=1&amp;b=2\"")));

    // The next package, without metainfo, shows none of it.
    page.open(m_elf);
    waitForLoad(ui);
    // The same page is used again on purpose: text left over from the first package would be read
    // as belonging to the second.
    QVERIFY(!metainfo->isVisibleTo(&page));
}

// Supplies main() with an application object and runs the class above. The moc output is included
// after it because a class with Q_OBJECT that is declared in a .cpp file needs its meta-object
// code in the same unit.
QTEST_MAIN(TestOpenFilePage)
#include "tst_openfilepage.moc"
