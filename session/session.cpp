// SPDX-License-Identifier: GPL-3.0-or-later
#include "session.h"

#include "calibrationstate.h"
#include "core/bandedges.h"
#include "core/calibration.h"
#include "core/conversion.h"
#include "core/numtext.h"
#include "core/plotgeometry.h"
#include "core/readouts.h"
#include "core/reference.h"
#include "core/replycheck.h"
#include "core/request.h"
#include "core/settings.h"
#include "core/sweepgrid.h"
#include "measurement.h"
#include "referencetrace.h"

#include <QFileInfo>
#include <algorithm>
#include <limits>

TSession::TSession(const orvi::TPreferences& Values, const QString& CalibrationWorkingFile, QObject* Parent)
    : QObject(Parent), FLink(new TSweepLink(this)),
      FMeasure(new TMeasurement({Values.StartKHz, Values.EndKHz, Values.Steps, Values.DDSClockHz}, this)),
      FCalibration(new TCalibrationState(CalibrationWorkingFile, this)),
      FReference(new TReferenceTrace(this)), FProbe(new TSignProbe(*FMeasure, *FLink, this)),
      FMemories(new TMemories(
          *FReference, [this] { return CalibrationNote(); }, this)),
      FCalRL(Values.CalRL) {
    setObjectName(QStringLiteral("Session"));
    FLink->SetRequest(TRequestField::Start, Values.StartKHz);
    FLink->SetRequest(TRequestField::End, Values.EndKHz);
    FLink->SetRequest(TRequestField::Steps, Values.Steps);
    FLink->SetRequest(TRequestField::DDSClock, Values.DDSClockHz);
    connect(FLink, &TSweepLink::SweepArrived, this, [this] { EventProcessData(); });
    // What must not be taken back, a standard's sweeps, waits for the line to bear a sweep out.
    connect(FLink, &TSweepLink::SweepConfirmedByLine, this, [this] {
        if (!FMeasure->Confirm()) return;
        FCalibration->OfferSweep(FMeasure->Request(), FMeasure->Raw());
        FProbe->SweepConfirmed();
        emit Confirmed();
    });
    connect(FLink, &TSweepLink::SweepWithdrawnByLine, this, [this] {
        if (!FMeasure->Withdraw()) return;
        Process();
    });
    connect(FLink, &TSweepLink::RunEnded, this, [this](const QString& Message) {
        const QString cancelled = FCalibration->CancelMeasure();
        Tell(chRun);
        emit RunEnded(cancelled.isEmpty() ? Message : Message + QStringLiteral("\n\n") + cancelled);
    });
    connect(FLink, &TSweepLink::Tick, this, &TSession::Tick);
    connect(FMeasure, &TMeasurement::Changed, this, [this] {
        ++FPointsRevision;
        Tell(chPoints);
    });
    connect(FReference, &TReferenceTrace::Changed, this, [this] {
        ++FReferenceRevision;
        Tell(chReference);
    });
    connect(FMemories, &TMemories::Changed, this, [this] {
        ++FMemoriesRevision;
        Tell(chMemories);
    });
    connect(FCalibration, &TCalibrationState::Changed, this, [this] { CalibrationChanged(); });
    connect(FCalibration, &TCalibrationState::StandardTaken, this, &TSession::Told);
    connect(FProbe, &TSignProbe::Decided, this, [this](const QString& Message) {
        ++FDecisionsRevision;
        Tell(chSigns);
        emit Told(Message);
    });
}

TSession::~TSession() {
    // The thread ends before the parts it hands its sweeps to.
    FLink->Stop();
}

void TSession::EventProcessData() {
    FMeasure->MarkDataAvailable();
    Process();
}

void TSession::Tell(TChanges What) {
    // Within a pass, told once at its end.
    if (FInPass) {
        FPending |= What;
        return;
    }
    emit Changed(What);
}

