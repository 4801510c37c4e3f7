// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/calibration.h"
#include "core/conversion.h"
#include "core/sweepaverage.h"
#include "core/vnalist.h"
#include "sweepowner.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TSweepLink;

// The sweep on screen: its request and its raw words as the instrument sent them, and the points
// converted from them. The points are converted when a sweep is taken or the calibration changes,
// never again for a redraw; the views read them and are told when they change. A saved sweep can be
// shown instead, its points as read from its file, until the next sweep is taken.
class TMeasurement : public QObject {
    Q_OBJECT

public:
    // Before the first sweep the request is that of the settings in use.
    explicit TMeasurement(const orvi::TSweepRequest& Initial, QObject* Parent = nullptr);

    // A sweep has been delivered: from now on there is data.
    void MarkDataAvailable() { FDataAvailable = true; }
    bool DataAvailable() const { return FDataAvailable; }

    // Takes the newest delivered sweep from the link, if one came; true when it did.
    bool Take(TSweepLink& Link);
    // Sweeps taken so far.
    uint64_t SweepsTaken() const { return FSweepsTaken; }
    // The link's number of the sweep on screen among those begun (TSweepLink::SweepsBegun); 0 for a
    // saved sweep and before the first.
    uint64_t SweepBegun() const { return FSweepBegun; }
    // The sweep taken last is borne out by the line (true), unless it was withdrawn or replaced by a
    // saved sweep meanwhile (false: nothing to bear out).
    bool Confirm();
    // The sweep taken last was out of step: the sweep on screen before it comes back, with its average
    // (or no sweep, when a saved one or none was shown), and the running average starts afresh. False
    // when there was nothing to withdraw. Convert shows it again.
    bool Withdraw();
    // Sweeps the line has borne out so far: what a measurement that must not be taken back counts.
    uint64_t SweepsConfirmed() const { return FSweepsConfirmed; }
    // Sweeps taken and saved sweeps shown so far: changes with every new set of points on screen.
    uint64_t SweepsShown() const { return FSweepsShown; }
    // Shows a saved sweep: its points as read (converted when it was measured: no calibration is
    // applied to them, and they are not converted again) with the request they answer. Emits Changed.
    // The next sweep taken replaces it.
    void ShowSaved(const std::vector<TVNAEntry>& Points, const orvi::TSweepRequest& Request,
                   const QString& Name);
    // The saved sweep's name while one is shown; empty while the sweep on screen was measured.
    const QString& SavedName() const { return FSavedName; }
    // Converts the raw words with this return-loss calibration, unless the points on screen already
    // are the conversion of this sweep with it. Emits Changed when they are new. With an open/short/load
    // calibration that covers the sweep, the points are corrected with it instead (the flat return-loss
    // calibration cancels in its ratios).
    void Convert(double CalRL);
    // The open/short/load calibration to correct with from the next Convert on; none: uncorrected.
    void SetCalibration(const std::optional<orvi::TCalibration>& Cal);
    // With a calibration set: its summary when the points on screen are corrected with it, else why
    // they are not. Empty with none set.
    std::string CorrectionText() const;
    // With the points on screen corrected: the worst SWR the calibration tells from a match over the
    // sweep and the stated uncertainty of the R.L. (CalibrationQuality); empty otherwise.
    std::string CorrectionQuality() const;
    // The same floor, when poor (PoorFloorWarning); empty otherwise.
    std::string CorrectionWarning() const;
    // The stated uncertainty of each point's R.L. (dB, ReturnLossUncertainty) while the points on screen
    // are corrected; empty otherwise.
    const std::vector<double>& Uncertainty() const { return FUncertainty; }
    bool Corrected() const { return FCorrected; }
    // With a calibration set and the points not corrected: why not.
    const std::string& NotCorrectedReason() const;
    // Why a saved sweep is not corrected.
    static constexpr const char* kSavedNotCorrected = "a saved sweep, shown as its file holds it";

    const orvi::TSweepRequest& Request() const { return FRequest; }
    // The sweep's reply as the instrument sent it, before any averaging.
    const uint8_t* Raw() const { return FRaw.get(); }
    // Sweeps of the same request averaged into the one shown (1: none); a change starts afresh and
    // applies from the next sweep taken.
    void SetAveraging(int32_t Sweeps);
    int32_t Averaging() const { return FAverage.Depth(); }
    // The next sweep taken starts the average afresh (a new run). A sweep of another request, or of
    // a load that changed beyond noise (orvi::TSweepAverage::NewLoad), starts it afresh by itself.
    void RestartAveraging();
    // Sweeps in the average on screen; 0 while the points shown are not an average.
    int32_t SweepsAveraged() const;
    const TVNAList& Points() const { return FPoints; }
    // The calibration the points were converted with.
    double PointsCalRL() const { return FPointsCalRL; }
    // The point of lowest SWR; -1 when no point qualifies.
    int32_t LowSWRIndex() const { return FLowSWR; }

signals:
    void Changed();

private:
    bool FDataAvailable = false;
    uint64_t FSweepsTaken = 0;
    uint64_t FSweepBegun = 0;
    uint64_t FPrevSweepBegun = 0; // of the sweep set aside
    uint64_t FSweepsConfirmed = 0;
    bool FConfirmPending = false; // the sweep taken last awaits the line's word
    uint64_t FSweepsShown = 0;
    QString FSavedName;
    orvi::TSweepRequest FRequest;
    std::unique_ptr<uint8_t[]> FRaw = std::make_unique<uint8_t[]>(kWorkBufSize);
    orvi::TSweepAverage FAverage;
    std::unique_ptr<uint8_t[]> FAveraged = std::make_unique<uint8_t[]>(kWorkBufSize);
    bool FShowAveraged = false; // FAveraged holds the average of the sweep taken last
    // The sweep on screen before the one taken last, kept until the line bears that one out.
    orvi::TSweepRequest FPrevRequest;
    std::unique_ptr<uint8_t[]> FPrevRaw = std::make_unique<uint8_t[]>(kWorkBufSize);
    std::unique_ptr<uint8_t[]> FPrevAveraged = std::make_unique<uint8_t[]>(kWorkBufSize);
    bool FPrevShowAveraged = false;
    bool FPrevMeasured = false; // false: a saved sweep or none was on screen
    bool FConverted = false;    // the points are the conversion of FRequest and FRaw with FPointsCalRL
    orvi::TConversionTables FConversion;
    TVNAList FPoints;
    double FPointsCalRL = 0.0;
    int32_t FLowSWR = -1;
    std::optional<orvi::TCalibration> FCalibration;
    std::string FSummary;                          // of the calibration, for the status line
    orvi::TSweepCorrection FCorrection;            // prepared for one request at a time
    std::optional<orvi::TSweepRequest> FJudgedFor; // the request FCorrection and FNotCorrected are of
    bool FCorrected = false;
    std::string FNotCorrected;
    double FFloorSWR = 1.0; // the highest over the request's points of the SWR the calibration can tell
    std::vector<double> FUncertainty;
};
