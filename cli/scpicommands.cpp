// SPDX-License-Identifier: GPL-3.0-or-later
// The commands the server runs, each through the session's own check and store.
#include "core/calibration.h"
#include "core/conversion.h"
#include "core/numtext.h"
#include "core/preferences.h"
#include "core/reactancesign.h"
#include "core/sweepexport.h"
#include "scpicall.h"
#include "session/calibrationstate.h"
#include "session/filewrite.h"
#include "session/measurement.h"
#include "session/session.h"

#include <QDir>
#include <QFileInfo>
#include <QTcpSocket>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

using namespace orvi::scpi;

namespace {

// Far beyond every bound: a value larger is checked as this one, whose text stays short.
constexpr double kBeyondAnyHz = 1e15;
constexpr std::string_view kTraceEndings[] = {".s1p", ".csv"};
constexpr std::string_view kCalibrationEndings[] = {".cal", ".txt"};

std::string OnOff(bool On) {
    return On ? "1" : "0";
}

std::string KHzAsHz(int64_t KHz) {
    return std::to_string(KHz * 1000);
}

// Hz as the MHz text a frequency edit takes.
std::string MHzText(double Hz) {
    return orvi::FormatDecimal(std::clamp(Hz, -kBeyondAnyHz, kBeyondAnyHz) / 1e6, 7);
}

std::string PointHz(const TVNAEntry& E) {
    return orvi::FormatRoundTripScaled(E.FFrequency, 6);
}

// A point's values as :TRACe:DATA? names them, in the order of the CSV export's columns; none a load
// can't have above full reflection.
struct TTraceColumn {
    std::string_view Form;
    double (*Value)(const TVNAEntry& E, orvi::TSign Sign);
};
double NoLoad(const TVNAEntry& E, double Value) {
    return orvi::PointKind(E) == orvi::TPointKind::AboveFullReflection ? std::nan("") : Value;
}
constexpr TTraceColumn kColumns[] = {
    {"FREQuency", [](const TVNAEntry& E, orvi::TSign) { return E.FFrequency * 1e6; }},
    {"SWR", [](const TVNAEntry& E, orvi::TSign) { return E.FSWR; }},
    {"RL", [](const TVNAEntry& E, orvi::TSign) { return E.FReturnLoss; }},
    {"PHASe", [](const TVNAEntry& E, orvi::TSign) { return E.FAngle; }},
    {"Z", [](const TVNAEntry& E, orvi::TSign) { return NoLoad(E, E.FZ); }},
    {"RS", [](const TVNAEntry& E, orvi::TSign) { return NoLoad(E, E.FRs); }},
    {"XS", [](const TVNAEntry& E, orvi::TSign) { return E.FXs; }},
    {"L", [](const TVNAEntry& E, orvi::TSign) { return E.FL; }},
    {"C", [](const TVNAEntry& E, orvi::TSign) { return E.FC; }},
    {"Q", [](const TVNAEntry& E, orvi::TSign) { return NoLoad(E, E.FQ); }},
    {"MAGWord", [](const TVNAEntry& E, orvi::TSign) { return double(E.FADCMagnitude); }},
    // Its short form would be the phase's: PHASEW.
    {"PHASEWord", [](const TVNAEntry& E, orvi::TSign) { return double(E.FADCAngle); }},
    {"XSSigned",
     [](const TVNAEntry& E, orvi::TSign S) { return S == orvi::TSign::Negative ? 0.0 - E.FXs : E.FXs; }},
    {"SIGN",
     [](const TVNAEntry&, orvi::TSign S) {
         return S == orvi::TSign::Positive ? 1.0 : S == orvi::TSign::Negative ? -1.0 : 0.0;
     }},
};

// The text of a frequency, with the column's own digits.
std::string ColumnText(size_t Column, const TVNAEntry& E, orvi::TSign Sign) {
    if (Column == 0) return PointHz(E);
    return NumberText(kColumns[Column].Value(E, Sign));
}

// An IEEE 488.2 definite-length block of big-endian doubles.
std::string RealBlock(const std::vector<double>& Values) {
    std::string bytes;
    bytes.reserve(Values.size() * 8);
    for (double v : Values) {
        uint64_t bits = std::bit_cast<uint64_t>(v);
        for (int shift = 56; shift >= 0; shift -= 8)
            bytes += static_cast<char>((bits >> shift) & 0xFF);
    }
    const std::string length = std::to_string(bytes.size());
    return "#" + std::to_string(length.size()) + length + bytes;
}

} // namespace

