// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QComboBox;
class QString;

// The launcher's categories in a combo box, with the wizard's own texts: the basic-information
// page and the edit dialog name each alike. Each item's data is its key; "其他应用" has "".
namespace CategoryBox {

void fill(QComboBox *box);
// Shows the category `key`; a key it does not know shows "其他应用".
void select(QComboBox *box, const QString &key);

} // namespace CategoryBox
