// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/matching.h"

#include <QObject>
#include <cstdint>
#include <optional>
#include <vector>

class TSession;

// A matching network the user asked to see over the sweep, as Trace > Match at marker designed it:
// the sign of X it assumed, the frequency it matches at and the impedance it matches to.
struct TShownMatch {
    orvi::TLNetwork Network;
    orvi::TSign Assumed = orvi::TSign::Positive;
    double FrequencyMHz = 0.0;
    double SystemOhms = orvi::kDefaultSystemOhms;
    bool operator==(const TShownMatch&) const = default;
};

// The network shown, which the plot (its SWR over the sweep) and the Smith chart (its path from the
// load to the centre) draw; told when it changes.
class TMatchOverlay : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    const std::optional<TShownMatch>& Shown() const { return FShown; }
    // Told only when it changed.
    void Show(const std::optional<TShownMatch>& Match);
    // Counts the changes, for a view that draws from it.
    uint64_t Revision() const { return FRevision; }

    // The SWR over the session's sweep on screen with the network in place; empty when none is shown.
    std::vector<orvi::TMatchedPoint> MatchedSweep(const TSession& Session) const;
    // The impedances along the network's path from the load at the sweep's point nearest its
    // frequency, with the sign it assumed; empty when none is shown or the point is no load.
    std::vector<orvi::TImpedance> Path(const TSession& Session) const;

signals:
    void Changed();

private:
    std::optional<TShownMatch> FShown;
    uint64_t FRevision = 0;
};
