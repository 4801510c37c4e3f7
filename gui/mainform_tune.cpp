// SPDX-License-Identifier: GPL-3.0-or-later
// View > Tune: the tuning view's window.
#include "mainform.h"
#include "tuneview.h"

void TMainForm::ShowTuneView() {
    if (!FTune) {
        FTune = new TTuneView(*FSession, this);
        FTune->setWindowFlag(Qt::Tool);
        connect(FTune, &TSessionView::Refused, this, [this](const QString& M) { FDialogs.Error(M); });
    }
    FTune->show();
    FTune->raise();
    FTune->activateWindow();
}
