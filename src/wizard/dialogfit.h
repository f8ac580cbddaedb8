// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QLayout;
class QWidget;

// Dialogs whose texts change while they are open (a message that appears, a longer line) keep every
// line whole: a window does not follow its wrapped labels by itself.
namespace DialogFit {

// Makes `dialog` as tall as its contents need at its width (and as wide as they need at least).
void toContents(QWidget *dialog);
// The room DTK leaves between a dialog's parts, kept between its title and the layout below it.
void spaceBelowTitle(QLayout *layout, const QWidget *dialog);

} // namespace DialogFit
