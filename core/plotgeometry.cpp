// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/plotgeometry.h"

#include "core/numtext.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>

namespace orvi {

namespace {

// Heights this far beyond the bitmap stay off the picture whatever the panel size, and keep the
// integer arithmetic of the drawing far from overflow.
constexpr double kFarPixels = 1 << 20;

// The rounded height Y of a curve vertex, limited to H. NaN compares false and lands at H too.
int32_t LimitedHeight(double Height, int32_t H) {
    if (!(Height <= H)) return H;
    if (Height < -kFarPixels) return -static_cast<int32_t>(kFarPixels);
    return static_cast<int32_t>(Round(Height));
}

double Step(int32_t Width, int32_t Steps) {
    return Steps > 0 ? static_cast<double>(Width) / Steps : 0.0;
}

int32_t StepX(int32_t Index, int32_t Steps, int32_t Width) {
    return static_cast<int32_t>(Round(Step(Width, Steps) * Index));
}

// Tick k of a linear scale divided into Divisions: inner ticks step by the truncated quotient, the
// last one sits on the bottom line.
int32_t LinearTickY(int32_t K, int32_t Divisions, const PlotFrame& F) {
    return K == Divisions ? F.BottomLine() : F.Top + (F.ClientHeight / Divisions) * K;
}

} // namespace

PlotFrame FrameForPanel(int32_t PanelWidth, int32_t PanelHeight) {
    PlotFrame f;
    f.ClientWidth = PanelWidth - f.Left - f.Right;
    f.ClientHeight = PanelHeight - f.Top - f.Bottom;
    return f;
}

double FullScale(PlotScale Scale) {
    switch (Scale) {
    case PlotScale::SWR:
        return 10.0;
    case PlotScale::ReturnLoss:
        return 30.0;
    case PlotScale::Phase:
        return 180.0;
    case PlotScale::Impedance:
        return 400.0;
    }
    return 1.0;
}

double ScaleEnd(PlotScale Scale, const PlotFrame& Frame) {
    if (Scale == PlotScale::SWR) return Frame.SwrTop;
    if (Scale == PlotScale::Impedance) return Frame.ImpedanceTop;
    return FullScale(Scale);
}

namespace {

std::span<const double> TopsOf(PlotScale Scale) {
    if (Scale == PlotScale::SWR) return kSwrTops;
    if (Scale == PlotScale::Impedance) return kImpedanceTops;
    return {};
}

double DefaultTop(PlotScale Scale) {
    return Scale == PlotScale::SWR         ? kDefaultSwrTop
           : Scale == PlotScale::Impedance ? kDefaultImpedanceTop
                                           : 0.0;
}

} // namespace

double StepTop(PlotScale Scale, double Top, int32_t Steps) {
    const std::span<const double> tops = TopsOf(Scale);
    if (tops.empty()) return FullScale(Scale);
    auto at = std::find(tops.begin(), tops.end(), Top);
    if (at == tops.end()) at = std::find(tops.begin(), tops.end(), DefaultTop(Scale));
    const auto index = std::clamp<std::ptrdiff_t>((at - tops.begin()) + Steps, 0,
                                                  static_cast<std::ptrdiff_t>(tops.size()) - 1);
    return tops[static_cast<size_t>(index)];
}

double TopHolding(PlotScale Scale, double Highest) {
    const std::span<const double> tops = TopsOf(Scale);
    if (tops.empty()) return FullScale(Scale);
    if (std::isnan(Highest)) return DefaultTop(Scale);
    for (const double top : tops)
        if (Highest <= top) return top;
    return tops.back();
}

int32_t CurveY(PlotScale Scale, double Value, const PlotFrame& Frame) {
    const int32_t h = Frame.ClientHeight;
    if (Scale == PlotScale::SWR) {
        // The default top of 10 divides by one: the scale as it always was.
        const int32_t y = LimitedHeight(h * (std::log10(Value) / std::log10(Frame.SwrTop)), h);
        return Frame.Height() - y - Frame.Bottom;
    }
    const int32_t y = LimitedHeight((static_cast<double>(h) / ScaleEnd(Scale, Frame)) * Value, h);
    return Frame.Top + y;
}

double LogShare(double MHz, const PlotFrame& Frame) {
    return std::log(MHz / Frame.LogStartMHz) / std::log(Frame.LogEndMHz / Frame.LogStartMHz);
}

namespace {

// The column offset of point Index from the plot area's left edge, on either axis.
int32_t PointX(int32_t Index, int32_t Steps, const PlotFrame& Frame) {
    if (!Frame.LogAxis() || Steps <= 0) return StepX(Index, Steps, Frame.ClientWidth);
    const double mhz = Frame.LogStartMHz + (Frame.LogEndMHz - Frame.LogStartMHz) * Index / Steps;
    const double offset = Frame.ClientWidth * LogShare(mhz, Frame);
    return static_cast<int32_t>(Round(std::clamp(offset, -kFarPixels, kFarPixels)));
}

} // namespace

int32_t CurveX(int32_t Index, int32_t Steps, const PlotFrame& Frame) {
    return Frame.Left + 1 + PointX(Index, Steps, Frame);
}

int32_t MarkerLineX(int32_t Index, int32_t Steps, const PlotFrame& Frame) {
    return Frame.Left + PointX(Index, Steps, Frame);
}

bool MarkerLineShown(int32_t Index, int32_t Steps) {
    return Index > 0 && Index < Steps;
}

int32_t ClickIndex(int32_t X, int32_t Steps, int32_t ListCount, const PlotFrame& Frame) {
    if (X < Frame.Left || X > Frame.Left + Frame.ClientWidth) return -1;
    const int32_t last = std::min(Steps, ListCount) - 1;
    if (last < 0) return -1;
    const double step = Step(Frame.ClientWidth, Steps);
    // A plot area without width has room for the first point only.
    if (!(step > 0.0)) return 0;
    double index = static_cast<double>(X - Frame.Left) / step;
    if (Frame.LogAxis()) {
        // The frequency under the column, and the point of it.
        const double share = static_cast<double>(X - Frame.Left) / Frame.ClientWidth;
        const double mhz = Frame.LogStartMHz * std::pow(Frame.LogEndMHz / Frame.LogStartMHz, share);
        index = (mhz - Frame.LogStartMHz) / (Frame.LogEndMHz - Frame.LogStartMHz) * Steps;
    }
    if (index >= last) return last;
    return static_cast<int32_t>(Round(index));
}

std::optional<ZoomBand> ZoomToMarkers(int32_t Marker1X, double Marker1Freq, int32_t Marker2X,
                                      double Marker2Freq) {
    if (Marker1X <= -1 || Marker2X <= -1) return std::nullopt;
    const auto kHz = [](double MHz) { return static_cast<int32_t>(Round(MHz * 1000)); };
    if (Marker1X <= Marker2X) return ZoomBand{kHz(Marker1Freq), kHz(Marker2Freq)};
    return ZoomBand{kHz(Marker2Freq), kHz(Marker1Freq)};
}

ScaleTicks TicksOf(PlotScale Scale, const PlotFrame& Frame) {
    ScaleTicks t;
    const auto add = [&t](int32_t Y, const char* Text, bool Grid) {
        t.Items[static_cast<size_t>(t.Count++)] = {Y, Text, Grid};
    };
    switch (Scale) {
    case PlotScale::SWR: {
        struct Mark {
            double Value;
            const char* Text;
            bool Grid;
        };
        static constexpr Mark kMarks10[] = {{1, "1", false},     {1.5, "1.5", true}, {2, "2", true},
                                            {2.5, "2.5", false}, {3, "3", true},     {4, "4", false},
                                            {5, "5", false},     {6, "6", false},    {7, "7", false},
                                            {8, "8", false},     {9, "9", false},    {10, "10", false}};
        static constexpr Mark kMarks5[] = {{1, "1", false},     {1.5, "1.5", true},  {2, "2", true},
                                           {2.5, "2.5", false}, {3, "3", true},      {3.5, "3.5", false},
                                           {4, "4", false},     {4.5, "4.5", false}, {5, "5", false}};
        static constexpr Mark kMarks3[] = {{1, "1", false},     {1.2, "1.2", false}, {1.5, "1.5", true},
                                           {1.8, "1.8", false}, {2, "2", true},      {2.5, "2.5", false},
                                           {3, "3", false}};
        static constexpr Mark kMarks2[] = {{1, "1", false},     {1.1, "1.1", false}, {1.2, "1.2", true},
                                           {1.3, "1.3", false}, {1.4, "1.4", false}, {1.5, "1.5", true},
                                           {1.6, "1.6", false}, {1.7, "1.7", false}, {1.8, "1.8", false},
                                           {1.9, "1.9", false}, {2, "2", false}};
        static constexpr Mark kMarks15[] = {
            {1, "1", false},    {1.05, "1.05", false}, {1.1, "1.1", true}, {1.15, "1.15", false},
            {1.2, "1.2", true}, {1.25, "1.25", false}, {1.3, "1.3", true}, {1.35, "1.35", false},
            {1.4, "1.4", true}, {1.45, "1.45", false}, {1.5, "1.5", false}};
        const double top = Frame.SwrTop;
        const std::span<const Mark> marks = top == 1.5 ? std::span<const Mark>(kMarks15)
                                            : top == 2 ? std::span<const Mark>(kMarks2)
                                            : top == 3 ? std::span<const Mark>(kMarks3)
                                            : top == 5 ? std::span<const Mark>(kMarks5)
                                                       : std::span<const Mark>(kMarks10);
        const int32_t ch = Frame.Height() - Frame.Bottom - Frame.Top;
        const double decades = std::log10(marks.back().Value);
        for (const Mark& m : marks)
            add(Frame.BottomLine() - static_cast<int32_t>(Round(std::log10(m.Value) / decades * ch)), m.Text,
                m.Grid);
        break;
    }
    case PlotScale::ReturnLoss: {
        static constexpr const char* kText[] = {"0 db", "10 db", "20 db", "30 db"};
        for (int32_t k = 0; k <= 3; ++k)
            add(LinearTickY(k, 3, Frame), kText[k], false);
        break;
    }
    case PlotScale::Phase: {
        static constexpr const char* kText[] = {"0\u00B0", "45\u00B0", "90\u00B0", "135\u00B0", "180\u00B0"};
        for (int32_t k = 0; k <= 4; ++k)
            add(LinearTickY(k, 4, Frame), kText[k], k < 4);
        break;
    }
    case PlotScale::Impedance: {
        // Top to bottom; the dotted line marks 50 ohms where a tick stands there.
        struct Division {
            double Top;
            int32_t Count;
            int32_t Grid; // the tick on the 50-ohm line; -1: none
            const char* Text[11];
        };
        static constexpr Division kDivisions[] = {
            {100, 10, 5, {"0", "10", "20", "30", "40", "50", "60", "70", "80", "90", "100"}},
            {200, 8, 2, {"0", "25", "50", "75", "100", "125", "150", "175", "200"}},
            {400, 8, 1, {"0", "50", "100", "150", "200", "250", "300", "350", "400"}},
            {500, 10, 1, {"0", "50", "100", "150", "200", "250", "300", "350", "400", "450", "500"}},
            {1000, 10, -1, {"0", "100", "200", "300", "400", "500", "600", "700", "800", "900", "1k"}},
            {2000, 10, -1, {"0", "200", "400", "600", "800", "1k", "1.2k", "1.4k", "1.6k", "1.8k", "2k"}},
        };
        const Division* d = &kDivisions[2];
        for (const Division& each : kDivisions)
            if (each.Top == Frame.ImpedanceTop) d = &each;
        for (int32_t k = 0; k <= d->Count; ++k)
            add(LinearTickY(k, d->Count, Frame), d->Text[k], k == d->Grid);
        break;
    }
    }
    return t;
}

ScaleLayout LayoutOf(PlotScale Scale, const PlotFrame& Frame) {
    const int32_t l = Frame.Left;
    const int32_t xr = Frame.RightEdge();
    switch (Scale) {
    case PlotScale::SWR:
        return {l - 30, l - 10, l, l - 40, l - 15, std::nullopt, 0x000080};
    case PlotScale::ReturnLoss:
        return {l - 75, l - 45, l - 35, 0, l - 50, l - 45, 0};
    case PlotScale::Phase:
        return {xr + 5, xr + 1, xr + 11, xr + 10, xr + 40, std::nullopt, 0x7A0088};
    case PlotScale::Impedance:
        return {xr + 50, xr + 50, xr + 61, xr + 60, xr + 85, xr + 60, 0x007A7D};
    }
    return {};
}

std::optional<PlotScale> SettableScaleAt(int32_t X, const PlotFrame& Frame) {
    if (X >= LayoutOf(PlotScale::SWR, Frame).BoxLeft && X < Frame.Left) return PlotScale::SWR;
    if (X >= LayoutOf(PlotScale::Impedance, Frame).TitleX && X < Frame.Width()) return PlotScale::Impedance;
    return std::nullopt;
}

} // namespace orvi