bool TScpiServer::TCall::Takes(size_t N) {
    if (Unit.Params.size() < N) {
        Fail(ecMissingParameter,
             Unit.Header + " takes " + std::to_string(N) + " argument" + (N == 1 ? "" : "s"));
        return false;
    }
    if (Unit.Params.size() > N) {
        Fail(ecParameterNotAllowed,
             Unit.Header + (N == 0 ? " takes no argument"
                                   : " takes " + std::to_string(N) + " argument" + (N == 1 ? "" : "s")));
        return false;
    }
    return true;
}

std::optional<double> TScpiServer::TCall::Hertz(size_t I) {
    const TParam& p = Unit.Params[I];
    if (p.Kind != TParamKind::Number) {
        Fail(ecDataType, "a frequency is a number (in Hz, or with KHZ, MHZ, GHZ)");
        return std::nullopt;
    }
    const std::optional<double> multiplier = FrequencyMultiplier(p.Suffix);
    if (!multiplier) {
        Fail(ecInvalidSuffix, "'" + p.Suffix + "' is no frequency's: HZ, KHZ, MHZ or GHZ");
        return std::nullopt;
    }
    const double hz = p.Number * *multiplier;
    if (!std::isfinite(hz)) {
        Fail(ecDataOutOfRange, "beyond any frequency");
        return std::nullopt;
    }
    return hz;
}

std::optional<int64_t> TScpiServer::TCall::Whole(size_t I, int64_t Low, int64_t High) {
    const TParam& p = Unit.Params[I];
    if (p.Kind != TParamKind::Number) {
        Fail(ecDataType, "a number is needed");
        return std::nullopt;
    }
    if (!p.Suffix.empty()) {
        Fail(ecSuffixNotAllowed, "'" + p.Suffix + "': a count has no unit");
        return std::nullopt;
    }
    if (!(p.Number >= double(Low) && p.Number <= double(High)) || p.Number != std::floor(p.Number)) {
        Fail(ecDataOutOfRange, "a whole number from " + std::to_string(Low) + " to " + std::to_string(High));
        return std::nullopt;
    }
    return static_cast<int64_t>(p.Number);
}

std::optional<bool> TScpiServer::TCall::Boolean(size_t I) {
    const TParam& p = Unit.Params[I];
    if (p.Kind == TParamKind::Chars && (p.Text == "ON" || p.Text == "OFF")) return p.Text == "ON";
    if (p.Kind == TParamKind::Number && p.Suffix.empty() && (p.Number == 0.0 || p.Number == 1.0))
        return p.Number == 1.0;
    Fail(p.Kind == TParamKind::String ? ecDataType : ecIllegalParameterValue, "ON, OFF, 1 or 0");
    return std::nullopt;
}

std::optional<size_t> TScpiServer::TCall::Choice(size_t I, std::span<const std::string_view> Forms) {
    const TParam& p = Unit.Params[I];
    std::string forms;
    for (std::string_view f : Forms)
        forms += (forms.empty() ? "" : ", ") + std::string(f);
    if (p.Kind != TParamKind::Chars) {
        Fail(ecDataType, "one of " + forms);
        return std::nullopt;
    }
    for (size_t i = 0; i < Forms.size(); ++i)
        if (MatchChars(Forms[i], p.Text)) return i;
    Fail(ecIllegalParameterValue, "'" + p.Text + "': one of " + forms);
    return std::nullopt;
}

