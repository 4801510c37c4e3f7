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
class TSweepLink;

// The told signs of the sweep on screen, in its order.
struct TScreenSigns {
    std::vector<orvi::TToldSign> Signs;
    bool Probed = false; // some sign is the probe's decision
};

// The sign probe, a measurement as a calibration standard is: the sweep on screen is kept as the one
// without the part, the user puts a known part in series at the port and says so, and the first sweep
// begun after that and borne out by the line, of the same request, decides the sign of X wherever the
// part's reactance tells the two signs apart, if it reads as one of them. The decisions hold while the sweep
// on screen reads as the load without the part (or still with it), within the noise, and are dropped once it
// does not.
class TSignProbe : public QObject {
    Q_OBJECT

public:
    TSignProbe(const TMeasurement& Measure, const TSweepLink& Link, QObject* Parent = nullptr);

    // Keeps the sweep on screen as the one without the part and waits for the user to fit it; any
    // decisions are dropped. The message when there is no sweep to keep.
    QString Arm(const orvi::TProbe& Probe);
    // The user says the part is fitted: only a sweep begun from now on is taken as the one with it.
    void PartFitted();
    // Gives up waiting for the part.
    void Cancel();
    // The line bore out the sweep on screen: if it began after the part was fitted, it decides.
    void SweepConfirmed();
    // Waiting for the part, or for a sweep with it.
    bool Armed() const { return FState == TState::Waiting || FState == TState::Measuring; }
    // The decided signs of the points of a sweep of Request, Unknown where the probe could not tell;
    // empty when none are held for that request.
    const std::vector<orvi::TToldSign>& SignsFor(const orvi::TSweepRequest& Request) const;
    // The signs of the sweep on screen, whose readings these are: told from its turning, and this
    // probe's where it decided surely, while these readings are the load's it decided on. The chart
    // and the exports show the same.
    TScreenSigns ScreenSigns(std::span<const orvi::TSignReading> Readings) const;

signals:
    // The sweep with the part came, or the decisions were dropped: what the user should know.
    void Decided(const QString& Message);

private:
    enum class TState { Idle, Waiting, Measuring, Decided };
    void MeasurementChanged();
    void Measure();
    void Drop(const QString& Message);

    const TMeasurement& FMeasure;
    const TSweepLink& FLink;
    TState FState = TState::Idle;
    std::optional<orvi::TProbe> FProbe;
    uint64_t FFittedAfter = 0; // the link's sweeps begun when the user said the part was fitted
    uint64_t FShownAt = 0;     // the measurement's sweeps shown when last looked at
    std::vector<orvi::TSignReading> FWithout;
    std::vector<orvi::TSignReading> FWith;
    orvi::TSweepRequest FRequest{};
    std::vector<orvi::TToldSign> FSigns;
};
