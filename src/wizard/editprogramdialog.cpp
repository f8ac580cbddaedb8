// SPDX-License-Identifier: GPL-3.0-or-later
#include "editprogramdialog.h"

#include "categorybox.h"
#include "commandlauncher.h"
#include "core.h"
#include "datahome.h"
#include "desktopentry.h"
#include "dialogfit.h"
#include "launchercategories.h"
#include "programedit.h"
#include "shellwords.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Builds a form prefilled from a copy of one installed program and turns what the user altered
// into a ProgramEdit::Change. The copy stays as it was on opening, and both the live warnings and
// save() compare the fields with it. An icon comes either from a chosen file or from a typed theme
// name, and picking one drops the other. save() checks the fields in turn, stops at the first bad
// one with a message in the form, and accepts the dialog only once the change has been applied.
DWIDGET_USE_NAMESPACE

namespace {

// The edge of the preview label and of the pixmaps made for it, so changing the icon does not
// shift the form.
const int kPreviewSize = 64;

QPixmap fallbackIcon()
{
    return QIcon::fromTheme(QStringLiteral("application-x-executable")).pixmap(kPreviewSize, kPreviewSize);
}

} // namespace

// The fields are filled before their signals are connected, so prefilling them triggers neither
// the icon handler nor the warnings. Keep that order when adding a field.
EditProgramDialog::EditProgramDialog(const InstalledProgram &program, QWidget *parent)
    : DDialog(parent), m_program(program)
{
    setObjectName(QStringLiteral("editProgramDialog"));
    setTitle(tr("编辑“%1”").arg(program.name));
    // DTK names its labels for test tools; a screen reader would read those names instead of the texts.
    const QList<QLabel *> dtkLabels = findChildren<QLabel *>();
    for (QLabel *label : dtkLabels)
        label->setAccessibleName(QString());

    m_nameEdit = new QLineEdit(program.name);
    m_nameEdit->setObjectName(QStringLiteral("nameEdit"));

    m_iconPreview = new QLabel;
    m_iconPreview->setObjectName(QStringLiteral("iconPreview"));
    m_iconPreview->setFixedSize(kPreviewSize, kPreviewSize);
    m_iconPreview->setAlignment(Qt::AlignCenter);
    m_iconPreview->setAccessibleName(tr("图标预览"));
    m_iconButton = new QPushButton(tr("选择图标文件…"));
    m_iconButton->setObjectName(QStringLiteral("iconFileButton"));
    // Only a theme's icon has a name to show in the field; a file shows in the preview alone.
    if (!program.icon.contains(QLatin1Char('/')))
        m_themeName = program.icon;
    // For an icon given as a path, such as "/opt/a/icon.png", m_themeName is still empty here and
    // so is the field. save() later compares the field with m_themeName to see whether a name was
    // typed.
    m_iconNameEdit = new QLineEdit(m_themeName);
    m_iconNameEdit->setObjectName(QStringLiteral("iconNameEdit"));
    m_iconNameEdit->setPlaceholderText(tr("或输入图标主题中的图标名称"));
    auto *iconNameLabel = new QLabel(tr("图标名称："));
    iconNameLabel->setBuddy(m_iconNameEdit);
    auto *iconNameRow = new QHBoxLayout;
    iconNameRow->addWidget(iconNameLabel);
    iconNameRow->addWidget(m_iconNameEdit, 1);
    auto *iconChoices = new QVBoxLayout;
    iconChoices->addWidget(m_iconButton, 0, Qt::AlignLeft);
    iconChoices->addLayout(iconNameRow);
    auto *iconRow = new QHBoxLayout;
    iconRow->addWidget(m_iconPreview, 0, Qt::AlignTop);
    iconRow->addLayout(iconChoices, 1);

    m_categoryBox = new QComboBox;
    m_categoryBox->setObjectName(QStringLiteral("categoryBox"));
    CategoryBox::fill(m_categoryBox);
    // As an update keeps it: the key the entry's categories begin with.
    m_categoryKey =
        LauncherCategories::keyFor(DesktopEntry::File::read(program.entry)
                                       .list(QStringLiteral("Desktop Entry"), QStringLiteral("Categories")));
    // The box must be filled before a key can be selected in it. save() compares the box's choice
    // with m_categoryKey, so both have to start from the same key.
    CategoryBox::select(m_categoryBox, m_categoryKey);

    const LaunchSettings &settings = program.record.settings;
    // Written as shell words because readSettings() splits the field as shell words again; an
    // argument that contains a space has to survive that round trip.
    m_argumentsEdit = new QLineEdit(ShellWords::join(settings.arguments));
    m_argumentsEdit->setObjectName(QStringLiteral("argumentsEdit"));
    m_argumentsEdit->setPlaceholderText(tr("例如 --scale 1.5，放在要打开的文件之前"));
    QStringList variables;
    // Each variable becomes one NAME=value word, the form that readSettings() takes apart at the
    // first equals sign.
    for (auto it = settings.environment.cbegin(); it != settings.environment.cend(); ++it)
        variables << it.key() + QLatin1Char('=') + it.value();
    m_environmentEdit = new QLineEdit(ShellWords::join(variables));
    m_environmentEdit->setObjectName(QStringLiteral("environmentEdit"));
    m_environmentEdit->setPlaceholderText(tr("例如 QT_SCALE_FACTOR=1.5"));
    m_realHomeBox = new QCheckBox(tr("使用真实的主目录，而不是私有主目录"));
    m_realHomeBox->setObjectName(QStringLiteral("realHomeBox"));
    m_realHomeBox->setChecked(settings.realHome);
    m_noSandboxBox = new QCheckBox(tr("不使用沙盒启动（Electron 程序）"));
    m_noSandboxBox->setObjectName(QStringLiteral("noSandboxBox"));
    m_noSandboxBox->setChecked(settings.noSandbox);
    m_gpuBox = new QCheckBox(tr("优先使用独立显卡"));
    m_gpuBox->setObjectName(QStringLiteral("gpuBox"));
    m_gpuBox->setChecked(settings.preferNonDefaultGpu);
    // Just the file name is shown: a recorded command "/home/u/bin/foo" appears as "foo".
    // warnAboutChoices() and save() reduce the recorded path in the same way before comparing.
    m_commandEdit = new QLineEdit(QFileInfo(program.record.command).fileName());
    m_commandEdit->setObjectName(QStringLiteral("commandEdit"));
    m_commandEdit->setPlaceholderText(tr("空着则不放进 PATH"));
    // Without a record there is nowhere to keep any of this: only the entry's part can change.
    for (QWidget *field : std::initializer_list<QWidget *>{m_argumentsEdit, m_environmentEdit, m_realHomeBox,
                                                           m_noSandboxBox, m_gpuBox, m_commandEdit})
        field->setEnabled(program.hasRecord);

    m_message = new QLabel;
    m_message->setObjectName(QStringLiteral("errorLabel"));
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_message->hide();

    auto *content = new QWidget;
    auto *form = new QFormLayout(content);
    form->setContentsMargins(0, 0, 0, 0);
    DialogFit::spaceBelowTitle(form, this);
    // Each label is its field's buddy, which names the field for screen readers.
    const auto row = [form](const QString &text, QWidget *field, QLayout *fieldRow = nullptr) {
        auto *label = new QLabel(text);
        label->setBuddy(field);
        // The icon's label has the button as its buddy but a whole layout beside it, so the buddy
        // and what fills the row are passed separately.
        if (fieldRow)
            form->addRow(label, fieldRow);
        else
            form->addRow(label, field);
    };
    row(tr("名称："), m_nameEdit);
    row(tr("图标："), m_iconButton, iconRow);
    row(tr("类别："), m_categoryBox);
    row(tr("启动参数："), m_argumentsEdit);
    row(tr("环境变量："), m_environmentEdit);
    form->addRow(QString(), m_realHomeBox);
    form->addRow(QString(), m_noSandboxBox);
    form->addRow(QString(), m_gpuBox);
    row(tr("终端命令："), m_commandEdit);
    form->addRow(m_message);
    addContent(content);
    setMinimumWidth(440);

    // The order of these two calls sets the index that buttonClicked reports: 0 is cancel and 1 is
    // save.
    addButton(tr("取消"));
    addButton(tr("保存"), true, DDialog::ButtonRecommend);
    // Only a save that worked closes the dialog; a failed one says why here.
    setOnButtonClickedClose(false);
    connect(this, &DDialog::buttonClicked, this, [this](int index) {
        if (index == 0)
            reject();
        else
            save();
    });
    connect(m_iconButton, &QPushButton::clicked, this, &EditProgramDialog::chooseIconFile);
    connect(m_iconNameEdit, &QLineEdit::textChanged, this, &EditProgramDialog::themeNameChanged);
    connect(m_environmentEdit, &QLineEdit::textChanged, this, &EditProgramDialog::warnAboutChoices);
    connect(m_commandEdit, &QLineEdit::textChanged, this, &EditProgramDialog::warnAboutChoices);

    // Qt links the tab order only between widgets of the same window, so this comes after
    // addContent() has put the form into the dialog.
    setTabOrder(m_nameEdit, m_iconButton);
    setTabOrder(m_iconButton, m_iconNameEdit);
    setTabOrder(m_iconNameEdit, m_categoryBox);
    setTabOrder(m_categoryBox, m_argumentsEdit);
    setTabOrder(m_argumentsEdit, m_environmentEdit);
    setTabOrder(m_environmentEdit, m_realHomeBox);
    setTabOrder(m_realHomeBox, m_noSandboxBox);
    setTabOrder(m_noSandboxBox, m_gpuBox);
    setTabOrder(m_gpuBox, m_commandEdit);
    // The first preview is asked for directly: the name field's signal was not connected when the
    // field was filled, and an icon given as a path is not in the field at all.
    showIcon(program.icon);
    m_nameEdit->setFocus();
}

