// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/reactancesign.h"
#include "core/tuning.h"
#include "sessionview.h"

#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class TMeasurement;
class TSignProbe;

// View > Tune: a tool window of large digits for tuning at arm's length. It reads one point of the
// sweep on screen, at marker 1 or at a typed frequency: its frequency, SWR, R and |X|, X with its
// sign where the sign is told (core/reactancesign, the sign probe's decisions over the sweep's
// turning, as the Smith chart tells them), and a bar that shows the SWR there falling or rising since
// the sweep before. Narrow asks the window for a sweep of few steps about that frequency, which comes
// back several times a second; unticking it or closing the view gives the range back.
//
// Its children: "rbTuneMarker1", "rbTuneTyped" and the edit "eTuneFreq" (MHz; Enter takes it), the
// digits "lblTuneFreq", "lblTuneDip" (the lowest SWR's frequency), "lblTuneSWR", "lblTuneR", "lblTuneX", the
// line "lblTuneSignedX", the bar "TuneTrend" with "lblTuneTrend", the box "cbTuneNarrow" and the line
// "lblTuneStatus".
class TTuneView : public TSessionView {
    Q_OBJECT

public:
    explicit TTuneView(TSession& Session, QWidget* Parent = nullptr);

    // The trend the bar shows.
    orvi::TSwrTrend Trend() const { return FTrend; }

protected:
    void SessionChanged(TSession::TChanges What) override;
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    // The point read out, -1 for none (and Why says so).
    int32_t PointIndex(QString& Why) const;
    void Refresh();
    void TypedFrequencyEntered();
    void NarrowToggled(bool On);
    // The band now swept for this view, or none (the box is unticked).
    void ShowNarrowed(const std::optional<orvi::TNarrowBand>& Band);

    const TMeasurement& FMeasure;
    std::optional<double> FTypedMHz;
    std::optional<orvi::TNarrowBand> FNarrowed;
    orvi::TTrendTracker FTracker;
    orvi::TSwrTrend FTrend;

    QRadioButton* rbTuneMarker1;
    QRadioButton* rbTuneTyped;
    QLineEdit* eTuneFreq;
    QLabel* lblTuneFreq;
    QLabel* lblTuneDip; // the lowest SWR's frequency
    QLabel* lblTuneSWR;
    QLabel* lblTuneR;
    QLabel* lblTuneX;
    QLabel* lblTuneSignedX;
    QWidget* FTrendBar;
    QLabel* lblTuneTrend;
    QCheckBox* cbTuneNarrow;
    QLabel* lblTuneStatus;
};
