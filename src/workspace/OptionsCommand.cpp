// The Options sheet of the main view and what it changes there.

#include "workspace/TessarinDesktopView.h"

void CTessarinDesktopView::ShowOptions() { }
bool CTessarinDesktopView::ChooseListFont(QWidget*) { return false; }
bool CTessarinDesktopView::ChooseRowColour(QWidget*) { return false; }