std::optional<std::string> TScpiServer::TCall::String(size_t I) {
    const TParam& p = Unit.Params[I];
    if (p.Kind != TParamKind::String) {
        Fail(ecDataType, "a file name in quotes");
        return std::nullopt;
    }
    return p.Text;
}

void TScpiServer::Execute(TClient& Client, const TUnit& Unit) {
    if (Unit.Error) {
        Fail(Client, Unit.Error->Code, Unit.Error->Detail);
        return;
    }
    using THandler = void (*)(TCall&);
    struct TCommand {
        std::string_view Pattern;
        THandler Query;
        THandler Set;
    };
    static const TCommand kCommands[] = {
        {"*IDN", [](TCall& C) { C.Answer(std::string("Orvi,Orvi VNA,0,") + ORVI_VERSION); }, nullptr},
        {"*RST", nullptr, [](TCall& C) { C.Server.Reset(C); }},
        {"*CLS", nullptr,
         [](TCall& C) {
             C.Client.Errors.Clear();
             C.Client.Esr = 0;
             C.Client.OpcArmed = false;
         }},
        // Reached only once no operation is going (Run holds them back till then).
        {"*OPC", [](TCall& C) { C.Answer("1"); },
         [](TCall& C) {
             if (C.Server.FOperation == TOperation::None)
                 C.Client.Esr |= esOperationComplete;
             else
                 C.Client.OpcArmed = true;
         }},
        {"*WAI", nullptr, [](TCall&) {}},
        {"*ESR",
         [](TCall& C) {
             C.Answer(std::to_string(C.Client.Esr));
             C.Client.Esr = 0;
         },
         nullptr},
        {"*ESE", [](TCall& C) { C.Answer(std::to_string(C.Client.Ese)); },
         [](TCall& C) {
             if (const auto n = C.Takes(1) ? C.Whole(0, 0, 255) : std::nullopt) C.Client.Ese = uint8_t(*n);
         }},
        {"*SRE", [](TCall& C) { C.Answer(std::to_string(C.Client.Sre)); },
         [](TCall& C) {
             if (const auto n = C.Takes(1) ? C.Whole(0, 0, 255) : std::nullopt) C.Client.Sre = uint8_t(*n);
         }},
        {"*STB",
         [](TCall& C) {
             C.Answer(std::to_string(
                 StatusByte(C.Client.Esr, C.Client.Ese, C.Client.Sre, C.Client.Errors.Count() > 0)));
         },
         nullptr},
        {":SYSTem:ERRor[:NEXT]", [](TCall& C) { C.Answer(ErrorResponse(C.Client.Errors.Next())); }, nullptr},
        {":SYSTem:ERRor:COUNt", [](TCall& C) { C.Answer(std::to_string(C.Client.Errors.Count())); }, nullptr},
        {"[:SENSe]:FREQuency:STARt",
         [](TCall& C) { C.Answer(KHzAsHz(C.Server.FSession.Setting(TRequestField::Start))); },
         [](TCall& C) {
             if (const auto hz = C.Takes(1) ? C.Hertz(0) : std::nullopt)
                 C.Server.SetSetting(C, TRequestField::Start, MHzText(*hz));
         }},
        {"[:SENSe]:FREQuency:STOP",
         [](TCall& C) { C.Answer(KHzAsHz(C.Server.FSession.Setting(TRequestField::End))); },
         [](TCall& C) {
             if (const auto hz = C.Takes(1) ? C.Hertz(0) : std::nullopt)
                 C.Server.SetSetting(C, TRequestField::End, MHzText(*hz));
         }},
        {"[:SENSe]:FREQuency:CENTer",
         [](TCall& C) {
             const TSession& s = C.Server.FSession;
             C.Answer(std::to_string(
                 (int64_t(s.Setting(TRequestField::Start)) + s.Setting(TRequestField::End)) * 500));
         },
         [](TCall& C) {
             const TSession& s = C.Server.FSession;
             const double span =
                 (double(s.Setting(TRequestField::End)) - s.Setting(TRequestField::Start)) * 1e3;
             if (const auto hz = C.Takes(1) ? C.Hertz(0) : std::nullopt)
                 C.Server.SetBand(C, *hz - span / 2, *hz + span / 2);
         }},
        {"[:SENSe]:FREQuency:SPAN",
         [](TCall& C) {
             const TSession& s = C.Server.FSession;
             C.Answer(std::to_string(
                 (int64_t(s.Setting(TRequestField::End)) - s.Setting(TRequestField::Start)) * 1000));
         },
         [](TCall& C) {
             const TSession& s = C.Server.FSession;
             const double centre =
                 (double(s.Setting(TRequestField::End)) + s.Setting(TRequestField::Start)) * 500;
             if (const auto hz = C.Takes(1) ? C.Hertz(0) : std::nullopt)
                 C.Server.SetBand(C, centre - *hz / 2, centre + *hz / 2);
         }},
        {"[:SENSe]:SWEep:POINts",
         [](TCall& C) { C.Answer(std::to_string(C.Server.FSession.Setting(TRequestField::Steps))); },
         [](TCall& C) {
             if (!C.Takes(1)) return;
             const TParam& p = C.Unit.Params[0];
             if (p.Kind != TParamKind::Number) return C.Fail(ecDataType, "a number of points is needed");
             if (!p.Suffix.empty())
                 return C.Fail(ecSuffixNotAllowed, "'" + p.Suffix + "': a count has no unit");
             if (p.Number != std::floor(p.Number))
                 return C.Fail(ecDataOutOfRange, "a whole number of points");
             C.Server.SetSetting(C, TRequestField::Steps,
                                 std::to_string(int64_t(std::clamp(p.Number, -kBeyondAnyHz, kBeyondAnyHz))));
         }},
        {":SYSTem:CLOCk",
         [](TCall& C) { C.Answer(std::to_string(C.Server.FSession.Setting(TRequestField::DDSClock))); },
         [](TCall& C) {
             const auto hz = C.Takes(1) ? C.Hertz(0) : std::nullopt;
             if (!hz) return;
             if (*hz != std::floor(*hz)) return C.Fail(ecDataOutOfRange, "the clock is a whole number of Hz");
             C.Server.SetSetting(C, TRequestField::DDSClock,
                                 std::to_string(int64_t(std::clamp(*hz, -kBeyondAnyHz, kBeyondAnyHz))));
         }},
        {":INITiate[:IMMediate]", nullptr,
         [](TCall& C) {
             if (C.Takes(0)) C.Server.Initiate(C);
         }},
        {":INITiate:CONTinuous",
         [](TCall& C) {
             const TScpiServer& s = C.Server;
             C.Answer(OnOff(s.FSession.Running() && (s.FContinuous || s.FOperation == TOperation::None)));
         },
         [](TCall& C) {
             if (const auto on = C.Takes(1) ? C.Boolean(0) : std::nullopt) C.Server.Continuous(C, *on);
         }},
        {":ABORt", nullptr,
         [](TCall& C) {
             if (C.Takes(0)) C.Server.Abort();
         }},
        {":TRACe[:DATA]", [](TCall& C) { C.Server.TraceData(C); }, nullptr},
        {":FORMat[:DATA]", [](TCall& C) { C.Answer(C.Client.Binary ? "REAL,64" : "ASC"); },
         [](TCall& C) {
             const size_t n = C.Unit.Params.size();
             if (n == 0 || n > 2) {
                 C.Takes(1);
                 return;
             }
             static constexpr std::string_view kForms[] = {"ASCii", "REAL"};
             const std::optional<size_t> form = C.Choice(0, kForms);
             if (!form) return;
             if (*form == 0 && n == 2) return C.Fail(ecParameterNotAllowed, "ASCii takes no length");
             if (*form == 1 && n == 2) {
                 const TParam& p = C.Unit.Params[1];
                 if (p.Kind != TParamKind::Number || !p.Suffix.empty() || p.Number != 64.0)
                     return C.Fail(ecDataOutOfRange, "REAL is sent as 64-bit numbers: REAL,64");
             }
             C.Client.Binary = *form == 1;
         }},
        {":CALCulate:MARKer#:FREQuency", [](TCall& C) { C.Server.MarkerFrequency(C); },
         [](TCall& C) { C.Server.MarkerFrequency(C); }},
        {":CALCulate:MARKer#:Y",
         [](TCall& C) {
             const TSession& s = C.Server.FSession;
             if (C.Suffix != 1 && C.Suffix != 2) return C.Fail(ecHeaderSuffix, "the markers are 1 and 2");
             const int32_t index = s.Markers().Index(int(C.Suffix));
             const TVNAEntry* e = index >= 0 ? s.Measurement().Points().Get(index) : nullptr;
             if (e == nullptr)
                 return C.Fail(ecSettingsConflict, "marker " + std::to_string(C.Suffix) + " is off");
             const orvi::TSign sign =
                 size_t(index) < s.Signs().Signs.size() &&
                         s.Signs().Signs[size_t(index)].Grade != orvi::TSignGrade::Unknown
                     ? s.Signs().Signs[size_t(index)].Sign
                     : orvi::TSign::None;
             std::string row;
             for (size_t k = 0; k < std::size(kColumns); ++k)
                 row += (k == 0 ? "" : ",") + ColumnText(k, *e, sign);
             C.Answer(row);
         },
         nullptr},
        {":CALCulate:LOWest",
         [](TCall& C) {
             const TSession& s = C.Server.FSession;
             const int32_t index = s.LowSWRIndex();
             const TVNAEntry* e = index >= 0 ? s.Measurement().Points().Get(index) : nullptr;
             if (e == nullptr) return C.Fail(ecDataStale, "no point of the sweep on screen has an SWR");
             C.Answer(PointHz(*e) + "," + NumberText(e->FSWR));
         },
         nullptr},
        {"[:SENSe]:CORRection:COLLect[:ACQuire]", nullptr, [](TCall& C) { C.Server.Collect(C); }},
        {"[:SENSe]:CORRection[:STATe]",
         [](TCall& C) { C.Answer(OnOff(C.Server.FSession.Calibration().InUse())); },
         [](TCall& C) {
             const auto on = C.Takes(1) ? C.Boolean(0) : std::nullopt;
             if (!on) return;
             TCalibrationState& cal = C.Server.FSession.Calibration();
             if (*on && !(cal.Calibration() && cal.Calibration()->Complete()))
                 return C.Fail(ecSettingsConflict, "no complete calibration at hand: collect OPEN, SHORt and "
                                                   "LOAD, or :MMEMory:LOAD:CORRection one");
             cal.SetUse(*on);
         }},
        {":MMEMory:STORe[:TRACe]", nullptr, [](TCall& C) { C.Server.Memory(C, true, false); }},
        {":MMEMory:LOAD[:TRACe]", nullptr, [](TCall& C) { C.Server.Memory(C, false, false); }},
        {":MMEMory:STORe:CORRection", nullptr, [](TCall& C) { C.Server.Memory(C, true, true); }},
        {":MMEMory:LOAD:CORRection", nullptr, [](TCall& C) { C.Server.Memory(C, false, true); }},
    };

    const size_t answered = Client.Response.size();
    const size_t errors = Client.Errors.Count();
    std::vector<std::vector<std::string>> tries;
    if (!Unit.Common && !Unit.Absolute && !Client.Path.empty()) {
        tries.push_back(Client.Path);
        tries.back().insert(tries.back().end(), Unit.Nodes.begin(), Unit.Nodes.end());
    }
    tries.push_back(Unit.Nodes);
    const TCommand* found = nullptr;
    int64_t suffix = 1;
    for (const std::vector<std::string>& nodes : tries) {
        for (const TCommand& c : kCommands)
            if (const std::optional<int64_t> s = MatchHeader(c.Pattern, nodes)) {
                found = &c;
                suffix = *s;
                break;
            }
        if (found) {
            if (!Unit.Common) Client.Path.assign(nodes.begin(), nodes.end() - 1);
            break;
        }
    }
    TCall call{*this, Client, Unit, suffix};
    const THandler handler = found ? (Unit.Query ? found->Query : found->Set) : nullptr;
    if (!found)
        call.Fail(ecUndefinedHeader, Unit.Header);
    else if (!handler)
        call.Fail(ecUndefinedHeader,
                  Unit.Header + (Unit.Query ? ": it has no query" : ": it is a query only"));
    else if (Unit.Query && found->Pattern != ":TRACe[:DATA]" && !Unit.Params.empty())
        call.Fail(ecParameterNotAllowed, Unit.Header + " takes no argument");
    else
        handler(call);
    // A query that failed still answers, so that no reader waits for it: SCPI's "no number".
    if (Unit.Query && Client.Response.size() == answered && Client.Errors.Count() > errors)
        call.Answer(NumberText(std::nan("")));
}

