// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/calibration.h"
#include "core/curves.h"
#include "core/plotgeometry.h"
#include "core/readouts.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The values the program remembers between runs: one table of their keys, stored texts and checks.
// Every stored text goes through the same check as typed input; one that fails gives the default.
// Widget-free: the window binds the table to its settings store.
namespace orvi {

// The window's start values: a first run, an empty settings folder and a value that fails its check
// all give these.
inline constexpr int32_t kDefaultStartKHz = 100;
inline constexpr int32_t kDefaultEndKHz = 30000;
inline constexpr int32_t kDefaultSteps = 500;
inline constexpr int32_t kDefaultDDSClockHz = 400000000;
inline constexpr double kDefaultCalRL = -0.7;
inline constexpr TCalcMode kDefaultCalcMode = TCalcMode::L;
inline constexpr double kDefaultCalcValue = 100.0; // pF while the calculator gives L
inline constexpr int kDefaultIaruRegion = 1;
// Sweeps averaged for each standard of the open/short/load calibration.
inline constexpr int32_t kDefaultCalibrationSweeps = kSweepsPerStandard;
inline constexpr int32_t kMaxCalibrationSweeps = 64;

inline constexpr TCurveSet kDefaultCurves = DefaultCurves();

// A window's frame on the desktop, pixels.
struct TWindowGeometry {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    bool operator==(const TWindowGeometry&) const = default;
};
// Beyond this a stored size or place is taken as corrupt.
inline constexpr int32_t kMaxWindowExtent = 100000;

// Moves Window inside Screen (the screen's available area), shrinking it first where it is larger.
TWindowGeometry PlaceInside(TWindowGeometry Window, TWindowGeometry Screen);

struct TPreferences {
    std::string PortPath;   // empty: the list's own first choice
    std::string PortSerial; // USB serial number of that port, to find it again under another name
    int32_t StartKHz = kDefaultStartKHz;
    int32_t EndKHz = kDefaultEndKHz;
    int32_t Steps = kDefaultSteps;
    int32_t DDSClockHz = kDefaultDDSClockHz;
    double CalRL = kDefaultCalRL;
    TCurveSet Curves = kDefaultCurves;
    TCalcMode CalcMode = kDefaultCalcMode;
    double CalcValue = kDefaultCalcValue;
    std::optional<TWindowGeometry> Geometry; // none: the design size, placed by the system
    std::string ExportFolder;                // empty: the user's documents folder
    int IaruRegion = kDefaultIaruRegion;
    std::string CalibrationFile; // the open/short/load calibration at hand; empty: none
    bool UseCalibration = true;  // sweeps are corrected with it
    int32_t CalibrationSweeps = kDefaultCalibrationSweeps;
    bool MarkerHintSeen = false;    // the plot's hover has told how markers are worked, and one was placed
    bool FrequencyAxis = true;      // the plot's frequency axis (View > Frequency axis)
    double SwrTop = kDefaultSwrTop; // the SWR scale's top, one of kSwrTops
    double ImpedanceTop = kDefaultImpedanceTop; // the impedance scale's, one of kImpedanceTops
    bool LogFrequency = false;                  // a logarithmic frequency axis (View menu)
    std::string RemoteListen; // File > Remote control: "[ADDRESS:]PORT" served at; empty: not served
    bool operator==(const TPreferences&) const = default;
};

enum class TPrefField {
    PortPath,
    PortSerial,
    Start,
    End,
    Steps,
    DDSClock,
    CalRL,
    Curves,
    CalcMode,
    CalcValue,
    Geometry,
    ExportFolder,
    IaruRegion,
    CalibrationFile,
    UseCalibration,
    CalibrationSweeps,
    MarkerHintSeen,
    FrequencyAxis,
    SwrTop,
    ImpedanceTop,
    LogFrequency,
    RemoteListen,
};

// One remembered value. Its default is Text of a default-made TPreferences.
struct TPreference {
    TPrefField Field;
    std::string_view Key; // the settings key, "group/name"
    // The text stored for the field's value.
    std::string (*Text)(const TPreferences& From);
    // Checks a stored text as typed input of the field is checked; when it passes, the value goes
    // into Into. The result is empty, or the check's message.
    std::string (*Check)(std::string_view Text, TPreferences& Into);
};

// Every remembered value, one entry per field in the order of TPrefField.
std::span<const TPreference> PreferenceTable();
const TPreference& PreferenceOf(TPrefField Field);

// One field from its stored text (none when the key is not stored): the value when the text passes
// the field's check, else the default. The result is empty, or the message of the failed check.
std::string ReadPreference(TPrefField Field, std::optional<std::string_view> Stored, TPreferences& Into);

// A value that was stored but failed its check, and was replaced by its default.
struct TIgnoredPreference {
    std::string_view Key;
    std::string Message;
    std::string Stored; // the stored text, as a short excerpt
};

// Every field through ReadPreference; Stored gives the text of a key, or none.
TPreferences LoadPreferences(const std::function<std::optional<std::string>(std::string_view Key)>& Stored,
                             std::vector<TIgnoredPreference>* Ignored = nullptr);

// Every key with the text to store for it.
std::vector<std::pair<std::string_view, std::string>> StoredTexts(const TPreferences& From);

} // namespace orvi
