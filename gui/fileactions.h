// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/sweepexport.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class TRemembered;

// What the screen shows, as the File menu's actions take it.
struct TScreenSnapshot {
    // The sweep on screen as a file of that kind; none before the first sweep.
    std::function<orvi::TExportText(orvi::TExportKind)> Export;
    QImage Picture; // the plot with its markers
};

// The File menu's actions: the sweep on screen as a file, the plot as a picture file or on the
// clipboard. A file is written whole or not at all; the folder of the last one is remembered.
class TFileActions : public QObject {
    Q_OBJECT

public:
    // Gives the path the user chose in a save dialog (empty: cancelled).
    using TAskSaveName =
        std::function<QString(const QString& Caption, const QString& Proposed, const QString& Filter)>;
    // Tells the user why an action failed.
    using TTellError = std::function<void(const QString& Message)>;

    TFileActions(TRemembered& Remembered, TAskSaveName AskSaveName, TTellError TellError,
                 QObject* Parent = nullptr);

    // The folder of the last export, or the documents folder while there is none.
    static QString ExportFolder(const TRemembered& Remembered);

    void ExportSweep(const TScreenSnapshot& Screen);
    void SavePlotImage(const TScreenSnapshot& Screen);
    void CopyPlot(const TScreenSnapshot& Screen);

private:
    // Where a save dialog starts, with the proposed file name.
    QString ProposedPath(const QString& FileName) const;
    // Writes the file whole; on success its folder is remembered.
    void Write(const QString& Path, const QByteArray& Bytes);

    TRemembered& FRemembered;
    TAskSaveName FAskSaveName;
    TTellError FTellError;
};
