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
        const auto clock = [this] { return FSession->Setting(TRequestField::DDSClock); };
        // The plan is checked as typed values are, and swept in place of the range and steps set,
        // which stay in the edits and the settings.
        const auto take = [this](const orvi::TNarrowBand& Band) {
            return FSession->RequestBand(TBandOwner::Dtf, Band);
        };
        const auto release = [this] { FSession->ReleaseBand(TBandOwner::Dtf); };
        // The user's own cable list lies in the settings folder, as the band list does.
        const QString settingsFile =
            FRemembered->FileName().isEmpty() ? TSettingsStore::UserFile() : FRemembered->FileName();
        FDtf = new TDtfView(*FMeasure, clock, take, release,
                            QFileInfo(settingsFile).absolutePath() + QStringLiteral("/cables.txt"), this);
        FDtf->setWindowFlag(Qt::Tool);
        FDtf->SetMarkers(FPlotView->MarkerLines());
        connect(FSession, &TSession::BandTakenOver, FDtf, [this](TBandOwner Owner, const QString& Why) {
            if (Owner == TBandOwner::Dtf) FDtf->SweepTakenOver(Why);
        });
        if (!FDtf->CableIssues().isEmpty()) ShowWarningBox(FDtf->CableIssues());
    }
    FDtf->show();
    FDtf->raise();
    FDtf->activateWindow();
}