void EditProgramDialog::chooseIconFile()
{
    const QString path = Core::openFile(tr("选择图标文件"), tr("图标文件(*.png *.svg)"));
    if (path.isEmpty())
        return;
    m_iconFile = path;
    // The file is the choice now, not a theme's name.
    const QSignalBlocker blocker(m_iconNameEdit);
    // Unblocked, clearing a filled field would run themeNameChanged(), which would forget the file
    // just stored in m_iconFile and put the program's old icon back in the preview.
    m_iconNameEdit->clear();
    showIcon(path);
    // The name field is empty now, so the tooltip is where the chosen path can be read.
    m_iconPreview->setToolTip(path);
}

void EditProgramDialog::themeNameChanged(const QString &name)
{
    // Typing a name drops a file chosen earlier, because save() would otherwise prefer the file.
    // Choosing a file, then typing a name and deleting it again, therefore leaves the icon
    // unchanged.
    m_iconFile.clear();
    m_iconPreview->setToolTip(QString());
    // Emptied, the field leaves the icon as it is.
    showIcon(name.trimmed().isEmpty() ? m_program.icon : name.trimmed());
}

// A slash decides how the icon is read: "/tmp/a.svg" is loaded as a file by its detected type,
// while "text-editor" is looked up in the icon theme.
void EditProgramDialog::showIcon(const QString &icon)
{
    QPixmap pixmap;
    if (icon.contains(QLatin1Char('/'))) {
        switch (Core::getFileType(icon)) {
        case Core::PngFile:
            pixmap = QPixmap(icon).scaled(kPreviewSize, kPreviewSize, Qt::KeepAspectRatio,
                                          Qt::SmoothTransformation);
            break;
        case Core::SvgFile:
            pixmap = Core::loadSvg(icon, kPreviewSize, kPreviewSize);
            break;
        default:
            break;
        }
    } else if (!icon.isEmpty()) {
        pixmap = QIcon::fromTheme(icon).pixmap(kPreviewSize, kPreviewSize);
    }
    // A null pixmap stands for several cases at once: an empty icon, a file that is neither PNG
    // nor SVG, a picture that cannot be read, and a name the theme lacks.
    m_iconPreview->setPixmap(pixmap.isNull() ? fallbackIcon() : pixmap);
}

