#include "mainform.h"

void TMainForm::PanelPaint() {}
void TMainForm::PanelResize() { InternalProcessData(); }
void TMainForm::InternalPaint() {}
void TMainForm::PaintScale() {}
void TMainForm::PaintCurves() {}
void TMainForm::PanelMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int, int) {}
void TMainForm::btnZoomClick() {}
