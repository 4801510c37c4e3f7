// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calibrationstate.h"
#include "core/curves.h"
#include "core/feedpoint.h"
#include "core/markers.h"
#include "core/portlist.h"
#include "core/preferences.h"
#include "core/reactancesign.h"
#include "core/sweepexport.h"
#include "core/tuning.h"
#include "markers.h"
#include "measurement.h"
#include "memories.h"
#include "referencetrace.h"
#include "signprobe.h"
#include "sweeplink.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Who sweeps a band of its own in place of the range as set.
enum class TBandOwner { Tune, Dtf };

// One measuring session: the request and the band swept in its place, the sweep link and its thread,
// the measurement, the calibration at hand and the flat return-loss calibration, the reference, the
// markers and the sign probe, and what follows from the sweep on screen (the lowest SWR, the band
// edges, the told signs), each worked out once per change. The window, its views, the command line
// and the server are its clients: they read it, and are told what changed.
class TSession : public QObject {
    Q_OBJECT

public:
    // What changed, told by Changed.
    enum TChange : uint32_t {
        chPoints = 1u << 0,      // the points on screen (a sweep taken, a saved sweep, converted again)
        chRequest = 1u << 1,     // the range, steps or clock set, or the band swept in their place
        chMarkers = 1u << 2,     // a marker moved, or another one became the active one
        chReference = 1u << 3,   // the reference trace
        chCalibration = 1u << 4, // the calibration at hand, its use, or a standard being taken
        chSigns = 1u << 5,       // the sign probe decided
        chRun = 1u << 6,         // a run started or ended
        chFeedLine = 1u << 7,    // the feed line taken off (always with chPoints: the points shown)
        chMemories = 1u << 8,    // a memory stored, removed, renamed, shown or hidden
    };
    using TChanges = uint32_t;

    // Posted to the session after each delivered sweep.
    static constexpr int VNA_PROCESSDATA = TSweepLink::VNA_PROCESSDATA;

    // Starts from Values (range, steps, clock, the flat return-loss calibration); standards measured
    // here are kept in CalibrationWorkingFile (empty: nowhere).
    TSession(const orvi::TPreferences& Values, const QString& CalibrationWorkingFile,
             QObject* Parent = nullptr);
    ~TSession() override;

    // ---- the parts, for their own questions ----
    TSweepLink& Link() { return *FLink; }
    const TSweepLink& Link() const { return *FLink; }
    TMeasurement& Measurement() { return *FMeasure; }
    const TMeasurement& Measurement() const { return *FMeasure; }
    TCalibrationState& Calibration() { return *FCalibration; }
    const TCalibrationState& Calibration() const { return *FCalibration; }
    TReferenceTrace& Reference() { return *FReference; }
    const TReferenceTrace& Reference() const { return *FReference; }
    TSignProbe& Probe() { return *FProbe; }
    // The memories beside the live sweep; memory 1 is the reference.
    TMemories& Memories() { return *FMemories; }
    const TMemories& Memories() const { return *FMemories; }
    const TMarkerSet& Markers() const { return FMarkers; }

    // ---- the request ----
    // The range, steps and clock as set (a band swept in their place leaves them as they are).
    int32_t Setting(TRequestField Field) const { return FLink->Request(Field); }
    // Why Value can't be Field: alone, with the others (a frequency word beyond 32 bits), or with the
    // band swept in place of the range; empty when it can.
    std::string CheckSetting(TRequestField Field, int32_t Value) const;
    // The one way a setting is changed (typed, a band preset, Zoom, Zoom back): checked, then stored;
    // the refusal, and nothing stored, when it can't be.
    std::string SetSetting(TRequestField Field, int32_t Value);
    // Text read as Field's edit reads it, then checked and stored as SetSetting does.
    std::string SetSettingText(TRequestField Field, std::string_view Text);
    // The text Field's edit shows for Value, and the value its text reads as (none when refused).
    static std::string SettingText(TRequestField Field, int32_t Value);
    static std::optional<int32_t> ReadSetting(TRequestField Field, std::string_view Text);

