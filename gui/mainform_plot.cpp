// SPDX-License-Identifier: GPL-3.0-or-later
// The window's side of the plot: the ticked curves it is told, and zoom.
#include "core/numtext.h"
#include "mainform.h"
#include "remembered.h"
#include "session/referencetrace.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>

void TMainForm::btnZoomClick() {
    const std::pair<int32_t, int32_t> from{FSession->Setting(TRequestField::Start),
                                           FSession->Setting(TRequestField::End)};
    std::string refusal;
    if (!FSession->ZoomToMarkers(refusal)) {
        FDialogs.Error(QString::fromStdString(refusal));
        return;
    }
    FZoomedFrom.push_back(from);
    actZoomBack->setEnabled(true);
}

void TMainForm::ZoomBack() {
    if (FZoomedFrom.empty()) return;
    const auto [start, end] = FZoomedFrom.back();
    // A range refused (the clock changed since) stays on the list, to be tried again.
    if (!ApplyBand(start, end)) return;
    FZoomedFrom.pop_back();
    actZoomBack->setEnabled(!FZoomedFrom.empty());
}
