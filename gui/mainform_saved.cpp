// SPDX-License-Identifier: GPL-3.0-or-later
// File > Open sweep: a saved sweep shown as the sweep on screen, as if it had just been measured.
#include "core/numtext.h"
#include "core/readfile.h"
#include "core/reference.h"
#include "core/sweepgrid.h"
#include "mainform.h"
#include "session/measurement.h"

#include <QDir>
#include <QFileInfo>
#include <vector>

void TMainForm::OpenSweepFile(const QString& Path) {
    const QString name = QDir::toNativeSeparators(Path);
    const auto refuse = [&](const std::string& Why) {
        FDialogs.Error(
            QStringLiteral("The sweep \"%1\" was not opened.\n%2").arg(name, QString::fromStdString(Why)));
    };
    // The same reading as a reference's: a regular file within the cap, CSV or one-port Touchstone.
    const orvi::TFileRead file = orvi::ReadRegularFile(Path.toStdString(), orvi::kMaxSweepFileBytes);
    if (!file.Ok()) return refuse(file.Message);
    const orvi::TReferenceRead read =
        orvi::ReadReference(file.Bytes, orvi::ReferenceKindOf(QFileInfo(Path).fileName().toStdString()));
    if (!read.Trace) return refuse(read.Message);
    const std::vector<TVNAEntry>& points = read.Trace->Points;
    std::vector<double> frequencies;
    frequencies.reserve(points.size());
    for (const TVNAEntry& e : points)
        frequencies.push_back(e.FFrequency);
    // Markers, clicks and the plot place the points of a sweep on its request's grid.
    const orvi::TGridFit fit = orvi::FitSweepGrid(frequencies);
    if (!fit.Grid) return refuse(fit.Message);

    // The file's sweep stays on screen until Start: the run stops, and a sweep it delivered before,
    // its message still queued, is taken now rather than over the file's.
    CloseComPort();
    ShowSweepState();
    FMeasure->Take(FSession->Link());
    const QString fileName = QFileInfo(Path).fileName();
    FMeasure->ShowSaved(
        points,
        {fit.Grid->StartKHz, fit.Grid->EndKHz, fit.Grid->Steps, FSession->Setting(TRequestField::DDSClock)},
        fileName);
    InternalProcessData();
    FStatus->Show(FStatus->WithSweepNotes(
        QStringLiteral("Saved sweep %1, no calibration applied: %2 points, %3\u2013%4 MHz, as its file "
                       "holds them; Start measures again.")
            .arg(fileName)
            .arg(points.size())
            .arg(QString::fromStdString(orvi::FormatFixed(points.front().FFrequency, 3)),
                 QString::fromStdString(orvi::FormatFixed(points.back().FFrequency, 3)))));
    if (!read.Trace->Warning.empty())
        FDialogs.Warning(
            QStringLiteral("The sweep \"%1\": %2").arg(name, QString::fromStdString(read.Trace->Warning)));
}

void TMainForm::ShowTitle() {
    const QString& saved = FMeasure->SavedName();
    setWindowTitle(saved.isEmpty() ? QStringLiteral("Orvi VNA") : saved + QStringLiteral(" \u2014 Orvi VNA"));
}
