// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The text of remote commands as IEEE 488.2 and SCPI write them: a line split into its commands, each
// header with its parameters; headers matched against the forms the standards write ("[:SENSe]:
// FREQuency:STARt"); the error queue and the status bytes. Pure: the server runs what is parsed here.
namespace orvi::scpi {

// A line longer than this is refused whole.
inline constexpr size_t kMaxLineBytes = 4096;
// Errors kept for :SYSTem:ERRor?; the newest in a full queue becomes -350.
inline constexpr size_t kErrorQueueLength = 16;

// The standard error codes the program gives.
enum TCode : int {
    ecNone = 0,
    ecInvalidCharacter = -101,
    ecSyntax = -102,
    ecDataType = -104,
    ecParameterNotAllowed = -108,
    ecMissingParameter = -109,
    ecUndefinedHeader = -113,
    ecHeaderSuffix = -114,
    ecInvalidCharacterInNumber = -121,
    ecExponentTooLarge = -123,
    ecInvalidSuffix = -131,
    ecSuffixNotAllowed = -138,
    ecInvalidStringData = -151,
    ecExecution = -200,
    ecInitIgnored = -213,
    ecSettingsConflict = -221,
    ecDataOutOfRange = -222,
    ecIllegalParameterValue = -224,
    ecDataStale = -230,
    ecHardware = -240,
    ecMassStorage = -250,
    ecFileNameNotFound = -256,
    ecFileNameError = -257,
    ecQueueOverflow = -350,
    ecInputBufferOverrun = -363,
};

// The standard's text of Code ("Undefined header").
std::string_view CodeText(int Code);

struct TError {
    int Code = ecNone;
    std::string Detail; // what was wrong, after the standard's text; may be empty
};

// The answer to :SYSTem:ERRor?: -113,"Undefined header; FREQ:STRT". The detail is made plain text
// within the quotes: a quote doubled, control and non-ASCII bytes as '?'.
std::string ErrorResponse(const TError& Error);

// The oldest error first; at most kErrorQueueLength, the last place then holding -350.
class TErrorQueue {
public:
    void Push(TError Error);
    // The oldest error, taken out; 0,"No error" when there is none.
    TError Next();
    size_t Count() const { return FErrors.size(); }
    void Clear() { FErrors.clear(); }

private:
    std::deque<TError> FErrors;
};

// The standard event status register's bits, and the status byte's.
enum TEventBit : uint8_t {
    esOperationComplete = 1u << 0,
    esQueryError = 1u << 2,
    esDeviceError = 1u << 3,
    esExecutionError = 1u << 4,
    esCommandError = 1u << 5,
};
enum TStatusBit : uint8_t {
    sbErrorQueue = 1u << 2,    // the error queue is not empty
    sbEventSummary = 1u << 5,  // ESR & ESE
    sbRequestService = 1u << 6 // MSS: the others & SRE
};
// The event bit an error sets.
uint8_t EventBitOf(int Code);
// The status byte from the event register and its enable, the service request enable and the queue.
uint8_t StatusByte(uint8_t Esr, uint8_t Ese, uint8_t Sre, bool ErrorsQueued);

enum class TParamKind { Number, Chars, String };

struct TParam {
    TParamKind Kind = TParamKind::Number;
    double Number = 0.0;
    std::string Suffix; // of a number, upper case ("MHZ"); empty: none
    std::string Text;   // character data upper case, or the string's content
};

// One command of a line: "*IDN?", ":FREQ:STAR 14MHZ", "TRAC:DATA? SWR".
struct TUnit {
    std::string Header;    // as written, for messages
    bool Common = false;   // "*IDN": Nodes holds "*IDN"
    bool Absolute = false; // a leading ':'
    bool Query = false;
    std::vector<std::string> Nodes; // the mnemonics, upper case, their numeric suffixes as written
    std::vector<TParam> Params;
    // The command could not be read; the line's commands after it are not run.
    std::optional<TError> Error;
};

// The commands of Line (without its line end), empty ones left out. A unit that can't be read is the
// last one: it carries its error.
std::vector<TUnit> ParseLine(std::string_view Line);

// Nodes against a header as the standards write it: upper case the short form, lower case the rest,
// "[...]" around an optional node, '#' after a node that takes a numeric suffix (1 when left off):
// "[:SENSe]:FREQuency:STARt", ":CALCulate:MARKer#:FREQuency", "*IDN". Gives the numeric suffix (1
// without one), or none when they don't match; 0 when a suffix given is beyond nine digits.
std::optional<int64_t> MatchHeader(std::string_view Pattern, std::span<const std::string> Nodes);

// A character parameter against one of the forms a header has ("ASCii", "REAL", "PHASeword").
bool MatchChars(std::string_view Form, std::string_view Text);

// The multiplier of a frequency's suffix: none, HZ, KHZ, MHZ (mega, as SCPI reads it), MAHZ, GHZ;
// none when the suffix is no frequency's.
std::optional<double> FrequencyMultiplier(std::string_view Suffix);

// A value as SCPI answers it: the shortest text that reads back, 9.9E37 for infinity (negated for
// minus), 9.91E37 for no number.
std::string NumberText(double Value);

// Why Name can't be a file of the one folder: a path, a name hidden or too long, a control character;
// empty when it can be. Names end in one of Endings (".s1p"), compared without case.
std::string CheckFileName(std::string_view Name, std::span<const std::string_view> Endings);

} // namespace orvi::scpi
