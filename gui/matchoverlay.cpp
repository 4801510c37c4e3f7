// SPDX-License-Identifier: GPL-3.0-or-later
#include "matchoverlay.h"

#include "session/measurement.h"
#include "session/session.h"

namespace {

// Places along each part's stretch of the path: enough for a smooth arc.
constexpr int32_t kPathSteps = 24;

std::vector<orvi::TSweepLoad> LoadsOf(const TSession& Session) {
    if (!Session.Measurement().DataAvailable()) return {};
    return orvi::SweepLoads(Session.Measurement().Points(), Session.Signs().Signs);
}

} // namespace

void TMatchOverlay::Show(const std::optional<TShownMatch>& Match) {
    if (Match == FShown) return;
    FShown = Match;
    ++FRevision;
    emit Changed();
}

std::vector<orvi::TMatchedPoint> TMatchOverlay::MatchedSweep(const TSession& Session) const {
    if (!FShown) return {};
    return orvi::MatchedSweep(FShown->Network, FShown->Assumed, LoadsOf(Session), FShown->SystemOhms);
}

std::vector<orvi::TImpedance> TMatchOverlay::Path(const TSession& Session) const {
    if (!FShown) return {};
    const std::vector<orvi::TSweepLoad> loads = LoadsOf(Session);
    const std::optional<size_t> at = orvi::PointNearest(loads, FShown->FrequencyMHz);
    if (!at || !loads[*at].Load) return {};
    const orvi::TSweepLoad& p = loads[*at];
    const orvi::TImpedance load(p.Rs, FShown->Assumed == orvi::TSign::Negative ? -p.AbsXs : p.AbsXs);
    return orvi::NetworkPath(FShown->Network, load, p.FrequencyMHz, kPathSteps);
}
