#include "mainform.h"

void TMainForm::eFstartExit() {}
void TMainForm::eFendExit() {}
void TMainForm::eFstartEndKeyPress(QLineEdit*, QChar&) {}
void TMainForm::eStepsExit() {}
void TMainForm::eDDSFreqExit() {}
void TMainForm::eDDSFreqKeyPress(QLineEdit*, QChar&) {}
void TMainForm::eCalRLExit() {}
void TMainForm::eCalRLKeyPress(QLineEdit*, QChar&) {}