void TScpiServer::SetSetting(TCall& Call, TRequestField Field, const std::string& Text) {
    // Refused alone it is out of range; refused with the other settings, it conflicts with them.
    const bool alone = TSession::ReadSetting(Field, Text).has_value();
    const std::string refusal = FSession.SetSettingText(Field, Text);
    if (!refusal.empty()) Call.Fail(alone ? ecSettingsConflict : ecDataOutOfRange, refusal);
}

void TScpiServer::SetBand(TCall& Call, double StartHz, double EndHz) {
    // Both ends or neither: the order that keeps start below end on the way, and back on a refusal.
    const int32_t start = FSession.Setting(TRequestField::Start);
    const int32_t end = FSession.Setting(TRequestField::End);
    const std::string startText = MHzText(StartHz);
    const std::string endText = MHzText(EndHz);
    const bool startFirst = StartHz <= double(end) * 1e3;
    const TRequestField first = startFirst ? TRequestField::Start : TRequestField::End;
    const TRequestField second = startFirst ? TRequestField::End : TRequestField::Start;
    const size_t errors = Call.Client.Errors.Count();
    SetSetting(Call, first, startFirst ? startText : endText);
    if (Call.Client.Errors.Count() > errors) return;
    SetSetting(Call, second, startFirst ? endText : startText);
    if (Call.Client.Errors.Count() > errors)
        FSession.SetSetting(first, first == TRequestField::Start ? start : end);
}

