// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogfit.h"

#include <DStyle>

#include <QLayout>
#include <QWidget>

// Resizes a dialog to what its layout needs after its contents changed, and keeps a minimum top
// margin under its title.
DWIDGET_USE_NAMESPACE

namespace DialogFit {

void toContents(QWidget *dialog)
{
    QLayout *layout = dialog->layout();
    if (!layout)
        return;
    layout->invalidate();
    layout->activate();
    const int width = qMax(dialog->width(), layout->totalMinimumSize().width());
    // Wrapped text grows taller as it gets narrower, so the height is asked for at the final
    // width, not at the size hint's own.
    const int height =
        layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    dialog->resize(width, qMax(height, layout->totalMinimumSize().height()));
}

void spaceBelowTitle(QLayout *layout, const QWidget *dialog)
{
    const int spacing = DStyleHelper(dialog->style()).pixelMetric(DStyle::PM_ContentsSpacing);
    QMargins margins = layout->contentsMargins();
    margins.setTop(qMax(margins.top(), spacing));
    layout->setContentsMargins(margins);
}

} // namespace DialogFit