void EditProgramDialog::warnAboutChoices()
{
    // Said while the user types, before saving closes the dialog: what a new name would hide on
    // PATH, and what a variable that loads other libraries does.
    QStringList words;
    const QString command = m_commandEdit->text().trimmed();
    // Keeping the command the program already has is no new choice, so it brings no warning.
    if (command != QFileInfo(m_program.record.command).fileName()) {
        const QString hidden =
            CommandLauncher::hiddenProgram(DataHome(Core::dataHome().path()), command, qgetenv("PATH"));
        if (!hidden.isEmpty())
            words << CommandLauncher::hidingRule(command, hidden);
    }
    bool split = false;
    // Whether the quotes pair up is not looked at here, since a quote is often still open while
    // typing; readSettings() checks it on saving.
    for (const QString &variable : ShellWords::split(m_environmentEdit->text(), &split)) {
        const QString name = variable.section(QLatin1Char('='), 0, 0);
        // Only a value that differs from the recorded one is worth a warning. With A=1 in the
        // record and A a name that changes loaded libraries, the field's A=1 stays silent and A=2
        // warns. The value is everything after the first equals sign, so A=b=c compares "b=c".
        if (variable.contains(QLatin1Char('=')) && LaunchSettings::changesLoadedLibraries(name) &&
            m_program.record.settings.environment.value(name) != variable.section(QLatin1Char('='), 1))
            words << LaunchSettings::loaderWarning(name);
    }
    // With nothing to warn about, the joined text is empty and tell() hides the label, which also
    // clears an error left by a failed save.
    tell(words.join(QLatin1Char('\n')));
}