std::string TSession::CheckSetting(TRequestField Field, int32_t Value) const {
    const auto value = [&](TRequestField F) { return F == Field ? Value : Setting(F); };
    // Each value may be good alone and still, with the others, make a frequency word that does not fit
    // the instrument's 32 bits.
    std::string refusal = orvi::CheckFrequencyWords(value(TRequestField::Start), value(TRequestField::End),
                                                    value(TRequestField::DDSClock));
    // A band swept in place of the range was checked against the clock it was taken at: it must fit a
    // new one too.
    if (const std::optional<orvi::TNarrowBand> band = FLink->Narrowed();
        Field == TRequestField::DDSClock && band && FBandOwner && refusal.empty()) {
        refusal = orvi::CheckNarrowBand(*band, Value);
        if (!refusal.empty()) refusal = BandOwnerName(*FBandOwner).toStdString() + ": " + refusal;
    }
    return refusal;
}

std::string TSession::SetSetting(TRequestField Field, int32_t Value) {
    std::string refusal = CheckSetting(Field, Value);
    if (!refusal.empty()) return refusal;
    if (Setting(Field) == Value) return {};
    FLink->SetRequest(Field, Value);
    Tell(chRequest);
    return {};
}

namespace {

std::string IntegerText(int32_t Value) {
    return std::to_string(Value);
}

// How each setting of the request is read from its text and shown.
struct TSettingRule {
    orvi::SettingCheck<int32_t> (*Check)(std::string_view Text);
    std::string (*Format)(int32_t Value);
};

const TSettingRule& RuleOf(TRequestField Field) {
    static const TSettingRule rules[] = {{orvi::CheckStartKHz, orvi::FormatMHz},
                                         {orvi::CheckEndKHz, orvi::FormatMHz},
                                         {orvi::CheckSteps, IntegerText},
                                         {orvi::CheckDDSClock, IntegerText}};
    return rules[static_cast<size_t>(Field)];
}

} // namespace

std::string TSession::SetSettingText(TRequestField Field, std::string_view Text) {
    const orvi::SettingCheck<int32_t> check = RuleOf(Field).Check(Text);
    return check.Accepted() ? SetSetting(Field, check.Value) : check.Message;
}

std::string TSession::SettingText(TRequestField Field, int32_t Value) {
    return RuleOf(Field).Format(Value);
}

std::optional<int32_t> TSession::ReadSetting(TRequestField Field, std::string_view Text) {
    const orvi::SettingCheck<int32_t> check = RuleOf(Field).Check(Text);
    return check.Accepted() ? std::optional<int32_t>(check.Value) : std::nullopt;
}

std::string TSession::RequestBand(TBandOwner Owner, const orvi::TNarrowBand& Band) {
    std::string refusal = orvi::CheckNarrowBand(Band, Setting(TRequestField::DDSClock));
    if (!refusal.empty()) return refusal;
    const std::optional<TBandOwner> before = FBandOwner;
    FLink->SetNarrowed(Band);
    FBandOwner = Owner;
    if (before && *before != Owner)
        emit BandTakenOver(*before, Owner == TBandOwner::Tune
                                        ? QStringLiteral("The sweep is narrowed for tuning (View > Tune)")
                                        : QStringLiteral("The sweep is planned for distance to fault"));
    Tell(chRequest);
    return {};
}

void TSession::ReleaseBand(TBandOwner Owner) {
    if (FBandOwner != Owner) return;
    FLink->SetNarrowed(std::nullopt);
    FBandOwner.reset();
    Tell(chRequest);
}

void TSession::SweepRangeAsSet(const QString& Why) {
    if (!FBandOwner) return;
    const TBandOwner owner = *FBandOwner;
    FLink->SetNarrowed(std::nullopt);
    FBandOwner.reset();
    emit BandTakenOver(owner, Why);
    Tell(chRequest);
}

QString TSession::BandOwnerName(TBandOwner Owner) {
    return Owner == TBandOwner::Dtf
               ? QStringLiteral("Planned for distance to fault (View > Distance to fault)")
               : QStringLiteral("Narrowed for tuning (View > Tune)");
}

void TSession::SetCalRL(double CalRL) {
    // Taken by the next pass, as the instrument's program always did.
    FCalRL = CalRL;
}

