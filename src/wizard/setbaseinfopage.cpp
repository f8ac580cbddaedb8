// SPDX-License-Identifier: GPL-3.0-or-later
#include "setbaseinfopage.h"

#include "categorybox.h"
#include "commandlauncher.h"
#include "core.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

// Collects the program's name, category and optional command, and passes them on as a BaseInfo
// through next(). Edits to the name, the command and the check box run updateCommandState(), which
// sets the button and the hint together. setDefaults() and setCommandDefaults() fill the same
// fields, so defaults meet the same checks as typed text. A suggested command that is reserved or
// would hide another program is withheld first, and m_declined keeps the reason for the hint.
DWIDGET_USE_NAMESPACE

SetBaseInfoPage::SetBaseInfoPage(QWidget *parent) : Page(parent)
{
    setTitle(tr("设置基本信息"), tr("请输入程序的名称并选择其所属类别。"));

    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    setPageWidget(content);

    auto *nameLabel = new QLabel(tr("软件名称："));
    auto *categoryLabel = new QLabel(tr("软件类别："));
    m_nextButton = new DSuggestButton(tr("下一步"));
    m_nextButton->setObjectName(QStringLiteral("nextButton"));
    m_nameEdit = new QLineEdit;
    m_nameEdit->setObjectName(QStringLiteral("nameEdit"));
    m_categoryBox = new QComboBox;
    m_categoryBox->setObjectName(QStringLiteral("categoryBox"));
    m_categoryBox->setMinimumWidth(180);
    // The labels name the fields for screen readers.
    nameLabel->setBuddy(m_nameEdit);
    categoryLabel->setBuddy(m_categoryBox);
    setFocusProxy(m_nameEdit);
    setDefaultButton(m_nextButton);

    auto *formRow = new QHBoxLayout;
    formRow->addWidget(nameLabel);
    formRow->addWidget(m_nameEdit);
    formRow->addSpacing(20);
    formRow->addWidget(categoryLabel);
    formRow->addWidget(m_categoryBox);

    // Programs for the terminal are wanted on PATH, not only in the launcher.
    m_commandBox = new QCheckBox(tr("也作为终端命令使用，命令名称："));
    m_commandBox->setObjectName(QStringLiteral("commandBox"));
    m_commandEdit = new QLineEdit;
    m_commandEdit->setObjectName(QStringLiteral("commandEdit"));
    m_commandEdit->setAccessibleName(tr("命令名称"));
    m_commandEdit->setMaximumWidth(220);
    m_commandHint = new QLabel;
    m_commandHint->setObjectName(QStringLiteral("commandHint"));
    m_commandHint->setWordWrap(true);
    auto *commandRow = new QHBoxLayout;
    commandRow->addWidget(m_commandBox);
    commandRow->addWidget(m_commandEdit);
    commandRow->addStretch();

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(makePreviousButton());
    buttonRow->addStretch();
    buttonRow->addWidget(m_nextButton);
    m_nextButton->setFixedSize(145, 40);

    layout->addLayout(formRow);
    layout->addSpacing(16);
    layout->addLayout(commandRow);
    layout->addWidget(m_commandHint);
    layout->addStretch();
    layout->addLayout(buttonRow);

    // The entries have to exist before one of them can be selected.
    CategoryBox::fill(m_categoryBox);
    CategoryBox::select(m_categoryBox, QString());

    m_nextButton->setEnabled(false);
    connect(m_nameEdit, &QLineEdit::textChanged, this, &SetBaseInfoPage::updateCommandState);
    connect(m_commandBox, &QCheckBox::toggled, this, &SetBaseInfoPage::updateCommandState);
    connect(m_commandEdit, &QLineEdit::textChanged, this, &SetBaseInfoPage::updateCommandState);
    // Nothing has been edited yet, so the first state is worked out by hand: the command field is
    // disabled and the hint hidden.
    updateCommandState();
    connect(m_nextButton, &QPushButton::clicked, this, [this] {
        BaseInfo info;
        info.name = m_nameEdit->text();
        // The key stored with the entry is passed on, not its visible text.
        info.categories = m_categoryBox->itemData(m_categoryBox->currentIndex(), Qt::UserRole).toString();
        // Text left in the field of an unticked box is not passed on.
        if (m_commandBox->isChecked())
            info.command = m_commandEdit->text().trimmed();
        emit next(info);
    });
}

