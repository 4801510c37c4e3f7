// SPDX-License-Identifier: GPL-3.0-or-later
#include "fileactions.h"

#include "core/settings.h"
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

QString TFileActions::ExportFolder(const TRemembered& Remembered) {
    const QString folder = QString::fromStdString(Remembered.Values().ExportFolder);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return folder;
}

QString TFileActions::ProposedPath(const QString& FileName) const {
    return QDir(ExportFolder(FRemembered)).filePath(FileName);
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
    if (!Screen.Export) return;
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
    const orvi::TExportText text = Screen.Export(*kind);
    if (!text.Ok()) {
        FTellError(QString::fromStdString(text.Message));
        return;
    }
    Write(path, QByteArray::fromStdString(text.Text));
}

void TFileActions::SavePlotImage(const TScreenSnapshot& Screen) {
    if (!Screen.Export) return;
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
    if (!Screen.Export) return;
    QApplication::clipboard()->setImage(Screen.Picture);
}
