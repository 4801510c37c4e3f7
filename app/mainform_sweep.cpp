#include "comthread.h"
#include "mainform.h"

void TMainForm::btnStartClick() {}

void TMainForm::OpenComPort() {}

void TMainForm::CloseComPort() {
    if (!ComThread)
        return;
    ComThread->Terminate();
    ComThread->WaitFor();
    ComThread.reset();
}

TScanParameters TMainForm::CheckingNewScanParameters() {
    std::lock_guard lock(CS);
    return {FUIStart, FUIEnd, FUISteps, FUIDDSStep};
}

void TMainForm::ProcessData(const TScanParameters&, const uint8_t*) {}

void TMainForm::UpdateSweepStatus() {}