bool TSession::Start(const orvi::PortEntry& Port) {
    if (!FLink->Start(Port)) return false;
    // What was on the port before Stop may have been changed meanwhile.
    FMeasure->RestartAveraging();
    Tell(chRun);
    return true;
}

QString TSession::Stop() {
    if (!FLink->Running()) return {};
    FLink->Stop();
    const QString cancelled = FCalibration->CancelMeasure();
    Tell(chRun);
    return cancelled;
}

TSession::TFileOutcome TSession::OpenSweepFile(const QString& Path) {
    // The same reading as a reference's.
    const orvi::TReferenceRead read = orvi::ReadSweepFile(Path.toStdString());
    if (!read.Trace) return {read.Message, {}, {}, {}};
    const QString name = QFileInfo(Path).fileName();
    const std::vector<TVNAEntry>& points = read.Trace->Points;
    std::vector<double> frequencies;
    frequencies.reserve(points.size());
    for (const TVNAEntry& e : points)
        frequencies.push_back(e.FFrequency);
    // Markers, clicks and the plot place the points of a sweep on its request's grid.
    const orvi::TGridFit fit = orvi::FitSweepGrid(frequencies);
    if (!fit.Grid) return {fit.Message, {}, {}, {}};

    // The file's sweep stays on screen until the next run: this one stops, and a sweep it delivered
    // before, its message still queued, is taken now rather than over the file's.
    const QString cancelled = Stop();
    FMeasure->Take(*FLink);
    FFileSigns = read.Trace->Signs;
    FMeasure->ShowSaved(
        points, {fit.Grid->StartKHz, fit.Grid->EndKHz, fit.Grid->Steps, Setting(TRequestField::DDSClock)},
        name);
    return {{}, read.Trace->Warning, read.Trace->Note, cancelled};
}

void TSession::PlaceMarker(int Which, int32_t Index) {
    const bool active = FMarkers.Active() != Which;
    if (FMarkers.Place(Which, Index, FMeasure->Points(), FMeasure->Request()) || active) Tell(chMarkers);
}

bool TSession::PlaceMarkerAt(int Which, double MHz) {
    if (!FMeasure->DataAvailable()) return false;
    const orvi::TSweepRequest& r = FMeasure->Request();
    const int32_t index = orvi::NearestPoint(MHz, r.StartKHz, r.EndKHz, r.Steps);
    if (index < 0 || index >= FMeasure->Points().Count()) return false;
    PlaceMarker(Which, index);
    return true;
}

bool TSession::SearchMarker(int Which, orvi::TMarkerSearch Search, TCurve Curve, bool Upward, double Level) {
    if (!FMeasure->DataAvailable()) return false;
    // As the plot and the read-outs show the points: at the antenna with a feed line taken off.
    const TVNAList& points = ShownPoints();
    const TCurve on = Search == orvi::TMarkerSearch::SwrLevel    ? cvSWR
                      : Search == orvi::TMarkerSearch::Resonance ? cvXs
                                                                 : Curve;
    std::vector<double> values(static_cast<size_t>(points.Count()));
    for (int32_t i = 0; i < points.Count(); ++i) {
        const TVNAEntry& p = *points.Get(i);
        // The point at 0 Hz carries no signal: never found.
        values[static_cast<size_t>(i)] =
            p.FFrequency > 0.0 ? p.*orvi::kCurves[on].Value : std::numeric_limits<double>::quiet_NaN();
    }
    const int32_t found =
        orvi::SearchNext(values, ShownSigns(), FMarkers.Index(Which), Upward, Search, Level);
    if (found < 0) return false;
    PlaceMarker(Which, found);
    return true;
}