void TScpiServer::Initiate(TCall& Call) {
    if (FOperation != TOperation::None || FSession.Running())
        return Call.Fail(ecInitIgnored, "a sweep is going: *OPC? waits for it, :ABORt ends it");
    const std::string refusal = FHooks.StartRun();
    if (!refusal.empty()) return Call.Fail(ecHardware, refusal);
    Begin(TOperation::Sweep, Call.Client);
}

void TScpiServer::Continuous(TCall& Call, bool On) {
    FContinuous = On;
    if (!On) {
        if (FOperation == TOperation::None && FSession.Running()) FSession.Stop();
        return;
    }
    if (FSession.Running()) return;
    const std::string refusal = FHooks.StartRun();
    if (refusal.empty()) return;
    FContinuous = false;
    Call.Fail(ecHardware, refusal);
}

void TScpiServer::Abort() {
    FContinuous = false;
    // Ended as done, not failed: then the run stops.
    Finish({});
    if (FSession.Running()) FSession.Stop();
}

void TScpiServer::TraceData(TCall& Call) {
    if (!Call.Takes(1)) return;
    std::array<std::string_view, std::size(kColumns)> forms;
    for (size_t i = 0; i < forms.size(); ++i)
        forms[i] = kColumns[i].Form;
    const std::optional<size_t> column = Call.Choice(0, forms);
    if (!column) return;
    if (!FSession.Measurement().DataAvailable())
        return Call.Fail(ecDataStale, "no sweep yet: :INITiate one, or :MMEMory:LOAD a saved one");
    const TVNAList& points = FSession.Measurement().Points();
    const std::vector<orvi::TToldSign>& signs = FSession.Signs().Signs;
    const auto signOf = [&](int32_t i) {
        return size_t(i) < signs.size() && signs[size_t(i)].Grade != orvi::TSignGrade::Unknown
                   ? signs[size_t(i)].Sign
                   : orvi::TSign::None;
    };
    if (Call.Client.Binary) {
        std::vector<double> values;
        values.reserve(size_t(points.Count()));
        for (int32_t i = 0; i < points.Count(); ++i)
            values.push_back(kColumns[*column].Value(*points.Get(i), signOf(i)));
        return Call.Answer(RealBlock(values));
    }
    std::string text;
    text.reserve(size_t(points.Count()) * 12);
    for (int32_t i = 0; i < points.Count(); ++i) {
        if (i > 0) text += ',';
        text += ColumnText(*column, *points.Get(i), signOf(i));
    }
    Call.Answer(text);
}

