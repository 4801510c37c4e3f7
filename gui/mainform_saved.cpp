// SPDX-License-Identifier: GPL-3.0-or-later
// File > Open sweep: a saved sweep shown as the sweep on screen, as if it had just been measured.
#include "core/numtext.h"
#include "mainform.h"
#include "session/measurement.h"

#include <QDir>
#include <QFileInfo>

void TMainForm::OpenSweepFile(const QString& Path) {
    const QString name = QDir::toNativeSeparators(Path);
    const TSession::TFileOutcome opened = FSession->OpenSweepFile(Path);
    if (!opened.Refusal.empty()) {
        FDialogs.Error(QStringLiteral("The sweep \"%1\" was not opened.\n%2")
                           .arg(name, QString::fromStdString(opened.Refusal)));
        return;
    }
    ShowSweepState();
    InternalProcessData();
    const TVNAList& points = FSession->Measurement().Points();
    FStatus->Show(FStatus->WithSweepNotes(
        QStringLiteral("Saved sweep %1, no calibration applied: %2 points, %3\u2013%4 MHz, as its file "
                       "holds them; Start measures again.")
            .arg(FSession->Measurement().SavedName())
            .arg(points.Count())
            .arg(QString::fromStdString(orvi::FormatFixed(points.Get(0)->FFrequency, 3)),
                 QString::fromStdString(orvi::FormatFixed(points.Get(points.Count() - 1)->FFrequency, 3))) +
        (opened.Note.empty() ? QString() : QStringLiteral(" ") + QString::fromStdString(opened.Note)) +
        (opened.Cancelled.isEmpty() ? QString() : QStringLiteral(" ") + opened.Cancelled)));
    if (!opened.Warning.empty())
        FDialogs.Warning(
            QStringLiteral("The sweep \"%1\": %2").arg(name, QString::fromStdString(opened.Warning)));
}
