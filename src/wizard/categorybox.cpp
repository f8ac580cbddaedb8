// SPDX-License-Identifier: GPL-3.0-or-later
#include "categorybox.h"

#include "launchercategories.h"

#include <QComboBox>

namespace CategoryBox {

void fill(QComboBox *box)
{
    for (const LauncherCategories::Category &category : LauncherCategories::all())
        box->addItem(LauncherCategories::name(category),
                     *category.key ? QString::fromLatin1(category.key) : QStringLiteral(""));
}

void select(QComboBox *box, const QString &key)
{
    // A null key is looked up as the empty string fill() stores.
    const int index = box->findData(key.isNull() ? QStringLiteral("") : key);
    // An unknown key gives -1 and selects the last item, so the catch-all must stay last; an empty
    // box gets -1, no selection.
    box->setCurrentIndex(index >= 0 ? index : box->count() - 1);
}

} // namespace CategoryBox