bool TSession::ZoomToMarkers(std::string& Refusal) {
    const orvi::TMarkerPos& m1 = FMarkers.Marker(1);
    const orvi::TMarkerPos& m2 = FMarkers.Marker(2);
    const std::optional<orvi::ZoomBand> band =
        orvi::ZoomToMarkers(m1.Index, m1.FreqMHz, m2.Index, m2.FreqMHz);
    if (!band) {
        Refusal = "Zoom sweeps the band between marker 1 and marker 2: place both first (left click on "
                  "the plot for marker 1, right click for marker 2)";
        return false;
    }
    // The band zoomed to is the one to sweep, not a narrowed band or a plan in its place.
    SweepRangeAsSet(QStringLiteral("Zoom sweeps the band between the markers"));
    // Both ends or neither, told once.
    const int32_t start = Setting(TRequestField::Start);
    Refusal = CheckSetting(TRequestField::Start, band->Start);
    if (Refusal.empty()) {
        FLink->SetRequest(TRequestField::Start, band->Start);
        Refusal = CheckSetting(TRequestField::End, band->End);
        if (!Refusal.empty()) FLink->SetRequest(TRequestField::Start, start);
    }
    if (!Refusal.empty()) return false;
    FLink->SetRequest(TRequestField::End, band->End);
    Tell(chRequest);
    // No rebuild: the next sweep brings the new band. The markers stay on their frequencies, which are
    // its ends: that sweep's look-up puts them on its first and last points.
    FMarkers.KeepInBand(band->Start, band->End);
    return true;
}

void TSession::Process() {
    if (!FMeasure->DataAvailable()) return;
    FInPass = true;
    // The newest delivered sweep, if one came since the last pass.
    if (FMeasure->Take(*FLink)) FCalibration->SweepTaken();
    const orvi::TSweepRequest& shown = FMeasure->Request();
    if (FMarkers.LookUp(shown)) FPending |= chMarkers;
    // Converted only when the sweep or the calibration is new.
    FMeasure->Convert(FCalRL);
    FInPass = false;
    const TChanges pending = FPending;
    FPending = 0;
    if (pending) emit Changed(pending);
}

void TSession::CalibrationChanged() {
    FMeasure->SetCalibration(FCalibration->InUse() ? FCalibration->Calibration() : std::nullopt);
    // A standard taken within a pass is corrected with by that same pass.
    if (FInPass || !FMeasure->DataAvailable()) {
        Tell(chCalibration);
        return;
    }
    // Otherwise a pass of its own, told once with the points it converts again.
    FPending = chCalibration;
    Process();
}

std::string TSession::SetFeedLine(const std::optional<orvi::TFeedLine>& Line) {
    if (Line)
        if (std::string refusal = orvi::CheckFeedLine(*Line); !refusal.empty()) return refusal;
    if (Line == FFeedLine) return {};
    FFeedLine = Line;
    ++FFeedRevision;
    Tell(chPoints | chFeedLine);
    return {};
}

const std::vector<orvi::TFeedPoint>& TSession::FeedPoints() const {
    if (FFeedAt != FeedKey()) {
        FFeedAt = FeedKey();
        FFeedPoints.clear();
        FShown.ClearAndFree();
        FShownSigns.clear();
        if (FFeedLine && FMeasure->DataAvailable()) {
            FFeedPoints = orvi::FeedPoints(*FFeedLine, SignReadings(), Signs().Signs);
            const TVNAList& points = FMeasure->Points();
            for (size_t i = 0; i < FFeedPoints.size(); ++i) {
                FShown.Add(orvi::FeedEntry(FFeedPoints[i], *points.Get(static_cast<int32_t>(i))));
                FShownSigns.push_back(orvi::FeedSign(FFeedPoints[i]));
            }
        }
    }
    return FFeedPoints;
}

const TVNAList& TSession::ShownPoints() const {
    if (!FFeedLine) return FMeasure->Points();
    FeedPoints();
    return FShown;
}

const std::vector<orvi::TToldSign>& TSession::ShownSigns() const {
    if (!FFeedLine) return Signs().Signs;
    FeedPoints();
    return FShownSigns;
}

QString TSession::FeedLineStatus() const {
    if (!FFeedLine) return {};
    QString text =
        QStringLiteral("Feed line taken off: ") + QString::fromStdString(orvi::FeedLineText(*FFeedLine));
    const std::vector<orvi::TFeedPoint>& points = FeedPoints();
    const auto two =
        std::count_if(points.begin(), points.end(), [](const orvi::TFeedPoint& P) { return P.Count == 2; });
    if (two > 0)
        text +=
            QStringLiteral("; sign at the port unknown at %1 of %2 points: both antennas it allows are kept")
                .arg(two)
                .arg(points.size());
    return text;
}

