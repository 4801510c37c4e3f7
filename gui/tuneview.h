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
// back several times a second; unticking it or closing the view gives the range back. While no sweep
// can come (no answer, a reply that is not the instrument's, the port gone) its digits are greyed and
// its status line says why, in the status line's words, until a sweep is shown again.
//
// Its children: "rbTuneMarker1", "rbTuneTyped" and the edit "eTuneFreq" (MHz; Enter takes it), the
// digits "lblTuneFreq", "lblTuneDip" (the lowest SWR's frequency), "lblTuneSWR", "lblTuneR",
// "lblTuneX", the lines "lblTuneSignedX" and "lblTuneRL" (with a calibration correcting the sweep: the
// R.L. and its stated uncertainty), the bar "TuneTrend" with "lblTuneTrend", the box "cbTuneNarrow"
// and the line "lblTuneStatus". Below them how much to trim: the resonance of the sweep on screen
// (core/trim) and the change of length that moves it to the target typed in "eTuneTarget" (MHz), with
// the length of a quarter-wave stub of the velocity factor in "eTuneVf", in the line "lblTuneTrim".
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
    // What the status line says while no sweep can come (the line's fault, or how the run ended on
    // its own); empty while sweeps come, after Stop, and for a saved sweep.
    QString LineFault() const;
    void TypedFrequencyEntered();
    void NarrowToggled(bool On);
    void TrimEntered();
    // The trim line, from the sweep on screen.
    void ShowTrim();
    QString TrimText() const;
    // The band now swept for this view, or none (the box is unticked).
    void ShowNarrowed(const std::optional<orvi::TNarrowBand>& Band);

    const TMeasurement& FMeasure;
    std::optional<double> FTypedMHz;
    std::optional<double> FTargetMHz;
    double FVelocityFactor;
    std::optional<orvi::TNarrowBand> FNarrowed;
    orvi::TTrendTracker FTracker;
    orvi::TSwrTrend FTrend;
    // Why the digits are no longer renewed (the line's fault, or how the run ended); empty while live.
    QString FFault;

    QRadioButton* rbTuneMarker1;
    QRadioButton* rbTuneTyped;
    QLineEdit* eTuneFreq;
    QLabel* lblTuneFreq;
    QLabel* lblTuneDip; // the lowest SWR's frequency
    QLabel* lblTuneSWR;
    QLabel* lblTuneR;
    QLabel* lblTuneX;
    QLabel* lblTuneSignedX;
    QLabel* lblTuneRL; // with a calibration: the R.L. and its stated uncertainty
    QWidget* FTrendBar;
    QLabel* lblTuneTrend;
    QCheckBox* cbTuneNarrow;
    QLabel* lblTuneStatus;
    QLineEdit* eTuneTarget;
    QLineEdit* eTuneVf;
    QLabel* lblTuneTrim;
};