void TScpiServer::MarkerFrequency(TCall& Call) {
    if (Call.Suffix != 1 && Call.Suffix != 2) return Call.Fail(ecHeaderSuffix, "the markers are 1 and 2");
    const int which = int(Call.Suffix);
    const TVNAList& points = FSession.Measurement().Points();
    if (Call.Unit.Query) {
        const int32_t index = FSession.Markers().Index(which);
        const TVNAEntry* e = index >= 0 ? points.Get(index) : nullptr;
        if (e == nullptr) return Call.Fail(ecSettingsConflict, "marker " + std::to_string(which) + " is off");
        return Call.Answer(PointHz(*e));
    }
    const std::optional<double> hz = Call.Takes(1) ? Call.Hertz(0) : std::nullopt;
    if (!hz) return;
    if (!FSession.Measurement().DataAvailable() || points.Count() == 0)
        return Call.Fail(ecDataStale, "no sweep yet to put a marker on");
    // The nearest point, within half a step beyond either end.
    const double mhz = *hz / 1e6;
    const double first = points.Get(0)->FFrequency;
    const double last = points.Get(points.Count() - 1)->FFrequency;
    const double half = points.Count() > 1 ? std::fabs(last - first) / (points.Count() - 1) / 2 : 0.0;
    if (mhz < std::min(first, last) - half || mhz > std::max(first, last) + half)
        return Call.Fail(ecDataOutOfRange, "beyond the sweep on screen, " + PointHz(*points.Get(0)) + " to " +
                                               PointHz(*points.Get(points.Count() - 1)) + " Hz");
    int32_t nearest = 0;
    for (int32_t i = 1; i < points.Count(); ++i)
        if (std::fabs(points.Get(i)->FFrequency - mhz) < std::fabs(points.Get(nearest)->FFrequency - mhz))
            nearest = i;
    FSession.PlaceMarker(which, nearest);
}

