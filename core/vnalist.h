// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// One converted sweep point: the two raw readings and everything derived from them.
class TVNAEntry {
public:
    int32_t FADCMagnitude = 0;
    int32_t FADCAngle = 0;
    double FFrequency = 0.0; // MHz
    double FMagnitude = 0.0; // |reflection coefficient|
    double FAngle = 0.0;     // degrees, 0 .. 179.82
    double FSWR = 0.0;
    double FReturnLoss = 0.0; // dB
    double FXs = 0.0;         // ohms, magnitude
    double FRs = 0.0;         // ohms
    double FZ = 0.0;          // ohms
    double FL = 0.0;          // uH
    double FC = 0.0;          // pF
    double FQ = 0.0;

    double Magnitude() const { return FMagnitude; }
    double Angle() const { return FAngle; }
    double ReturnLoss() const { return FReturnLoss; }
    double SWR() const { return FSWR; }
    double Frequency() const { return FFrequency; }
    double Xs() const { return FXs; }
    double Rs() const { return FRs; }
    double Z() const { return FZ; }
    double L() const { return FL; }
    double C() const { return FC; }
    double Q() const { return FQ; }
};

// The points of the last processed sweep, in sweep order. The list owns its entries by value; an
// entry handed out by Get or CreateAndAdd stays valid until the next ClearAndFree or the list's end.
// Entries live in fixed-size blocks that are kept across ClearAndFree, so refilling the list with a
// sweep of the same size allocates nothing, and adding never moves an entry already handed out.
class TVNAList {
public:
    TVNAList() = default;
    TVNAList(const TVNAList&) = delete;
    TVNAList& operator=(const TVNAList&) = delete;

    // Appends a copy of Item; returns the new index.
    int32_t Add(const TVNAEntry& Item);
    // Appends a zeroed entry and returns it; the list keeps owning it.
    TVNAEntry* CreateAndAdd();
    void ClearAndFree();
    // Throws std::out_of_range for an index outside 0 .. Count() - 1.
    TVNAEntry* Get(int32_t Index) const;
    int32_t Count() const { return FCount; }

private:
    static constexpr int32_t kBlock = 1024;
    std::vector<std::unique_ptr<TVNAEntry[]>> FBlocks;
    int32_t FCount = 0;
};
