// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/feedpoint.h"
#include "core/reactancesign.h"
#include "core/vnalist.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The text of an exported sweep: a Touchstone one-port file or CSV. Widget-free; the window writes
// the text to the file.
namespace orvi {

// Where the told signs of X came from, said in the head of a Touchstone file whose angles carry them.
enum class TSignOrigin : uint8_t {
    Sweep,         // the sweep's turning alone
    SweepAndProbe, // the sweep's turning, overridden where a series-part probe decided
    File,          // the saved sweep's own file
    // The antenna's, from its reflection at the far end of the feed line taken off: every point given
    // has its sign (those where the sign at the port is not told are left out).
    FeedLine,
};

// What a Touchstone head of this program says, which the reader looks for to know a file of its own.
// The first comment line begins so, the version after a blank.
inline constexpr std::string_view kTouchstoneProgramHead = "Orvi VNA";
// A comment line beginning so says the angles carry the told sign.
inline constexpr std::string_view kSignedAnglesHead = "Sign of the angle: told from ";
// Ends the data line of a point whose sign is firmly told, after "! ", in a file whose angles carry
// the told sign: its positive angle then means X > 0, where an unmarked one says nothing of the sign.
// Files written before it carry no such mark, and their positive angles are read as unsigned.
inline constexpr std::string_view kSignToldMark = "sign told";

// What the file says about the sweep besides its points.
struct TSweepInfo {
    std::string Version; // the program's version
    std::chrono::system_clock::time_point Time;
    std::string Port; // the port as the list shows it
    int32_t StartKHz = 0;
    int32_t EndKHz = 0;
    int32_t Steps = 0;
    int32_t ClockHz = 0;
    double CalRL = 0.0;  // dB
    std::string Warning; // what is wrong with the sweep, said in the head of a Touchstone file
    // Whether the values are corrected by a calibration, one line of the Touchstone head as it stands
    // after "! ": "Calibrated: ..." or "Not corrected: <why>" (CalibratedNote and NotCorrectedNote in
    // core/calibration.h make them). Empty: the values are the instrument's readings as converted, and the
    // head says nothing of a calibration. CSV has no head: it leaves this out.
    std::string Calibration;
    // The stated uncertainty of a corrected sweep's R.L. at its worst, as UncertaintyText (in
    // core/calibration.h) gives it: a line of the Touchstone head. Empty when the values are not corrected.
    std::string Uncertainty;
    // Set: the Touchstone angles of the sure points carry the told sign (negative for X < 0), and the
    // head says where it came from. Unset: every angle is unsigned, as the instrument reads it.
    std::optional<TSignOrigin> SignedAngles;
    // The band of the SWR dip, one line per threshold as BandEdgeLines (core/bandedges.h) gives them,
    // each a comment line of a Touchstone head. CSV has no head: it leaves them out.
    std::vector<std::string> BandEdges;
    // Set: the values are the antenna's at the far end of this line (FeedLineText); LeftOut points of
    // the sweep, where the sign at the port is not told, and LeftOutNoLoad that measured no load are
    // not in the file.
    std::string FeedLine;
    int32_t LeftOut = 0;
    int32_t LeftOutNoLoad = 0;
};

// The file's text, or the message that says why the sweep can't be written in that format.
struct TExportText {
    std::string Text;
    std::string Message;
    bool Ok() const { return Message.empty(); }
};

enum class TExportKind { Touchstone, Csv };

// The format a file name asks for by its extension (".s1p" or ".csv", any case); none for others.
std::optional<TExportKind> ExportKindOf(std::string_view FileName);

// ISO 8601 date and time in UTC to the second, "2026-12-16T08:42:21Z".
std::string IsoDateTimeUtc(std::chrono::system_clock::time_point Time);
// Text of that form: digits and separators where IsoDateTimeUtc puts them (the values are not checked).
bool IsIsoDateTimeUtc(std::string_view Text);

// The time an export is stamped with: Now, or the time SourceDateEpoch (the text of the variable
// SOURCE_DATE_EPOCH, null when unset) gives in whole seconds since 1970, so that the same sweep makes
// the same bytes; a text that is no such number is not taken.
std::chrono::system_clock::time_point StampTime(const char* SourceDateEpoch,
                                                std::chrono::system_clock::time_point Now);
// StampTime of the environment's SOURCE_DATE_EPOCH and the clock's now.
std::chrono::system_clock::time_point ExportTime();

// A copy of the points of a list, in sweep order, for the writers.
std::vector<TVNAEntry> CopyPoints(const TVNAList& List);

// The power of ten from MHz, the program's unit, to Hz, a Touchstone file's.
inline constexpr int kHzPow10 = 6;

// Touchstone 1.1 one-port, "# Hz S MA R 50": comment lines with the sweep's settings, then frequency
// in Hz as its exact decimal to the millihertz, |reflection| and angle in degrees per point,
// frequencies ascending (a downward sweep is turned round). Refused when the frequencies are not all
// different (start equal to end) or there are no points. Signs are the told signs of the points in
// their order (a point beyond them is unknown); used only with Info.SignedAngles, where the data line
// of each point firmly told (FirmGrade) ends in the comment kSignToldMark.
TExportText WriteTouchstone(const TSweepInfo& Info, std::span<const TVNAEntry> Points,
                            std::span<const TToldSign> Signs = {});

// A header row, then one row per point in sweep order: the frequency in MHz as its exact decimal to
// the millihertz, every other value as the shortest text that reads back exactly; the point as decimal
// separator, "inf" for a value without a finite result; a point above full reflection (PointKind in
// core/conversion.h) has SWR "inf" and its |Z|, Rs and Q kCsvNoValue. The last two columns hold the told sign
// of X: Xs with that sign where it is sure or probable and "+" or "-", |Xs| and "?" where it is unknown (a
// point beyond Signs is unknown). With Uncertainty (the stated uncertainty of each point's R.L. in dB,
// of a corrected sweep) one column more at the end, kCsvUncertaintyColumn: "inf" where it has no bound.
TExportText WriteCsv(std::span<const TVNAEntry> Points, std::span<const TToldSign> Signs = {},
                     std::span<const double> Uncertainty = {});

// The antennas of a sweep with the feed line Line taken off, as CSV: a header row (kFeedCsvHeader),
// then one row per antenna in sweep order: one for a point where the sign at the port is told, two
// (that sign +, then -) where it is not; a point that measured no load has none. Rs, signed Xs, the most
// the line's tolerances move each, the SWR against 50 ohms, the sign at the port and its grade, and the
// line's text.
TExportText WriteFeedCsv(std::span<const TFeedPoint> Points, const TFeedLine& Line);
inline constexpr std::string_view kFeedCsvHeader = "Frequency (MHz),Rs (Ohm),Xs_signed_ohm,Rs_spread_ohm,"
                                                   "Xs_spread_ohm,SWR,port_sign,port_sign_grade,feed_line";

// The file of that kind: Touchstone with Info's settings in its head, or CSV.
TExportText WriteSweep(TExportKind Kind, const TSweepInfo& Info, std::span<const TVNAEntry> Points,
                       std::span<const TToldSign> Signs = {}, std::span<const double> Uncertainty = {});

// The CSV header row as written, without its line end.
std::string_view CsvHeader();
// The header row of the files written before the sign columns: CsvHeader() without its last two.
std::string_view CsvHeaderWithoutSigns();
// The name of the column of a corrected sweep's stated uncertainty, after all others.
inline constexpr std::string_view kCsvUncertaintyColumn = "RL_uncertainty_dB";
// The symbols of the sign column.
inline constexpr char kCsvPositive = '+';
inline constexpr char kCsvNegative = '-';
inline constexpr char kCsvUnknown = '?';
// The field of a value the point does not have.
inline constexpr std::string_view kCsvNoValue = "nan";

} // namespace orvi
