#include "dialogfit.h"

#include <DStyle>

#include <QFormLayout>
#include <QLayout>
#include <QWidget>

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
    const int height =
        layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    dialog->resize(width, qMax(height, layout->totalMinimumSize().height()));
}

void spaceBelowTitle(QFormLayout *form, const QWidget *dialog)
{
    const int spacing = DStyleHelper(dialog->style()).pixelMetric(DStyle::PM_ContentsSpacing);
    QMargins margins = form->contentsMargins();
    margins.setTop(qMax(margins.top(), spacing));
    form->setContentsMargins(margins);
}

} // namespace DialogFit
