#pragma once

#include "app/SelectionItem.h"

namespace oravel {

// The primary selection where the desktop has one and it holds something,
// otherwise the clipboard. Needs the GUI application.
[[nodiscard]] SelectionItems currentSelection();

} // namespace oravel
