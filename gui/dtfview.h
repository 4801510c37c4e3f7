// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/columnenvelope.h"
#include "core/dtf.h"
#include "core/tuning.h"
#include "devicebitmap.h"
#include "plotrenderer.h"
#include "session/cablechoice.h"
#include "session/dtfplanner.h"
#include "sessionview.h"

#include <QImage>
#include <QPolygonF>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The text of the cable list built into the program, whose lines are all good.
std::string BuiltInCables();

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TMeasurement;
class TPanelPlus;

// View > Distance to fault, a tool window of its own beside the main window. The user gives the longest
// distance of interest (metres or feet), the cable (its velocity factor from the cable list, or typed)
// and the highest frequency; the view plans the harmonic sweep (core/dtf) and asks the window to sweep
// it in place of the range and steps set, which stay in the window's edits and settings and come back
// when the view is closed. The tuning view's narrowed sweep takes that place as well: the one asked
// for last is swept, and "Sweep for distance" asks for the plan again. Each harmonic sweep on screen
// (corrected when a calibration is in use: it reads the measurement's points) is transformed over distance
// and drawn as |h| or the step response, with a marker (click or drag) read out and the largest peaks listed;
// "Measure cable length" reads the far end of an open or shorted cable, and its electrical length at a
// frequency, and reads it again from every sweep after. The third picture is the loss of a cable open at its
// far end over frequency, half the return loss, with the cable list's figure for the cable's length beside
// it; read at the view's marker and at the plot's. What is planned and computed is the planner's
// (session/dtfplanner), the cable the cable choice's (session/cablechoice): the view shows them and takes the
// user's edits to them.
//
// Its controls: "eDtfDistance", "cbDtfUnit", "cbDtfCable", "eDtfVF", "eDtfTop", "eDtfBeta", "cbDtfShow",
// "btnDtfSweep", "btnDtfCableLength", "btnDtfFeedLine", "eDtfDegreesMHz"; its surface "DtfPlot"; its
// read-outs "lblDtfSweep", "lblDtfMarker", "lblDtfPeaks", "lblDtfCable", "lblDtfLoss".
class TDtfView : public TSessionView {
    Q_OBJECT

public:
    enum class TShow { Impulse, Step, ReturnLoss, Loss };
    enum class TUnit { Metres, Feet };

    static constexpr TGraphicsColor kBackgroundColor = 0xFFFFFF;
    static constexpr TGraphicsColor kGridColor = 0xD8D8D8;
    static constexpr TGraphicsColor kAxisColor = 0x606060;
    static constexpr TGraphicsColor kTraceColor = 0x0000C0;
    static constexpr TGraphicsColor kListColor = 0x808080; // the cable list's loss
    static constexpr TGraphicsColor kMarkerColor = TPlotRenderer::kMarkerColor;
    // Room left and below the curve for the labels, and right and above it.
    static constexpr int kLeftMargin = 56;
    static constexpr int kBottomMargin = 34;
    static constexpr int kEdgeMargin = 12;
    // The peaks listed, and the share of the largest a peak needs to be listed.
    static constexpr size_t kListedPeaks = 5;
    static constexpr double kListedPeakShare = TDtfPlanner::kPeakShare;
    // The international foot, for distances shown in feet.
    static constexpr double kMetresPerFoot = 0.3048;
    // The frequency the electrical length is told at, until the user gives another.
    static constexpr double kDefaultDegreesMHz = TDtfPlanner::kDefaultDegreesMHz;

    // The plan is made for the session's DDS clock and swept in place of its range and steps.
    // CableList: the path of the user's cable list (it need not exist); the built-in list stands in
    // for it.
    TDtfView(TSession& Session, const QString& CableList, QWidget* Parent = nullptr);
    // An edit with the focus would take its value on the way out, when only a QWidget is left of the
    // view: the edits are cut off first.
    ~TDtfView() override;

