// SPDX-License-Identifier: GPL-3.0-or-later
#include "fileactions.h"

#include "core/bandedges.h"
#include "core/sweepexport.h"
#include "remembered.h"
#include "session/filewrite.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <chrono>

namespace {
constexpr const char* kSweepFilter = "Touchstone (*.s1p);;CSV (*.csv)";
constexpr const char* kImageFilter = "PNG image (*.png)";
} // namespace

TFileActions::TFileActions(TRemembered& Remembered, TAskSaveName AskSaveName, TTellError TellError,
                           QObject* Parent)
    : QObject(Parent), FRemembered(Remembered), FAskSaveName(std::move(AskSaveName)),
      FTellError(std::move(TellError)) {}

QString TFileActions::ProposedPath(const QString& FileName) const {
    QString folder = QString::fromStdString(FRemembered.Values().ExportFolder);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(folder).filePath(FileName);
}

void TFileActions::Write(const QString& Path, const QByteArray& Bytes) {
    const QString failure = WriteWholeFile(Path, Bytes);
    if (!failure.isEmpty()) {
        FTellError(failure);
        return;
    }
    FRemembered.SetExportFolder(Path);
}

void TFileActions::ExportSweep(const TScreenSnapshot& Screen) {
    if (!Screen.Points) return;
    const QString path =
        FAskSaveName(QStringLiteral("Export sweep"), ProposedPath(QStringLiteral("sweep.s1p")),
                     QString::fromLatin1(kSweepFilter));
    if (path.isEmpty()) return;
    const std::optional<orvi::TExportKind> kind = orvi::ExportKindOf(path.toStdString());
    if (!kind) {
        FTellError(QStringLiteral("Cannot export to '%1': the name's ending chooses the format, .s1p for "
                                  "Touchstone or .csv for CSV.")
                       .arg(path));
        return;
    }
    orvi::TSweepInfo info;
    info.Version = ORVI_VERSION;
    info.Time = std::chrono::system_clock::now();
    info.Port = Screen.Port.toStdString();
    info.StartKHz = Screen.Request.StartKHz;
    info.EndKHz = Screen.Request.EndKHz;
    info.Steps = Screen.Request.Steps;
    info.ClockHz = Screen.Request.ClockHz;
    info.CalRL = Screen.CalRL;
    info.Calibration = Screen.Calibration;
    if (Screen.SignedTouchstone)
        info.SignedAngles = Screen.SignsProbed ? orvi::TSignOrigin::SweepAndProbe : orvi::TSignOrigin::Sweep;
    const std::vector<TVNAEntry> points = orvi::CopyPoints(*Screen.Points);
    info.BandEdges = orvi::BandEdgeLines(points);
    const orvi::TExportText text = orvi::WriteSweep(*kind, info, points, Screen.Signs);
    if (!text.Ok()) {
        FTellError(QString::fromStdString(text.Message));
        return;
    }
    Write(path, QByteArray::fromStdString(text.Text));
}

void TFileActions::SavePlotImage(const TScreenSnapshot& Screen) {
    if (!Screen.Points) return;
    const QString path =
        FAskSaveName(QStringLiteral("Save plot image"), ProposedPath(QStringLiteral("plot.png")),
                     QString::fromLatin1(kImageFilter));
    if (path.isEmpty()) return;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    Screen.Picture.save(&buffer, "PNG");
    Write(path, bytes);
}

void TFileActions::CopyPlot(const TScreenSnapshot& Screen) {
    if (!Screen.Points) return;
    QApplication::clipboard()->setImage(Screen.Picture);
}