int32_t TSession::LowSWRIndex() const {
    if (!FMeasure->DataAvailable()) return -1;
    if (!FFeedLine) return FMeasure->LowSWRIndex();
    if (FLowSWRAt != FeedKey()) {
        const TVNAList& shown = ShownPoints();
        FLowSWRAt = FeedKey();
        orvi::TLowSWRSearch search;
        for (int32_t i = 0; i < shown.Count(); ++i)
            search.Offer(i, *shown.Get(i));
        FLowSWR = search.Index();
    }
    return FLowSWR;
}

const std::vector<std::string>& TSession::BandEdgeLines() const {
    if (FEdgesAt != FeedKey()) {
        FEdgesAt = FeedKey();
        FEdges = FMeasure->DataAvailable()
                     ? orvi::BandEdgeLines(ShownPoints(), FMeasure->Request().Steps, LowSWRIndex())
                     : std::vector<std::string>{};
    }
    return FEdges;
}

int32_t TSession::AboveFullReflectionCount() const {
    if (FAboveFullAt != FPointsRevision) {
        FAboveFullAt = FPointsRevision;
        FAboveFull = 0;
        const TVNAList& points = FMeasure->Points();
        if (FMeasure->DataAvailable())
            for (int32_t i = 0; i < points.Count(); ++i)
                FAboveFull += orvi::PointKind(*points.Get(i)) == orvi::TPointKind::AboveFullReflection;
    }
    return FAboveFull;
}

std::string TSession::ReflectionWarning() const {
    const int32_t count = AboveFullReflectionCount();
    if (count <= 0) return {};
    return std::to_string(count) + (count == 1 ? " point reads" : " points read") +
           " above full reflection: calibrate, check the bridge and the cable";
}

const std::vector<orvi::TSignReading>& TSession::SignReadings() const {
    Signs();
    return FReadings;
}

const TScreenSigns& TSession::Signs() const {
    // Both counters only grow: their sum changes with either.
    if (FSignsAt != FPointsRevision + FDecisionsRevision) {
        FSignsAt = FPointsRevision + FDecisionsRevision;
        FReadings = orvi::SignReadings(FMeasure->Points());
        FSigns = SignsFromFile() ? TScreenSigns{FFileSigns, false} : FProbe->ScreenSigns(FReadings);
    }
    return FSigns;
}

bool TSession::SignsFromFile() const {
    // The file's signs hold while its sweep is on screen; a sweep taken since has none.
    return !FMeasure->SavedName().isEmpty() && !FFileSigns.empty() &&
           FFileSigns.size() == static_cast<size_t>(FMeasure->Points().Count());
}

const std::vector<orvi::TSignReading>& TSession::ReferenceReadings() const {
    ReferenceSigns();
    return FReferenceReadings;
}

const std::vector<orvi::TToldSign>& TSession::ReferenceSigns() const {
    if (FReferenceSignsAt != FReferenceRevision) {
        FReferenceSignsAt = FReferenceRevision;
        FReferenceReadings = orvi::SignReadings(std::span<const TVNAEntry>(FReference->Points()));
        const std::vector<orvi::TToldSign>& own = FReference->Signs();
        FReferenceSigns = own.size() == FReferenceReadings.size() && !own.empty()
                              ? own
                              : orvi::TellSigns(FReferenceReadings, orvi::TSignBasis::Uncalibrated);
    }
    return FReferenceSigns;
}

QString TSession::Source() const {
    const QString& saved = FMeasure->SavedName();
    return saved.isEmpty() ? FLink->PortText() : QStringLiteral("saved sweep ") + saved;
}

QString TSession::CalibrationStatus() const {
    if (FCalibration->Measuring()) return FCalibration->MeasureText();
    if (!FCalibration->InUse() || !FMeasure->DataAvailable()) return {};
    return QString::fromStdString(FMeasure->CorrectionText());
}

