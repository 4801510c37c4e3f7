// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/preferences.h"

#include "core/numtext.h"
#include "core/settings.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace orvi {

namespace {

// Longer than any path or serial number a system hands out; a longer text is corrupt.
constexpr size_t kMaxText = 4096;

// A path or a serial number: any text of a sane length without control characters.
std::string CheckPlainText(std::string_view Text, std::string& Into) {
    if (Text.size() > kMaxText) return "The text is too long.";
    if (std::any_of(Text.begin(), Text.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
        return "The text holds control characters.";
    Into = std::string(Text);
    return {};
}

constexpr const char* kNoNumber = "The value is not a number.";

// A stored text that is no number is corrupt: the typed Start would take it as 0 MHz, a stored one
// gives the default instead. Numbers go through the typed check as they are.
template <typename T>
std::string Take(std::string_view Text, SettingCheck<T> (*Check)(std::string_view), T& Into) {
    if (!ReadDecimal(Text)) return kNoNumber;
    const SettingCheck<T> check = Check(Text);
    if (check.Accepted()) Into = check.Value;
    return check.Message;
}

std::string CurvesText(const TCurveSet& Curves) {
    std::string text;
    for (size_t c = 0; c < Curves.size(); ++c)
        if (Curves[c]) text += (text.empty() ? "" : " ") + std::string(kCurves[c].Key);
    return text;
}

std::string CheckCurves(std::string_view Text, TPreferences& Into) {
    TCurveSet curves{};
    for (std::string_view word : Words(Text)) {
        const auto it = std::find_if(kCurves.begin(), kCurves.end(),
                                     [word](const TCurveInfo& c) { return word == c.Key; });
        if (it == kCurves.end()) return "Unknown curve \"" + std::string(word) + "\".";
        curves[static_cast<size_t>(it - kCurves.begin())] = true;
    }
    Into.Curves = curves;
    return {};
}

std::string GeometryText(const std::optional<TWindowGeometry>& G) {
    if (!G) return {};
    return std::to_string(G->Left) + " " + std::to_string(G->Top) + " " + std::to_string(G->Width) + " " +
           std::to_string(G->Height);
}

std::string CheckGeometry(std::string_view Text, TPreferences& Into) {
    const auto words = Words(Text);
    if (words.empty()) {
        Into.Geometry.reset();
        return {};
    }
    constexpr const char* kBad =
        "The window's place and size must be four whole numbers: left top width height.";
    if (words.size() != 4) return kBad;
    std::array<int32_t, 4> v{};
    for (size_t i = 0; i < v.size(); ++i) {
        const auto n = ReadInteger(words[i]);
        const int64_t low = i < 2 ? -kMaxWindowExtent : 1;
        if (!n || *n < low || *n > kMaxWindowExtent) return kBad;
        v[i] = static_cast<int32_t>(*n);
    }
    Into.Geometry = TWindowGeometry{v[0], v[1], v[2], v[3]};
    return {};
}

std::string CheckIaruRegion(std::string_view Text, TPreferences& Into) {
    const auto n = ReadInteger(Text);
    if (!n || *n < 1 || *n > 3) return "The IARU region must be 1, 2 or 3.";
    Into.IaruRegion = static_cast<int>(*n);
    return {};
}

// An on/off choice; What names it in the message.
std::string CheckOnOff(std::string_view Text, bool& Into, const char* What) {
    if (Text != "on" && Text != "off") return std::string(What) + " must be on or off.";
    Into = Text == "on";
    return {};
}

std::string OnOffText(bool On) {
    return On ? "on" : "off";
}

// A decimal number that is finite; the typed calibration takes no number as 0 dB, but a stored text
// that is no number is corrupt and gives the default.
std::string CheckFinite(std::string_view Text, double& Into) {
    const auto v = ReadDecimal(Text);
    if (!v || !std::isfinite(*v)) return kNoNumber;
    Into = *v;
    return {};
}

std::string CheckCalibrationSweeps(std::string_view Text, TPreferences& Into) {
    const auto n = ReadInteger(Text);
    if (!n || *n < 1 || *n > kMaxCalibrationSweeps)
        return "The sweeps per standard must be between 1 and " + std::to_string(kMaxCalibrationSweeps) + ".";
    Into.CalibrationSweeps = static_cast<int32_t>(*n);
    return {};
}

// A scale's top: one of the list's, as the scale's menu offers them.
template <size_t N>
std::string CheckTop(std::string_view Text, const std::array<double, N>& Tops, const char* Scale,
                     double& Into) {
    const auto v = ReadDecimal(Text);
    if (!v || std::find(Tops.begin(), Tops.end(), *v) == Tops.end()) {
        std::string list;
        for (const double top : Tops)
            list += (list.empty() ? "" : ", ") + FormatShortest(top);
        return std::string("The ") + Scale + " scale's top must be one of " + list + ".";
    }
    Into = *v;
    return {};
}

const std::array<TPreference, 22> kTable{{
    {TPrefField::PortPath, "port/path", [](const TPreferences& P) { return P.PortPath; },
     [](std::string_view T, TPreferences& P) { return CheckPlainText(T, P.PortPath); }},
    {TPrefField::PortSerial, "port/serial", [](const TPreferences& P) { return P.PortSerial; },
     [](std::string_view T, TPreferences& P) { return CheckPlainText(T, P.PortSerial); }},
    {TPrefField::Start, "sweep/start", [](const TPreferences& P) { return FormatMHz(P.StartKHz); },
     [](std::string_view T, TPreferences& P) { return Take(T, CheckStartKHz, P.StartKHz); }},
    {TPrefField::End, "sweep/end", [](const TPreferences& P) { return FormatMHz(P.EndKHz); },
     [](std::string_view T, TPreferences& P) { return Take(T, CheckEndKHz, P.EndKHz); }},
    {TPrefField::Steps, "sweep/steps", [](const TPreferences& P) { return std::to_string(P.Steps); },
     [](std::string_view T, TPreferences& P) { return Take(T, CheckSteps, P.Steps); }},
    {TPrefField::DDSClock, "sweep/ddsClock",
     [](const TPreferences& P) { return std::to_string(P.DDSClockHz); },
     [](std::string_view T, TPreferences& P) { return Take(T, CheckDDSClock, P.DDSClockHz); }},
    {TPrefField::CalRL, "sweep/calibration", [](const TPreferences& P) { return FormatRoundTrip(P.CalRL); },
     [](std::string_view T, TPreferences& P) { return Take(T, CheckCalRL, P.CalRL); }},
    {TPrefField::Curves, "plot/curves", [](const TPreferences& P) { return CurvesText(P.Curves); },
     CheckCurves},
    {TPrefField::CalcMode, "calculator/mode",
     [](const TPreferences& P) { return std::string(P.CalcMode == TCalcMode::L ? "L" : "C"); },
     [](std::string_view T, TPreferences& P) {
         if (T != "L" && T != "C") return std::string("The calculator's mode must be L or C.");
         P.CalcMode = T == "L" ? TCalcMode::L : TCalcMode::C;
         return std::string();
     }},
    {TPrefField::CalcValue, "calculator/value",
     [](const TPreferences& P) { return FormatRoundTrip(P.CalcValue); },
     [](std::string_view T, TPreferences& P) { return CheckFinite(T, P.CalcValue); }},
    {TPrefField::Geometry, "window/geometry", [](const TPreferences& P) { return GeometryText(P.Geometry); },
     CheckGeometry},
    {TPrefField::ExportFolder, "export/folder", [](const TPreferences& P) { return P.ExportFolder; },
     [](std::string_view T, TPreferences& P) { return CheckPlainText(T, P.ExportFolder); }},
    {TPrefField::IaruRegion, "bands/region",
     [](const TPreferences& P) { return std::to_string(P.IaruRegion); }, CheckIaruRegion},
    {TPrefField::CalibrationFile, "calibration/file", [](const TPreferences& P) { return P.CalibrationFile; },
     [](std::string_view T, TPreferences& P) { return CheckPlainText(T, P.CalibrationFile); }},
    {TPrefField::UseCalibration, "calibration/use",
     [](const TPreferences& P) { return OnOffText(P.UseCalibration); },
     [](std::string_view T, TPreferences& P) {
         return CheckOnOff(T, P.UseCalibration, "Using the calibration");
     }},
    {TPrefField::CalibrationSweeps, "calibration/sweeps",
     [](const TPreferences& P) { return std::to_string(P.CalibrationSweeps); }, CheckCalibrationSweeps},
    {TPrefField::MarkerHintSeen, "plot/markerHintSeen",
     [](const TPreferences& P) { return OnOffText(P.MarkerHintSeen); },
     [](std::string_view T, TPreferences& P) {
         return CheckOnOff(T, P.MarkerHintSeen, "Whether the marker hint was seen");
     }},
    {TPrefField::FrequencyAxis, "plot/frequencyAxis",
     [](const TPreferences& P) { return OnOffText(P.FrequencyAxis); },
     [](std::string_view T, TPreferences& P) {
         return CheckOnOff(T, P.FrequencyAxis, "The frequency axis");
     }},
    {TPrefField::SwrTop, "plot/swrTop", [](const TPreferences& P) { return FormatShortest(P.SwrTop); },
     [](std::string_view T, TPreferences& P) { return CheckTop(T, kSwrTops, "SWR", P.SwrTop); }},
    {TPrefField::ImpedanceTop, "plot/impedanceTop",
     [](const TPreferences& P) { return FormatShortest(P.ImpedanceTop); },
     [](std::string_view T, TPreferences& P) {
         return CheckTop(T, kImpedanceTops, "impedance", P.ImpedanceTop);
     }},
    {TPrefField::LogFrequency, "plot/logFrequency",
     [](const TPreferences& P) { return OnOffText(P.LogFrequency); },
     [](std::string_view T, TPreferences& P) {
         return CheckOnOff(T, P.LogFrequency, "The logarithmic frequency axis");
     }},
    {TPrefField::RemoteListen, "remote/listen", [](const TPreferences& P) { return P.RemoteListen; },
     [](std::string_view T, TPreferences& P) { return CheckPlainText(T, P.RemoteListen); }},
}};

} // namespace

TWindowGeometry PlaceInside(TWindowGeometry Window, TWindowGeometry Screen) {
    Window.Width = std::min(Window.Width, Screen.Width);
    Window.Height = std::min(Window.Height, Screen.Height);
    Window.Left = std::clamp(Window.Left, Screen.Left, Screen.Left + Screen.Width - Window.Width);
    Window.Top = std::clamp(Window.Top, Screen.Top, Screen.Top + Screen.Height - Window.Height);
    return Window;
}

std::span<const TPreference> PreferenceTable() {
    return kTable;
}

const TPreference& PreferenceOf(TPrefField Field) {
    return kTable[static_cast<size_t>(Field)];
}

std::string ReadPreference(TPrefField Field, std::optional<std::string_view> Stored, TPreferences& Into) {
    const TPreference& pref = PreferenceOf(Field);
    TPreferences defaults;
    // The default itself goes through the check, so that no field is left unset when a check fails.
    pref.Check(pref.Text(defaults), Into);
    if (!Stored) return {};
    TPreferences candidate = Into;
    std::string message = pref.Check(*Stored, candidate);
    if (message.empty()) Into = std::move(candidate);
    return message;
}

TPreferences LoadPreferences(const std::function<std::optional<std::string>(std::string_view Key)>& Stored,
                             std::vector<TIgnoredPreference>* Ignored) {
    TPreferences prefs;
    for (const TPreference& pref : kTable) {
        const std::optional<std::string> text = Stored(pref.Key);
        std::string message =
            ReadPreference(pref.Field, text ? std::optional<std::string_view>(*text) : std::nullopt, prefs);
        if (!message.empty() && Ignored) Ignored->push_back({pref.Key, std::move(message), Excerpt(*text)});
    }
    return prefs;
}

std::vector<std::pair<std::string_view, std::string>> StoredTexts(const TPreferences& From) {
    std::vector<std::pair<std::string_view, std::string>> texts;
    texts.reserve(kTable.size());
    for (const TPreference& pref : kTable)
        texts.emplace_back(pref.Key, pref.Text(From));
    return texts;
}

} // namespace orvi
