// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/reactancesign.h"
#include "sweepowner.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class TMeasurement;

// The told signs of the sweep on screen, in its order.
struct TScreenSigns {
    std::vector<orvi::TToldSign> Signs;
    bool Probed = false; // some sign is the probe's decision
};

// The sign probe: the sweep on screen is kept, the user puts a known part in series at the port, and
// the next sweep of the same request decides the sign of X at every point where the part's
// reactance tells the two signs apart. The decision holds while the range and steps stay.
class TSignProbe : public QObject {
    Q_OBJECT

public:
    explicit TSignProbe(const TMeasurement& Measure, QObject* Parent = nullptr);

    // Keeps the sweep on screen as the one without the part; the next sweep is taken as the one with
    // it. The message when there is no sweep to keep.
    QString Arm(const orvi::TProbe& Probe);
    bool Armed() const { return FArmed.has_value(); }
    // The decided signs of the points of a sweep of Request, Unknown where the probe could not tell;
    // empty when none were decided for that request.
    const std::vector<orvi::TToldSign>& SignsFor(const orvi::TSweepRequest& Request) const;
    // The signs of the sweep on screen, whose readings these are: told from its turning, and this
    // probe's where it decided surely for that sweep's request. The chart and the exports show the same.
    TScreenSigns ScreenSigns(std::span<const orvi::TSignReading> Readings) const;

signals:
    // The sweep with the part came and decided: what the user should know.
    void Decided(const QString& Message);

private:
    void MeasurementChanged();

    const TMeasurement& FMeasure;
    std::optional<orvi::TProbe> FArmed;
    uint64_t FArmedAt = 0; // the measurement's sweep count when armed
    std::vector<orvi::TSignReading> FWithout;
    orvi::TSweepRequest FRequest{};
    std::vector<orvi::TToldSign> FSigns;
};