void TScpiServer::Collect(TCall& Call) {
    static constexpr std::string_view kForms[] = {"OPEN", "SHORt", "LOAD"};
    static constexpr orvi::TStandard kStandards[] = {orvi::TStandard::Open, orvi::TStandard::Short,
                                                     orvi::TStandard::Load};
    const std::optional<size_t> which = Call.Takes(1) ? Call.Choice(0, kForms) : std::nullopt;
    if (!which) return;
    if (FOperation != TOperation::None || FSession.Running())
        return Call.Fail(ecSettingsConflict, "a run is going: a standard's sweeps are a run of their own; "
                                             ":ABORt it first");
    if (const std::optional<TBandOwner> owner = FSession.BandOwner())
        return Call.Fail(ecSettingsConflict, TSession::BandOwnerName(*owner).toStdString() +
                                                 ": a standard is taken on the range as set");
    const orvi::TSweepRequest sweep{
        FSession.Setting(TRequestField::Start), FSession.Setting(TRequestField::End),
        FSession.Setting(TRequestField::Steps), FSession.Setting(TRequestField::DDSClock)};
    FSession.Calibration().BeginMeasure(kStandards[*which], sweep, orvi::kSweepsPerStandard);
    const std::string refusal = FHooks.StartRun();
    if (!refusal.empty()) {
        FSession.Calibration().CancelMeasure();
        return Call.Fail(ecHardware, refusal);
    }
    Begin(TOperation::Standard, Call.Client);
}

