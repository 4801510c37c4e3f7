// The window's menus. Here only a plain bar in the free corner right of the calculator, which holds
// the Trace and Band menus.
#include "mainform.h"

#include <QMenuBar>

void TMainForm::CreateMenus() {
    auto* bar = new QMenuBar(this);
    bar->setObjectName("MenuBar");
    bar->setNativeMenuBar(false);
    bar->setGeometry(1072, 650, 137, 22);
    CreateTraceMenu(bar);
    CreateBandMenu(bar);
    FBottomAnchored.emplace_back(bar, height() - bar->y());
}