    // ---- the band swept in place of the range as set ----
    // Owner's band is swept from the next request on, checked against the clock; whoever had the
    // place is told by BandTakenOver. The refusal, and nothing changed, when it can't be swept.
    std::string RequestBand(TBandOwner Owner, const orvi::TNarrowBand& Band);
    // Owner's band, if it has the place, gives way to the range as set.
    void ReleaseBand(TBandOwner Owner);
    // Whatever band has the place gives way to the range as set, for Why (told by BandTakenOver).
    void SweepRangeAsSet(const QString& Why);
    std::optional<TBandOwner> BandOwner() const { return FBandOwner; }
    // "Narrowed for tuning (View > Tune)": what the status line says of the band that has the place.
    static QString BandOwnerName(TBandOwner Owner);

    // ---- the flat return-loss calibration (dB) ----
    double CalRL() const { return FCalRL; }
    // Converts with CalRL from the next pass on.
    void SetCalRL(double CalRL);

    // ---- runs ----
    bool Start(const orvi::PortEntry& Port);
    // Ends the run and any standard being taken; what to tell of a standard cancelled, or empty.
    QString Stop();
    bool Running() const { return FLink->Running(); }

    // ---- a saved sweep ----
    // What opening one has to tell: with a Refusal nothing changed; a Warning goes with the sweep shown.
    struct TFileOutcome {
        std::string Refusal;
        std::string Warning;
        std::string Note;  // not a fault: where the signs of X come from
        QString Cancelled; // a standard being taken that stopping the run cancelled, as Stop tells it
    };
    // Reads the saved sweep at Path (CSV or one-port Touchstone, read as a reference is) and shows it
    // as the sweep on screen, on the grid its frequencies lie on and the clock as set; a run going is
    // stopped first. The window's File > Open sweep and the command line's conversion both open it so.
    TFileOutcome OpenSweepFile(const QString& Path);

    // ---- the markers ----
    // Puts marker Which (1 or 2) on point Index of the sweep on screen (-1: off); it becomes the one
    // the keys move.
    void PlaceMarker(int Which, int32_t Index);
    // Puts marker Which on the point of the sweep on screen nearest MHz; false (nothing moved) when the
    // frequency lies outside the sweep or there is none.
    bool PlaceMarkerAt(int Which, double MHz);
    // Moves marker Which from its point (from the first point, or the last going down, when it is off)
    // to the next point the search finds on Curve (the SWR's for a level, |Xs| for X = 0), and makes
    // it the active one; false when there is none (nothing moved).
    bool SearchMarker(int Which, orvi::TMarkerSearch Search, TCurve Curve, bool Upward, double Level = 0.0);
    // Zoom: the band between the markers is the range as set (through the checks of typed values),
    // and the markers stay on its ends. False when a marker is missing or the band was refused;
    // Refusal says which.
    bool ZoomToMarkers(std::string& Refusal);

    // ---- the feed line taken off ----
    // From now on the points on screen are shown at the line's far end, the antenna; none: at the port.
    // The refusal, and nothing changed, when the line can't be taken off (CheckFeedLine).
    std::string SetFeedLine(const std::optional<orvi::TFeedLine>& Line);
    const std::optional<orvi::TFeedLine>& FeedLine() const { return FFeedLine; }
    // The antennas of the points on screen, in their order; empty with no feed line.
    const std::vector<orvi::TFeedPoint>& FeedPoints() const;
    // The points as the plot, the read-outs and the exports show them: those on screen, or with a feed
    // line their antennas (FeedEntry: no values where the sign at the port is not told). Their signs.
    const TVNAList& ShownPoints() const;
    const std::vector<orvi::TToldSign>& ShownSigns() const;
    // What the status line says of the feed line: which was taken off and where the sign at the port
    // leaves two antennas; empty with none.
    QString FeedLineStatus() const;

    // ---- the pass ----
    // The newest delivered sweep taken (a standard being taken counts it), the markers looked up, the
    // points converted if they are new. Nothing before the first sweep was delivered.
    void Process();