void TScpiServer::Memory(TCall& Call, bool Store, bool Calibration) {
    const std::optional<std::string> name = Call.Takes(1) ? Call.String(0) : std::nullopt;
    if (!name) return;
    const QString folder = FHooks.Folder ? FHooks.Folder() : QString();
    if (folder.isEmpty())
        return Call.Fail(ecMassStorage, "no folder is chosen for files (--serve-folder DIR)");
    const std::string why =
        Calibration ? CheckFileName(*name, kCalibrationEndings) : CheckFileName(*name, kTraceEndings);
    if (!why.empty()) return Call.Fail(ecFileNameError, why);
    const QString path = QDir(folder).filePath(QString::fromStdString(*name));
    const QFileInfo info(path);
    if (info.isSymLink())
        return Call.Fail(ecFileNameError,
                         "a symbolic link: only the folder's own files are read and written");
    if (!Store && !info.exists()) return Call.Fail(ecFileNameNotFound, *name + " is not in the folder");
    if (Calibration) {
        TCalibrationState& cal = FSession.Calibration();
        if (Store && !cal.Calibration())
            return Call.Fail(ecSettingsConflict, "no calibration at hand to store");
        const QString failure = Store ? cal.Save(path) : cal.Open(path);
        if (!failure.isEmpty()) Call.Fail(ecMassStorage, failure.toStdString());
        return;
    }
    if (!Store) {
        const TSession::TFileOutcome opened = FSession.OpenSweepFile(path);
        if (!opened.Refusal.empty()) Call.Fail(ecMassStorage, opened.Refusal);
        return;
    }
    const orvi::TExportText text =
        FSession.ExportSweep(*orvi::ExportKindOf(*name), false, orvi::ExportTime());
    if (!text.Ok()) return Call.Fail(ecDataStale, text.Message);
    const QString failure = WriteWholeFile(path, QByteArray::fromStdString(text.Text));
    if (!failure.isEmpty()) Call.Fail(ecMassStorage, failure.toStdString());
}

void TScpiServer::Reset(TCall& Call) {
    Abort();
    Call.Client.Binary = false;
    // The start values, the clock first: the range is checked against it.
    const std::pair<TRequestField, int32_t> values[] = {{TRequestField::DDSClock, orvi::kDefaultDDSClockHz},
                                                        {TRequestField::Start, orvi::kDefaultStartKHz},
                                                        {TRequestField::End, orvi::kDefaultEndKHz},
                                                        {TRequestField::Steps, orvi::kDefaultSteps}};
    for (const auto& [field, value] : values)
        if (const std::string refusal = FSession.SetSetting(field, value); !refusal.empty())
            Call.Fail(ecExecution, refusal);
    FSession.PlaceMarker(1, -1);
    FSession.PlaceMarker(2, -1);
}
