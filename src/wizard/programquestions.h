// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <DDialog>

// The questions the list of installed programs asks before it changes anything, each a Deepin
// dialog; true when the user chose to go on.
namespace ProgramQuestions {

// Whether to uninstall `name`; *purgeHome says whether its private home goes too.
bool uninstall(const QString &name, bool *purgeHome);
// Whether to delete the left-behind home folder `name` of `size` bytes.
bool deleteHome(const QString &name, qint64 size);
// Whether to install the older version an update of `name` brought; `why` names both versions.
bool installOlder(const QString &name, const QString &why);
// Whether to replace `name` by the other program its update brought; `why` names it.
bool installOther(const QString &name, const QString &why);
// Whether to install the file that its publisher put in place of the installed version of `name`.
bool installReplaced(const QString &name, const QString &why);
// Whether to trust the new signing key `fingerprint` of `name`'s update; `why` names both keys.
bool trustNewKey(const QString &name, const QString &why, const QString &fingerprint);

// The dialogs the questions above show, unanswered: button 1 goes on. The uninstall question's
// check box is named "purgeHome".
Dtk::Widget::DDialog *uninstallDialog(const QString &name);
Dtk::Widget::DDialog *deleteHomeDialog(const QString &name, qint64 size);
Dtk::Widget::DDialog *installOlderDialog(const QString &name, const QString &why);
Dtk::Widget::DDialog *installOtherDialog(const QString &name, const QString &why);

} // namespace ProgramQuestions
