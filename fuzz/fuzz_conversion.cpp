// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary sample bytes under arbitrary settings, through the conversion and on to everything that
// shows a value: the read-out texts and the plot's vertices. Nothing may reach them as NaN or as
// -infinity, and every vertex must stay within the bounds the drawing relies on; an unbounded value
// must land on the far end of its scale.
//
// Input: start kHz (int32), end kHz (int32), steps (uint16), calibration dB (double), panel width
// and height (uint16 each), marker 1 and marker 2 click x (int16 each), then the sample bytes, four
// a point, repeated as far as the sweep needs. Settings go through the program's own checks, so
// only what a user can set reaches the conversion.
#include "core/conversion.h"
#include "core/numtext.h"
#include "core/plotgeometry.h"
#include "core/readouts.h"
#include "core/settings.h"
#include "core/vnalist.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using orvi::PlotScale;

[[noreturn]] void Fail(const char* What, int32_t Index, double Value) {
    std::fprintf(stderr, "fuzz_conversion: %s at point %d (value %.17g)\n", What, Index, Value);
    std::abort();
}

void Check(bool Ok, const char* What, int32_t Index, double Value) {
    if (!Ok) Fail(What, Index, Value);
}

class TInput {
public:
    TInput(const uint8_t* Data, size_t Size) : FData(Data), FSize(Size) {}
    template <typename T> T Take() {
        T value{};
        const size_t n = std::min(sizeof value, FSize - FPos);
        std::memcpy(&value, FData + FPos, n);
        FPos += n;
        return value;
    }
    const uint8_t* Rest() const { return FData + FPos; }
    size_t RestSize() const { return FSize - FPos; }

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FPos = 0;
};

// A read-out text is "∞", "–" (a point that does not measure it) or a finite number written with a
// point, which a value too large or too small for its column's own unit follows with its prefixed unit.
bool ReadoutValid(const std::string& Text) {
    if (Text == orvi::kInfinityText || Text == orvi::kNoReadingText) return true;
    std::string_view digits = Text;
    for (size_t cut = 1; cut < Text.size(); ++cut)
        if (orvi::IsReadoutUnit(std::string_view(Text).substr(cut))) {
            digits = std::string_view(Text).substr(0, cut);
            break;
        }
    const auto value = orvi::ParseDouble(digits);
    return value && std::isfinite(*value);
}

void CheckRow(const TVNAEntry& E, int32_t Index) {
    const double fields[] = {E.FFrequency, E.FSWR, E.FReturnLoss, E.FAngle, E.FZ,
                             E.FRs,        E.FXs,  E.FL,          E.FC,     E.FQ};
    for (const double v : fields)
        Check(!std::isnan(v) && v != -INFINITY, "NaN or -infinity stored", Index, v);
    Check(std::isfinite(E.FFrequency), "frequency not finite", Index, E.FFrequency);
    const orvi::TRowTexts texts = orvi::FormatValueRow(E);
    for (size_t c = 0; c < texts.size(); ++c)
        Check(ReadoutValid(texts[c]), "read-out text neither a number nor the infinity sign nor a dash",
              Index, fields[c]);
}

