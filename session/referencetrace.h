// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/reactancesign.h"
#include "core/vnalist.h"

#include <QObject>
#include <QString>
#include <vector>

// The reference trace: a sweep kept from the screen or read from a saved file, drawn under the live
// curves and read at the markers.
class TReferenceTrace : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // What an action has to tell: an Error means nothing changed; a Warning goes with a change.
    struct TOutcome {
        QString Error;
        QString Warning;
        QString Note; // not a fault: where the signs of X come from
    };

    // Keeps these points (the sweep on screen) as the reference.
    TOutcome Store(const TVNAList& Points);
    // Reads a saved sweep; a refused file leaves the reference as it was.
    TOutcome Open(const QString& Path);
    void Clear();
    // Takes these points (ascending) and their file's signs (or none) as the reference, named Name:
    // memory 1 read back, or put there.
    void Keep(std::vector<TVNAEntry> Points, std::vector<orvi::TToldSign> Signs, const QString& Name);

    bool Empty() const { return FPoints.empty(); }
    // Ascending in frequency, with the values they had when stored or read.
    const std::vector<TVNAEntry>& Points() const { return FPoints; }
    // The signs of X its file carries, one per point; empty when it carries none (or was stored from
    // the screen).
    const std::vector<orvi::TToldSign>& Signs() const { return FSigns; }
    // What the legend calls it: the file's name, or when it was stored from the screen.
    const QString& Name() const { return FName; }
    // "500 points, 0.1–30 MHz"; empty when there is none.
    QString Summary() const;
    // The reference's SWR and |Z| at a frequency, as one line for a marker's hint.
    QString TextAt(double FreqMHz) const;

signals:
    void Changed();

private:
    std::vector<TVNAEntry> FPoints;
    std::vector<orvi::TToldSign> FSigns;
    QString FName;
};
