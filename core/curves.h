// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/plotgeometry.h"
#include "core/vnalist.h"

#include <array>
#include <cstdint>
#include <string_view>

// The six curves of the plot: one table that the window's check boxes, the remembered choice and the
// renderer all read, so that a curve is added or changed in one place.
namespace orvi {

// Drawing order: where two curves meet, the later one shows.
enum TCurve { cvSWR, cvRL, cvPhase, cvZ, cvXs, cvRs, cvCount };
// Which curves are ticked, in the order of TCurve.
using TCurveSet = std::array<bool, cvCount>;

struct TCurveInfo {
    std::string_view Key;     // its word in the remembered list
    std::string_view Control; // the check box's object name
    std::string_view Caption; // the check box's text
    int32_t Left;             // the check box's place in the Plot frame
    int32_t Top;
    bool DefaultOn;
    PlotScale Scale;
    double TVNAEntry::*Value;
    uint32_t Color;          // 0x00BBGGRR
    uint32_t ReferenceColor; // the reference trace's lighter tone of it
};

// The reference tones are each colour halfway to white, except the grey of Xs, which halfway would
// all but vanish into the background and goes nearly white instead.
inline constexpr std::array<TCurveInfo, cvCount> kCurves = {{
    {"SWR", "cbSWR", "SWR", 12, 16, true, PlotScale::SWR, &TVNAEntry::FSWR, 0x3030E0, 0x9898F0},
    {"RL", "cbRL", "Return loss", 12, 36, false, PlotScale::ReturnLoss, &TVNAEntry::FReturnLoss, 0xFF6060,
     0xFFB0B0},
    {"Phase", "cbPhase", "Phase", 12, 56, true, PlotScale::Phase, &TVNAEntry::FAngle, 0xCB00E1, 0xE580F0},
    {"Z", "cbZ", "Z", 12, 76, true, PlotScale::Impedance, &TVNAEntry::FZ, 0x00CACA, 0x80E5E5},
    {"Xs", "cbXs", "Xs", 108, 13, false, PlotScale::Impedance, &TVNAEntry::FXs, 0xC0C0C0, 0xF5F5F5},
    {"Rs", "cbRs", "Rs", 108, 36, false, PlotScale::Impedance, &TVNAEntry::FRs, 0x0080FF, 0x80C0FF},
}};

constexpr TCurveSet DefaultCurves() {
    TCurveSet on{};
    for (size_t c = 0; c < on.size(); ++c)
        on[c] = kCurves[c].DefaultOn;
    return on;
}

// The highest finite value the ticked curves of Scale reach over the points of the list (with none of
// them ticked, every curve of that scale), leaving out the points at 0 Hz, which carry no signal;
// NaN when there is none.
double HighestOn(PlotScale Scale, const TVNAList& Points, const TCurveSet& Ticked);

} // namespace orvi

// The window, the renderer and the tests name the curves without the namespace.
using orvi::TCurve;
using enum orvi::TCurve;
