// SPDX-License-Identifier: GPL-3.0-or-later
#include "programquestions.h"

#include "installedprogramsdialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLocale>

#include <memory>

// Builds the confirmation dialogs for changes to installed programs and turns the pressed button
// into a bool. Each dialog adds the button that keeps things as they are first, as index 0, and
// the one that goes on second, as index 1, so the functions that run a dialog compare exec() with
// 1 and take any other result as a no. Swapping the two addButton calls would therefore invert the
// answer. The texts are looked up in the translation context of InstalledProgramsDialog, and
// moving them to another context would lose their translations.
DWIDGET_USE_NAMESPACE

namespace ProgramQuestions {

namespace {

// The dialog has no parent and belongs to the caller; the functions below hold it in a unique_ptr.
DDialog *question(const QString &title, const QString &message)
{
    auto *dialog = new DDialog;
    dialog->setTitle(title);
    dialog->setMessage(message);
    // DTK names its labels for test tools; a screen reader would read those names instead of the texts.
    const QList<QLabel *> labels = dialog->findChildren<QLabel *>();
    // Runs after the title and message are set and reaches only the labels that exist by now, not
    // content that a caller adds later. With an empty name, Qt offers the label's own text.
    for (QLabel *label : labels)
        label->setAccessibleName(QString());
    return dialog;
}

} // namespace

// The check box starts unchecked, so the private home is kept unless the user asks otherwise. Its
// object name is how uninstall() finds it again.
DDialog *uninstallDialog(const QString &name)
{
    DDialog *dialog = question(InstalledProgramsDialog::tr("卸载“%1”？").arg(name),
                               InstalledProgramsDialog::tr("将删除它的快捷方式、软件包、图标和文件类型。"));
    auto *purge = new QCheckBox(InstalledProgramsDialog::tr("同时删除私有主目录"));
    purge->setObjectName(QStringLiteral("purgeHome"));
    dialog->addContent(purge);
    dialog->addButton(InstalledProgramsDialog::tr("取消"));
    dialog->addButton(InstalledProgramsDialog::tr("卸载"), true, DDialog::ButtonWarning);
    return dialog;
}

// The size is written with one decimal in the user's locale and binary units: 1536 bytes read as
// 1.5 KiB in an English one.
DDialog *deleteHomeDialog(const QString &name, qint64 size)
{
    DDialog *dialog =
        question(InstalledProgramsDialog::tr("删除主目录“%1”？").arg(name),
                 InstalledProgramsDialog::tr("其中的 %1 数据（设置、缓存、下载的文件）将被删除，无法恢复。")
                     .arg(QLocale().formattedDataSize(size, 1)));
    dialog->addButton(InstalledProgramsDialog::tr("取消"));
    dialog->addButton(InstalledProgramsDialog::tr("删除"), true, DDialog::ButtonWarning);
    return dialog;
}

DDialog *installOlderDialog(const QString &name, const QString &why)
{
    DDialog *dialog =
        question(InstalledProgramsDialog::tr("把“%1”换成旧版本？").arg(name),
                 why + QLatin1Char(' ') +
                     InstalledProgramsDialog::tr("旧版本可能带着已经修复的错误。只有确知需要它时才安装。"));
    dialog->addButton(InstalledProgramsDialog::tr("保留当前版本"));
    // The false keeps this from being the default button, unlike the confirming button of the
    // uninstall and delete questions.
    dialog->addButton(InstalledProgramsDialog::tr("安装旧版本"), false, DDialog::ButtonWarning);
    return dialog;
}

DDialog *installOtherDialog(const QString &name, const QString &why)
{
    DDialog *dialog = question(InstalledProgramsDialog::tr("把“%1”换成另一个程序？").arg(name),
                               why + QLatin1Char(' ') +
                                   InstalledProgramsDialog::tr(
                                       "更新来源可能给错了，或者被人换过。只有确知这是你要的程序时才安装。"));
    dialog->addButton(InstalledProgramsDialog::tr("保留当前程序"));
    dialog->addButton(InstalledProgramsDialog::tr("换成这个程序"), false, DDialog::ButtonWarning);
    return dialog;
}

// purgeHome must not be null: it is written even when the user cancels, and means something only
// when the result is true. The box is read while the dialog that owns it still exists.
bool uninstall(const QString &name, bool *purgeHome)
{
    const std::unique_ptr<DDialog> dialog(uninstallDialog(name));
    const bool confirmed = dialog->exec() == 1;
    *purgeHome = dialog->findChild<QCheckBox *>(QStringLiteral("purgeHome"))->isChecked();
    return confirmed;
}

bool deleteHome(const QString &name, qint64 size)
{
    const std::unique_ptr<DDialog> dialog(deleteHomeDialog(name, size));
    return dialog->exec() == 1;
}

bool installOlder(const QString &name, const QString &why)
{
    const std::unique_ptr<DDialog> dialog(installOlderDialog(name, why));
    return dialog->exec() == 1;
}

bool installOther(const QString &name, const QString &why)
{
    const std::unique_ptr<DDialog> dialog(installOtherDialog(name, why));
    return dialog->exec() == 1;
}

bool installReplaced(const QString &name, const QString &why)
{
    DDialog dialog;
    dialog.setTitle(InstalledProgramsDialog::tr("安装“%1”被替换过的文件？").arg(name));
    // The reason is joined on, not passed through arg(), so a percent sign in it stays plain text.
    dialog.setMessage(
        why + QLatin1Char(' ') +
        InstalledProgramsDialog::tr("只有确知发布者重新发布了这个文件时才安装，例如发布者说明过。"));
    dialog.addButton(InstalledProgramsDialog::tr("保留当前版本"));
    dialog.addButton(InstalledProgramsDialog::tr("安装替换后的文件"), false, DDialog::ButtonWarning);
    return dialog.exec() == 1;
}

bool trustNewKey(const QString &name, const QString &why, const QString &fingerprint)
{
    DDialog dialog;
    dialog.setTitle(InstalledProgramsDialog::tr("信任“%1”的新签名密钥？").arg(name));
    // In groups of four, as the publisher would show it to compare.
    QString grouped;
    // "ABCDEF1234" becomes "ABCD EF12 34": the space goes before each group but the first, and the
    // last may be shorter. An empty fingerprint gives an empty string.
    for (int at = 0; at < fingerprint.size(); at += 4)
        grouped += (at > 0 ? QStringLiteral(" ") : QString()) + fingerprint.mid(at, 4);
    dialog.setMessage(why + QLatin1Char('\n') + InstalledProgramsDialog::tr("新密钥的指纹：%1").arg(grouped) +
                      QLatin1Char('\n') +
                      InstalledProgramsDialog::tr("只有从发布者那里核对过这个指纹时才信任它。"));
    dialog.addButton(InstalledProgramsDialog::tr("保留当前版本"));
    dialog.addButton(InstalledProgramsDialog::tr("信任新密钥并更新"), false, DDialog::ButtonWarning);
    return dialog.exec() == 1;
}

} // namespace ProgramQuestions
