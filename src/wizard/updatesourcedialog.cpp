// SPDX-License-Identifier: GPL-3.0-or-later
#include "updatesourcedialog.h"

#include "core.h"
#include "dialogfit.h"
#include "programupdate.h"
#include "updateinfo.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

// Lets the user type an update source for one installed program and stores it in that program's
// record. The constructor fills the fields from the record it was given and builds the grid; the
// buttons do not close the dialog by themselves, so that save() can check the source, write the
// record and call accept() only when both went well. On either failure the reason appears in
// m_message and the dialog is fitted to its contents again.
DWIDGET_USE_NAMESPACE

UpdateSourceDialog::UpdateSourceDialog(const InstalledProgram &program, QWidget *parent)
    : DDialog(parent), m_program(program)
{
    setObjectName(QStringLiteral("updateSourceDialog"));
    setTitle(tr("“%1”的更新来源").arg(program.name));
    // Taken before the labels below are made, so that only those of DDialog itself lose their
    // accessible name; a screen reader then gets the label's text.
    const QList<QLabel *> dtkLabels = findChildren<QLabel *>();
    for (QLabel *label : dtkLabels)
        label->setAccessibleName(QString());

    const UpdateInfo own = ProgramUpdate::packageUpdateInfo(program);
    const bool ownUsable = own.isUsable();
    auto *ownLabel = new QLabel(ownUsable ? tr("软件包自带的更新信息：%1").arg(own.text)
                                          : tr("软件包没有自带可用的更新信息。"));
    ownLabel->setObjectName(QStringLiteral("ownSourceLabel"));
    ownLabel->setWordWrap(true);
    // The text comes from the package, and markup in it is to appear as typed.
    ownLabel->setTextFormat(Qt::PlainText);

    m_sourceEdit = new QLineEdit(program.record.updateSource);
    m_sourceEdit->setObjectName(QStringLiteral("sourceEdit"));
    m_sourceEdit->setPlaceholderText(tr("例如 gh-releases:所有者/仓库/*.AppImage"));
    auto *hint = new QLabel(tr("gh-releases:所有者/仓库[/标签]/文件名模式、zsync:控制文件地址 或 "
                               "url:软件包地址；空着则取消。"));
    hint->setWordWrap(true);
    m_preferBox = new QCheckBox(tr("优先于软件包自带的更新信息"));
    m_preferBox->setObjectName(QStringLiteral("preferBox"));
    m_preferBox->setChecked(program.record.updateSourcePreferred);
    m_preferBox->setEnabled(ownUsable);

    m_message = new QLabel;
    m_message->setObjectName(QStringLiteral("errorLabel"));
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_message->hide();

    // A grid, not a form: a form does not give its wrapped rows the height they need.
    auto *content = new QWidget;
    auto *grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 0);
    DialogFit::spaceBelowTitle(grid, this);
    grid->setColumnStretch(1, 1);
    grid->addWidget(ownLabel, 0, 0, 1, 2);
    auto *label = new QLabel(tr("来源："));
    label->setBuddy(m_sourceEdit);
    grid->addWidget(label, 1, 0);
    grid->addWidget(m_sourceEdit, 1, 1);
    grid->addWidget(hint, 2, 1);
    grid->addWidget(m_preferBox, 3, 1);
    grid->addWidget(m_message, 4, 0, 1, 2);
    addContent(content);
    setMinimumWidth(480);

    addButton(tr("取消"));
    addButton(tr("保存"), true, DDialog::ButtonRecommend);
    setOnButtonClickedClose(false);
    connect(this, &DDialog::buttonClicked, this, [this](int index) {
        // Buttons are numbered in the order they were added: 0 cancels, 1 saves.
        if (index == 0)
            reject();
        else
            save();
    });
    m_sourceEdit->setFocus();
}

void UpdateSourceDialog::save()
{
    const QString source = m_sourceEdit->text().trimmed();
    QString why;
    // An empty field skips the check, because it means that the source is taken back.
    if (!source.isEmpty() && UpdateInfo::fromSource(source, &why).transport == UpdateInfo::Transport::None) {
        m_message->setText(tr("无法识别这个来源，应为 %1。").arg(why));
        m_message->show();
        DialogFit::toContents(this);
        return;
    }
    // A tick counts only while the box is enabled and a source is given; a disabled box can still
    // hold one from the record or from code.
    const bool preferred = m_preferBox->isEnabled() && m_preferBox->isChecked() && !source.isEmpty();
    QString error;
    const bool saved = InstalledPrograms::changeRecord(
        DataHome(Core::dataHome().path()), m_program.package,
        [&](InstallRecord &record) {
            record.updateSource = source;
            record.updateSourcePreferred = preferred;
            return true;
        },
        &error);
    if (!saved) {
        m_message->setText(error);
        m_message->show();
        DialogFit::toContents(this);
        return;
    }
    accept();
}