void EditProgramDialog::tell(const QString &message)
{
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    // Grown for the message, the dialog keeps every row at its height.
    if (isVisible())
        DialogFit::toContents(this);
}

// Collects just the differences from m_program. Each early return comes before
// ProgramEdit::apply(), so a field that is refused means none of the other changes are applied
// either.
void EditProgramDialog::save()
{
    ProgramEdit::Change change;
    // Null means unchanged; an emptied field is a change, which the edit refuses.
    const QString name = m_nameEdit->text();
    if (name != m_program.name)
        change.name = name.isNull() ? QStringLiteral("") : name;
    const QString themeName = m_iconNameEdit->text().trimmed();
    // A chosen file comes first. Otherwise the name counts only if it is not empty and differs
    // from the one the dialog opened with; in the remaining cases change.icon stays null and the
    // icon is kept.
    if (!m_iconFile.isEmpty()) {
        change.icon = m_iconFile;
    } else if (!themeName.isEmpty() && themeName != m_themeName) {
        // A name that the theme does not know would show a generic icon in the launcher.
        if (!QIcon::hasThemeIcon(themeName)) {
            tell(tr("当前图标主题中没有名为“%1”的图标。").arg(themeName));
            m_iconNameEdit->setFocus();
            return;
        }
        change.icon = themeName;
    }
    const QString key = m_categoryBox->currentData().toString();
    // A null key would read as "unchanged", so a differing key that is null is passed on as an
    // empty string.
    if (key != m_categoryKey)
        change.categoryKey = key.isNull() ? QStringLiteral("") : key;
    // Without a record the launch fields are disabled, and they are not read either.
    if (m_program.hasRecord) {
        LaunchSettings settings;
        if (!readSettings(&settings))
            return;
        // The settings are compared and handed over as a whole: changing one check box sends the
        // arguments and environment along with it.
        if (!(settings == m_program.record.settings))
            change.settings = settings;
        const QString command = m_commandEdit->text().trimmed();
        if (command != QFileInfo(m_program.record.command).fileName()) {
            // An emptied field skips both name checks and reaches the change as an empty string,
            // which asks for the program to have no command on PATH.
            if (!command.isEmpty() && !CommandLauncher::isValidName(command)) {
                tell(CommandLauncher::nameRule(command));
                m_commandEdit->setFocus();
                return;
            }
            if (!command.isEmpty() && CommandLauncher::isReserved(command)) {
                tell(CommandLauncher::reservedRule(command));
                m_commandEdit->setFocus();
                return;
            }
            change.command = command.isEmpty() ? QStringLiteral("") : command;
        }
    }

    QString error;
    if (!ProgramEdit::apply(DataHome(Core::dataHome().path()), m_program, change, &error,
                            m_program.record.settings)) {
        tell(error);
        return;
    }
    // The program list rereads the entry and refreshes when this dialog is accepted, so this must
    // follow a successful apply().
    accept();
}

// Starts from the recorded settings, so anything without a field here keeps its value. After a
// false return *settings may be half filled and must not be used.
bool EditProgramDialog::readSettings(LaunchSettings *settings)
{
    *settings = m_program.record.settings;
    bool split = false;
    settings->arguments = ShellWords::split(m_argumentsEdit->text(), &split);
    if (!split) {
        tell(tr("无法读取启动参数：引号没有配对。"));
        m_argumentsEdit->setFocus();
        return false;
    }
    const QStringList variables = ShellWords::split(m_environmentEdit->text(), &split);
    // The copied variables are dropped first; otherwise one deleted from the field would come back
    // from the record.
    settings->environment.clear();
    for (const QString &variable : variables) {
        // The first equals sign divides the word: in QT_SCALE_FACTOR=1.5 it is at index 15, giving
        // the value "1.5" from index 16. A word without one yields -1 and is refused.
        const int equals = variable.indexOf(QLatin1Char('='));
        if (!split || equals < 0 || !LaunchSettings::isVariableName(variable.left(equals))) {
            tell(tr("环境变量要写成“名称=值”，名称只能由字母、数字和下划线组成：%1").arg(variable));
            m_environmentEdit->setFocus();
            return false;
        }
        settings->environment.insert(variable.left(equals), variable.mid(equals + 1));
    }
    if (!split) {
        tell(tr("无法读取环境变量：引号没有配对。"));
        m_environmentEdit->setFocus();
        return false;
    }
    settings->realHome = m_realHomeBox->isChecked();
    settings->noSandbox = m_noSandboxBox->isChecked();
    settings->preferNonDefaultGpu = m_gpuBox->isChecked();
    return true;
}
