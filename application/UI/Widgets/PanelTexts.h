#pragma once
// Open and save panels in the string table's language: the program gives every panel its title
// and the texts of its two buttons. What GTK draws inside the panel (its places, columns and the
// name field's caption) is GTK's own, translated by the system when the user's locale and GTK's
// translations are installed.
#include "FilePanel.h"

namespace panelTexts {

// The title (string id `titleText`), the accepting button (`acceptText`) and Cancel.
void apply(kit::FilePanelRequest& request, int titleText, int acceptText);

}  // namespace panelTexts
