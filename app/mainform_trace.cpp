// The trace and band menus.
#include "mainform.h"

// Filled by the reference traces' branch; the menu bar calls it in its place.
void TMainForm::CreateTraceMenu(QMenuBar*) {}

// Filled by the band presets' branch; the menu bar calls it in its place.
void TMainForm::CreateBandMenu(QMenuBar*) {}
