// SPDX-License-Identifier: GPL-3.0-or-later
// View > Distance to fault: the view asks for its harmonic sweep and gives the range back through the
// same checks as typed values.
#include "core/numtext.h"
#include "dtfview.h"
#include "mainform.h"
#include "remembered.h"
#include "settingsstore.h"

#include <QFileInfo>
#include <QLineEdit>
#include <string>

void TMainForm::ShowDistanceToFault() {
    if (!FDtf) {
        const auto current = [this] {
            return TSweepRange{FLink->Request(TRequestField::Start), FLink->Request(TRequestField::End),
                               FLink->Request(TRequestField::Steps), FLink->Request(TRequestField::DDSClock)};
        };
        // Shown as if typed, and checked as typed values are.
        const auto set = [this](const TSweepRange& Range) {
            const std::pair<TRequestField, std::string> values[] = {
                {TRequestField::Start, orvi::FormatMHz(Range.StartKHz)},
                {TRequestField::End, orvi::FormatMHz(Range.EndKHz)},
                {TRequestField::Steps, std::to_string(Range.Steps)}};
            QLineEdit* const edits[] = {eFstart, eFend, eSteps};
            for (size_t i = 0; i < std::size(values); ++i) {
                edits[i]->setText(QString::fromStdString(values[i].second));
                if (!AcceptSetting(values[i].first, values[i].second)) return false;
            }
            return true;
        };
        // The user's own cable list lies in the settings folder, as the band list does.
        const QString settingsFile =
            FRemembered->FileName().isEmpty() ? TSettingsStore::UserFile() : FRemembered->FileName();
        FDtf = new TDtfView(*FMeasure, current, set,
                            QFileInfo(settingsFile).absolutePath() + QStringLiteral("/cables.txt"), this);
        FDtf->setWindowFlag(Qt::Tool);
        FDtf->SetMarkers({FMarker1X, FMarker2X, FMarkerLowSWRX});
        connect(this, &TMainForm::MarkersMoved, FDtf, &TDtfView::SetMarkers);
        if (!FDtf->CableIssues().isEmpty()) ShowWarningBox(FDtf->CableIssues());
    }
    FDtf->show();
    FDtf->raise();
    FDtf->activateWindow();
}