std::string TSession::SweepWarning() const {
    if (!FMeasure->SavedName().isEmpty()) return {};
    const int32_t bad = orvi::CountOutOfRange(FMeasure->Raw(), FMeasure->Points().Count());
    if (bad <= 0) return {};
    return std::to_string(bad) + " of " + std::to_string(FMeasure->Points().Count()) +
           " samples out of range: their points are not to be trusted";
}

std::string TSession::CalibrationWarning() const {
    return FMeasure->CorrectionWarning();
}

std::string TSession::CalibrationNote() const {
    // A saved sweep came from its file, not from the port, and had no calibration applied here.
    if (!FCalibration->InUse() && FMeasure->SavedName().isEmpty()) return {};
    return FMeasure->Corrected()
               ? orvi::CalibratedNote(*FCalibration->Calibration(), FCalibration->FileName().toStdString())
               : orvi::NotCorrectedNote(FMeasure->NotCorrectedReason());
}

orvi::TExportText TSession::ExportSweep(orvi::TExportKind Kind, bool SignedTouchstone,
                                        std::chrono::system_clock::time_point Time) const {
    const orvi::TSweepRequest& request = FMeasure->Request();
    orvi::TSweepInfo info;
    info.Version = ORVI_VERSION;
    info.Time = Time;
    info.Port = Source().toStdString();
    info.StartKHz = request.StartKHz;
    info.EndKHz = request.EndKHz;
    info.Steps = request.Steps;
    info.ClockHz = request.ClockHz;
    info.CalRL = FMeasure->PointsCalRL();
    info.Calibration = CalibrationNote();
    const std::vector<double>& uncertainty = FMeasure->Uncertainty();
    if (!uncertainty.empty()) info.Uncertainty = orvi::UncertaintyText(orvi::SpreadOf(uncertainty));
    info.Warning = SweepWarning();
    for (const std::string& more : {ReflectionWarning(), CalibrationWarning()})
        if (!more.empty()) info.Warning += (info.Warning.empty() ? "" : "; ") + more;
    info.BandEdges = BandEdgeLines();
    if (FFeedLine) {
        if (Kind == orvi::TExportKind::Csv) return orvi::WriteFeedCsv(FeedPoints(), *FFeedLine);
        // The calibration's uncertainty is of the R.L. read at the port, not carried through the line.
        if (!info.Uncertainty.empty()) info.Uncertainty = "at the port, " + info.Uncertainty;
        // A Touchstone file has one reflection a point: the points with one antenna.
        std::vector<TVNAEntry> points;
        std::vector<orvi::TToldSign> signs;
        const TVNAList& shown = ShownPoints();
        for (size_t i = 0; i < FFeedPoints.size(); ++i)
            if (FFeedPoints[i].Count == 1) {
                points.push_back(*shown.Get(static_cast<int32_t>(i)));
                signs.push_back(FShownSigns[i]);
            }
        info.FeedLine = orvi::FeedLineText(*FFeedLine);
        for (const orvi::TFeedPoint& p : FFeedPoints)
            (p.Count == 2 ? info.LeftOut : info.LeftOutNoLoad) += p.Count != 1;
        info.SignedAngles = orvi::TSignOrigin::FeedLine;
        if (points.empty())
            return {{},
                    "No point's sign at the port is told, so no point has one antenna: "
                    "tell the sign with the probe, or export CSV, which gives both."};
        return orvi::WriteTouchstone(info, points, signs);
    }
    const TScreenSigns& signs = Signs();
    // A file's own signs are data, not guesses: its angles are written signed again.
    if (SignsFromFile())
        info.SignedAngles = orvi::TSignOrigin::File;
    else if (SignedTouchstone)
        info.SignedAngles = signs.Probed ? orvi::TSignOrigin::SweepAndProbe : orvi::TSignOrigin::Sweep;
    return orvi::WriteSweep(Kind, info, orvi::CopyPoints(FMeasure->Points()), signs.Signs, uncertainty);
}