// Every curve vertex of a point. SWR is at least 1 and the phase and impedances are never negative,
// so their vertices stay inside the plot area; a negative return loss may go above it, but only as
// far as the drawing's off-picture limit.
void CheckVertices(const TVNAEntry& E, int32_t Index, int32_t Steps, const orvi::PlotFrame& F) {
    const int32_t x = orvi::CurveX(Index, Steps, F);
    Check(x >= F.Left + 1 && x <= F.RightEdge() + 1, "vertex x outside the plot area", Index, x);

    struct TCurve {
        PlotScale Scale;
        double Value;
        int32_t Far; // where an unbounded value goes
    };
    const TCurve curves[] = {{PlotScale::SWR, E.FSWR, F.Top},
                             {PlotScale::ReturnLoss, E.FReturnLoss, F.BottomLine()},
                             {PlotScale::Phase, E.FAngle, F.BottomLine()},
                             {PlotScale::Impedance, E.FZ, F.BottomLine()},
                             {PlotScale::Impedance, E.FXs, F.BottomLine()},
                             {PlotScale::Impedance, E.FRs, F.BottomLine()}};
    constexpr int32_t kOffPicture = 1 << 20;
    for (const TCurve& c : curves) {
        const int32_t y = orvi::CurveY(c.Scale, c.Value, F);
        const int32_t top = c.Scale == PlotScale::ReturnLoss ? F.Top - kOffPicture : F.Top;
        Check(y >= top && y <= F.BottomLine(), "vertex y outside its bounds", Index, c.Value);
        if (std::isinf(c.Value))
            Check(y == c.Far, "unbounded value not at the far end of its scale", Index, c.Value);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TInput in(Data, Size);
    const int32_t startKHz = in.Take<int32_t>();
    const int32_t endKHz = in.Take<int32_t>();
    const uint16_t stepsValue = in.Take<uint16_t>();
    const double calValue = in.Take<double>();
    const uint16_t panelWidth = in.Take<uint16_t>();
    const uint16_t panelHeight = in.Take<uint16_t>();
    const int16_t click1 = in.Take<int16_t>();
    const int16_t click2 = in.Take<int16_t>();
    if (in.RestSize() < 4) return 0;

    const auto start = orvi::CheckStartKHz(orvi::FormatMHz(startKHz));
    const auto end = orvi::CheckEndKHz(orvi::FormatMHz(endKHz));
    const auto steps = orvi::CheckSteps(std::to_string(stepsValue));
    if (!start.Accepted() || !end.Accepted() || !steps.Accepted())
        return -1; // a setting nobody can make; keep it out of the corpus
    const double calRL = orvi::ReadCalibration(orvi::FormatShortest(calValue));
    // Any window size from far below the smallest the window allows; the plot area keeps some room.
    const orvi::PlotFrame frame = orvi::FrameForPanel(200 + panelWidth % 8000, 100 + panelHeight % 4000);

    // The sweep as the processing pass converts it.
    const int32_t count = std::clamp<int32_t>(steps.Value, 0, 4000);
    std::vector<uint8_t> raw(static_cast<size_t>(count) * 4);
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = in.Rest()[i % (in.RestSize() / 4 * 4)];
    TVNAList list;
    orvi::TLowSWRSearch lowSWR;
    for (int32_t i = 0; i < count; ++i) {
        const orvi::TRawSample sample = orvi::DecodeSample(raw.data() + 4 * i);
        Check(sample.Phase >= 0 && sample.Phase <= 1023 && sample.Magnitude >= 0 && sample.Magnitude <= 1023,
              "decoded word outside 10 bits", i, sample.Phase);
        TVNAEntry* e = list.CreateAndAdd();
        orvi::ConvertPoint(*e, sample.Phase, sample.Magnitude,
                           orvi::PointFrequencyMHz(start.Value, end.Value, steps.Value, i), calRL,
                           orvi::kDegPerCount);
        lowSWR.Offer(i, *e);
        CheckRow(*e, i);
        CheckVertices(*e, i, steps.Value, frame);
    }
    Check(lowSWR.Index() >= -1 && lowSWR.Index() < count, "lowest-SWR index outside the sweep",
          lowSWR.Index(), lowSWR.LowSWR());

    // Markers placed by clicks, then looked up again as the next pass does.
    int32_t markerX[2] = {-1, -1};
    double markerFreq[2] = {0.0, 0.0};
    const int16_t clicks[2] = {click1, click2};
    for (int m = 0; m < 2; ++m) {
        const int32_t index = orvi::ClickIndex(clicks[m], steps.Value, list.Count(), frame);
        Check(index >= -1 && index < count, "click index outside the sweep", index, clicks[m]);
        const double freq = index >= 0 ? list.Get(index)->FFrequency : 0.0;
        const orvi::TMarkerPos pos = orvi::LookUpMarker({index, freq}, start.Value, end.Value, steps.Value);
        Check(pos.Index >= -1 && pos.Index < count, "marker index outside the sweep", pos.Index, pos.FreqMHz);
        if (pos.Index >= 0) CheckRow(*list.Get(pos.Index), pos.Index);
        markerX[m] = pos.Index;
        markerFreq[m] = pos.FreqMHz;
    }
    if (const auto band = orvi::ZoomToMarkers(markerX[0], markerFreq[0], markerX[1], markerFreq[1])) {
        const int32_t lo = std::min(start.Value, end.Value);
        const int32_t hi = std::max(start.Value, end.Value);
        Check(band->Start >= lo && band->End <= hi && band->Start <= band->End, "zoom band outside the sweep",
              band->Start, band->End);
    }
    return 0;
}
