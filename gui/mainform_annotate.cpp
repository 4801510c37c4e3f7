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

void TMainForm::ShowNotice(const QString& Text) {
    // What the status line said besides the notice before: idle, it stays after the new one.
    const QString separator = QStringLiteral("; ");
    QString rest = FStatusText;
    if (!FStatusNotice.isEmpty() && rest.startsWith(FStatusNotice)) {
        rest.remove(0, FStatusNotice.size());
        if (rest.startsWith(separator)) rest.remove(0, separator.size());
    }
    FStatusNotice = Text;
    if (FSession->Running())
        UpdateSweepStatus();
    else
        ShowStatus(rest.isEmpty() ? Text : Text + separator + rest);
}