    // ---- what follows from the sweep on screen, worked out once per change ----
    // Of the points shown.
    int32_t LowSWRIndex() const;
    // The band of the dip of the points shown, one line per threshold it falls below.
    const std::vector<std::string>& BandEdgeLines() const;
    // How many points of the sweep on screen read above full reflection (PointKind in
    // core/conversion.h), and what the user should make of them; empty when none do.
    int32_t AboveFullReflectionCount() const;
    std::string ReflectionWarning() const;
    // The sign readings of the points on screen, and their told signs with the probe's decisions; a
    // saved sweep whose file carries its signs has the file's.
    const std::vector<orvi::TSignReading>& SignReadings() const;
    const TScreenSigns& Signs() const;
    // The signs on screen are those of the saved sweep's file.
    bool SignsFromFile() const;
    // The same of the reference trace: its file's own signs, or else told from its own turning.
    const std::vector<orvi::TSignReading>& ReferenceReadings() const;
    const std::vector<orvi::TToldSign>& ReferenceSigns() const;
    // Counts every change of the points on screen, of the reference, of the feed line and of the memories.
    uint64_t Revision() const {
        return FPointsRevision + FReferenceRevision + FFeedRevision + FMemoriesRevision;
    }
    // The port the sweep on screen came from, as the port list shows it; a saved sweep's name.
    QString Source() const;
    // What the status line says of the calibration: a standard being taken, or whether the sweep on
    // screen is corrected; empty with no calibration in use.
    QString CalibrationStatus() const;
    // What is wrong with the sweep on screen (samples out of range, within the tolerance); empty when
    // nothing is, and for a saved sweep. Points above full reflection are ReflectionWarning's.
    std::string SweepWarning() const;
    // What the user should know of the calibration correcting the sweep on screen: a poor floor
    // (PoorFloorWarning); empty otherwise.
    std::string CalibrationWarning() const;
    // The export head's calibration line: empty with none in use.
    std::string CalibrationNote() const;
    // The sweep on screen as a file of that kind, stamped with Time; a Touchstone file's angles carry
    // the told signs with SignedTouchstone, and always when the signs are those of a saved sweep's file.
    orvi::TExportText ExportSweep(orvi::TExportKind Kind, bool SignedTouchstone,
                                  std::chrono::system_clock::time_point Time) const;

signals:
    void Changed(TSession::TChanges What);
    // Owner's band lost the place: to another owner's, or to the range as set (Why says which).
    void BandTakenOver(TBandOwner Owner, const QString& Why);
    // The run ended on its own (the port did not open, the device went away).
    void RunEnded(const QString& Message);
    // Four times a second while a run goes.
    void Tick();
    // The line bore out the sweep on screen: it is no longer taken back.
    void Confirmed();
    // A standard was taken, or the probe decided: what the user should know.
    void Told(const QString& Message);

private:
    // A sweep was delivered: from now on there is data, and the pass takes it.
    void EventProcessData();
    void CalibrationChanged();
    void Tell(TChanges What);

    TSweepLink* FLink;
    TMeasurement* FMeasure;
    TCalibrationState* FCalibration;
    TReferenceTrace* FReference;
    TSignProbe* FProbe;
    TMemories* FMemories;
    TMarkerSet FMarkers;
    double FCalRL;
    std::optional<TBandOwner> FBandOwner;
    bool FInPass = false;
    TChanges FPending = 0; // changes made within a pass, told at its end
    // Each counts the changes of one thing the derived results follow.
    uint64_t FPointsRevision = 0;
    uint64_t FReferenceRevision = 0;
    uint64_t FMemoriesRevision = 0;
    uint64_t FDecisionsRevision = 0; // the probe's
    uint64_t FFeedRevision = 0;      // the feed line's
    std::optional<orvi::TFeedLine> FFeedLine;
    // The signs of the saved sweep's file, one per point while it is on screen; empty when its file
    // carries none.
    std::vector<orvi::TToldSign> FFileSigns;

    // Worked out when first asked for after a change.
    mutable uint64_t FEdgesAt = ~uint64_t{0};
    mutable std::vector<std::string> FEdges;
    mutable uint64_t FAboveFullAt = ~uint64_t{0};
    mutable int32_t FAboveFull = 0;
    mutable uint64_t FSignsAt = ~uint64_t{0};
    mutable std::vector<orvi::TSignReading> FReadings;
    mutable TScreenSigns FSigns;
    mutable uint64_t FReferenceSignsAt = ~uint64_t{0};
    mutable std::vector<orvi::TSignReading> FReferenceReadings;
    mutable std::vector<orvi::TToldSign> FReferenceSigns;
    mutable uint64_t FFeedAt = ~uint64_t{0};
    mutable std::vector<orvi::TFeedPoint> FFeedPoints;
    mutable TVNAList FShown;
    mutable std::vector<orvi::TToldSign> FShownSigns;
    mutable uint64_t FLowSWRAt = ~uint64_t{0};
    mutable int32_t FLowSWR = -1;
    // The revision the feed line's results follow: the points, the probe's decisions and the line.
    uint64_t FeedKey() const { return FPointsRevision + FDecisionsRevision + FFeedRevision; }
};
