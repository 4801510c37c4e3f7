// SPDX-License-Identifier: GPL-3.0-or-later
// What the plot and the status line add: the View menu's frequency axis (drawn by the plot) and the
// status line's notices.
#include "core/preferences.h"
#include "mainform.h"
#include "remembered.h"

#include <QAction>
#include <QMenu>

void TMainForm::CreateAnnotations(QMenu* View) {
    actFrequencyAxis = View->addAction(QStringLiteral("&Frequency axis"));
    actFrequencyAxis->setObjectName("actFrequencyAxis");
    actFrequencyAxis->setCheckable(true);
    actFrequencyAxis->setChecked(FRemembered->Values().FrequencyAxis);
    connect(actFrequencyAxis, &QAction::toggled, this, [this](bool On) {
        FRemembered->Set([&](orvi::TPreferences& P) { P.FrequencyAxis = On; },
                         {orvi::TPrefField::FrequencyAxis});
        InternalProcessData();
    });
}
