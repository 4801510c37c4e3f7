#include "mainform.h"

void TMainForm::InternalProcessData() {}
void TMainForm::FillValueRows() {}
void TMainForm::eCorLExit() {}
void TMainForm::eCorLKeyPress(QLineEdit*, QChar&) {}
void TMainForm::rbCalcLClick() {}
