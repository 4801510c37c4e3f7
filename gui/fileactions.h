// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/reactancesign.h"
#include "core/vnalist.h"
#include "session/sweepowner.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class TRemembered;

// What the screen shows, as the File menu's actions take it.
struct TScreenSnapshot {
    const TVNAList* Points = nullptr;   // the sweep on screen
    orvi::TSweepRequest Request;        // the request it answers
    double CalRL = 0.0;                 // the calibration its points were converted with
    QString Port;                       // the port it came from
    QImage Picture;                     // the plot with its markers
    std::string Calibration;            // the export head's calibration line; empty with none in use
    std::vector<orvi::TToldSign> Signs; // the told signs of the points, as the Smith chart shows them
    bool SignsProbed = false;           // some of them are the sign probe's decisions
    bool SignedTouchstone = false;      // a Touchstone export gives the sure points a signed angle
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
