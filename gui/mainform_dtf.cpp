// SPDX-License-Identifier: GPL-3.0-or-later
// View > Distance to fault: the view's harmonic sweep, checked as typed values are, swept in place of
// the range and steps set, as the tuning view's narrowed sweep is; the one asked for last has the place.
#include "core/tuning.h"
#include "dtfview.h"
#include "mainform.h"
#include "remembered.h"
#include "session/settingsstore.h"

#include <QFileInfo>
#include <string>

void TMainForm::ShowDistanceToFault() {
    if (!FDtf) {
        // The user's own cable list lies in the settings folder, as the band list does.
        const QString settingsFile =
            FRemembered->FileName().isEmpty() ? TSettingsStore::UserFile() : FRemembered->FileName();
        FDtf = new TDtfView(*FSession, QFileInfo(settingsFile).absolutePath() + QStringLiteral("/cables.txt"),
                            this);
        FDtf->setWindowFlag(Qt::Tool);
        if (!FDtf->CableIssues().isEmpty()) FDialogs.Warning(FDtf->CableIssues());
    }
    FDtf->show();
    FDtf->raise();
    FDtf->activateWindow();
}