void SetBaseInfoPage::updateCommandState()
{
    const bool wanted = m_commandBox->isChecked();
    const QString command = m_commandEdit->text().trimmed();
    m_commandEdit->setEnabled(wanted);
    // With the box unticked the command text cannot block the button, whatever it holds.
    const bool validCommand =
        !wanted || (CommandLauncher::isValidName(command) && !CommandLauncher::isReserved(command));
    m_nextButton->setEnabled(!m_nameEdit->text().isEmpty() && validCommand);
    const DataHome layout(Core::dataHome().path());
    // A hidden program only changes the hint. The button stays enabled, so the user may still
    // choose such a name by typing it.
    const QString hidden =
        wanted ? CommandLauncher::hiddenProgram(layout, command, qgetenv("PATH")) : QString();
    // The first matching case wins, so the reserved rule is shown only for a name that is
    // otherwise valid, and the target folder only when nothing stands against the command.
    QString hint;
    if (wanted && command.isEmpty())
        hint = tr("请输入命令名称。");
    else if (wanted && !CommandLauncher::isValidName(command))
        hint = CommandLauncher::nameRule(command);
    else if (wanted && !validCommand)
        hint = CommandLauncher::reservedRule(command);
    else if (!wanted)
        hint = m_declined;
    else if (!hidden.isEmpty())
        hint = CommandLauncher::hidingRule(command, hidden);
    else if (!CommandLauncher::folderOnPath(layout, qgetenv("PATH")))
        hint = tr("命令将放在 %1，它还不在 PATH 中：重新登录后系统通常会加入它。").arg(layout.commands());
    else
        hint = tr("命令将放在 %1。").arg(layout.commandFile(command));
    m_commandHint->setText(hint);
    m_commandHint->setVisible(!hint.isEmpty());
}

void SetBaseInfoPage::setDefaults(const QString &name, const QString &categoryKey)
{
    // Through the field's own signal, so "下一步" follows the same rule as for a typed name.
    m_nameEdit->setText(name);
    // The button and the hint do not depend on the category, so no update is needed after this.
    CategoryBox::select(m_categoryBox, categoryKey);
}

void SetBaseInfoPage::setCommandDefaults(const QString &command, bool onPath)
{
    // A reason kept from an earlier call must not show up for this command.
    m_declined.clear();
    QString offered = command;
    if (!command.isEmpty() && CommandLauncher::isReserved(command)) {
        m_declined = CommandLauncher::reservedRule(command);
        offered.clear();
    } else if (!command.isEmpty()) {
        // Only a name that is not reserved is looked up on PATH, so the reserved rule takes
        // precedence as the reason.
        const QString hidden =
            CommandLauncher::hiddenProgram(DataHome(Core::dataHome().path()), command, qgetenv("PATH"));
        if (!hidden.isEmpty()) {
            m_declined = CommandLauncher::hidingRule(command, hidden);
            offered.clear();
        }
    }
    m_commandEdit->setText(offered);
    // Without an offered name the box stays unticked even for a terminal program; ticking it would
    // demand a command and disable the button.
    m_commandBox->setChecked(onPath && !offered.isEmpty());
    // The setters above signal only real changes. If text and tick stay as they were while
    // m_declined changed, this call is what refreshes the hint.
    updateCommandState();
}

void SetBaseInfoPage::setCommandDefaults(const PackageInfo &info)
{
    QString reserved;
    const QString suggested = CommandLauncher::suggestedName(info, &reserved);
    // Without a suggestion the name returned in reserved is passed on, so that the other overload
    // can check it and keep the reason. If both are empty, nothing is offered and no reason is
    // given.
    setCommandDefaults(suggested.isEmpty() ? reserved : suggested, info.terminal);
}