    // ---- what the view shows ----
    // Lines of the cable list that were left out, or why it was not read; empty when all is well.
    const QString& CableIssues() const { return FCables.Issues(); }
    // The harmonic sweep planned for the distance, cable and highest frequency given.
    const orvi::THarmonicPlan& Plan() const { return FPlanner.Plan(); }
    // True while the plan is what the window sweeps.
    bool Sweeping() const { return FPlanner.Sweeping(); }
    double VelocityFactor() const { return FPlanner.VelocityFactor(); }
    // True when the sweep on screen lies on a harmonic grid and was transformed.
    bool Transformed() const { return FPlanner.Transformed(); }
    double ResolutionMetres() const { return FPlanner.ResolutionMetres(); }
    // The peaks of |h|, largest first.
    const std::vector<orvi::TDistancePeak>& Peaks() const { return FPlanner.Peaks(); }
    // Half the return loss at each point of the sweep on screen.
    const std::vector<double>& Losses() const { return FPlanner.Losses(); }
    double MarkerMetres() const { return FMarkerMetres; }
    int32_t MarkerIndex() const { return FMarkerIndex; }
    // The far end found by the last "Measure cable length"; none before it or when none was found.
    const std::optional<orvi::TDistancePeak>& CableLength() const { return FPlanner.CableLength(); }
    // The picture as the surface shows it, in device pixels with their ratio set, and the place of
    // the curve's area on the surface in device-independent pixels.
    const QImage& Picture() const { return FPicture; }
    QRectF CurveArea() const;
    // The surface's column of a distance in metres (the impulse and step pictures) or of a point of
    // the sweep (the loss picture).
    double ColumnOfMetres(double Metres) const;
    double ColumnOfPoint(int32_t Index) const;

protected:
    void SessionChanged(TSession::TChanges What) override;
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    // The distance, cable, highest frequency or window edited: checked, then planned and applied.
    void DistanceEdited();
    void CableChosen();
    void VelocityEdited();
    void TopEdited();
    void BetaEdited();
    void UnitChosen();
    // The distance into its edit, in the unit chosen.
    void ShowDistance();
    // Plans for these and has the window sweep the plan, then shows it; the refusal, or empty.
    QString Replan(double DistanceMetres, double VelocityFactor, int32_t TopKHz);
    void GiveBack();
    // Another view, or the range as set, took the sweep's place: Why is said in the sweep's line.
    void SweepTakenOver(const QString& Why);
    void Update();
    void Render();
    void ShowReadouts();
    void MeasureCableLength();
    // The cable length of the sweep taken last, or why there is none.
    void ShowCableLength();
    // The cable measured, its length and the cable chosen, is taken off the sweeps as the feed line.
    void UseAsFeedLine();
    void Press(int X, int Y);
    // A refusal in the sweep's line; the edit shows what is in use again.
    void Refuse(QLineEdit* Edit, const QString& Message, const QString& InUse);
    double UnitMetres() const;
    QString DistanceText(double Metres) const;
    // The loss line of point Index: measured, and the list's figure for the cable's length.
    QString LossText(const QString& Name, int32_t Index) const;

    const TMeasurement& FMeasure;
    TDtfPlanner FPlanner;
    TCableChoice FCables;

    QLineEdit* eDtfDistance;
    QComboBox* cbDtfUnit;
    QComboBox* cbDtfCable;
    QLineEdit* eDtfVF;
    QLineEdit* eDtfTop;
    QLineEdit* eDtfBeta;
    QComboBox* cbDtfShow;
    QPushButton* btnDtfSweep;
    QPushButton* btnDtfCableLength;
    QPushButton* btnDtfFeedLine;
    QLineEdit* eDtfDegreesMHz;
    TPanelPlus* FSurface;
    QLabel* lblDtfSweep;
    QLabel* lblDtfMarker;
    QLabel* lblDtfPeaks;
    QLabel* lblDtfCable;
    QLabel* lblDtfLoss;

    QString FDistanceShown; // the edit's text for the distance in use
    TUnit FUnit = TUnit::Metres;
    TShow FShow = TShow::Impulse;

    QString FTakenOver; // why another view's sweep is swept in the plan's place; empty while it is not

    std::vector<double> FListed; // the cable list's loss for the cable's length at each point, as drawn
    // The trace's samples as drawn, their envelope by pixel column and its polyline: kept, so that a
    // sweep drawn allocates nothing for them.
    std::vector<orvi::TVertex> FSamples;
    std::vector<orvi::TVertex> FEnvelope;
    QPolygonF FTrace;
    double FMarkerMetres = -1.0;
    int32_t FMarkerIndex = -1;
    TMarkerLines FMarkers;
    QImage FPicture;
};
