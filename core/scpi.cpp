// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/scpi.h"

#include "core/numtext.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace orvi::scpi {

namespace {

struct TCodeName {
    int Code;
    std::string_view Text;
};
constexpr TCodeName kCodeNames[] = {
    {ecNone, "No error"},
    {ecInvalidCharacter, "Invalid character"},
    {ecSyntax, "Syntax error"},
    {ecDataType, "Data type error"},
    {ecParameterNotAllowed, "Parameter not allowed"},
    {ecMissingParameter, "Missing parameter"},
    {ecUndefinedHeader, "Undefined header"},
    {ecHeaderSuffix, "Header suffix out of range"},
    {ecInvalidCharacterInNumber, "Invalid character in number"},
    {ecExponentTooLarge, "Exponent too large"},
    {ecInvalidSuffix, "Invalid suffix"},
    {ecSuffixNotAllowed, "Suffix not allowed"},
    {ecInvalidStringData, "Invalid string data"},
    {ecExecution, "Execution error"},
    {ecInitIgnored, "Init ignored"},
    {ecSettingsConflict, "Settings conflict"},
    {ecDataOutOfRange, "Data out of range"},
    {ecIllegalParameterValue, "Illegal parameter value"},
    {ecDataStale, "Data corrupt or stale"},
    {ecHardware, "Hardware error"},
    {ecMassStorage, "Mass storage error"},
    {ecFileNameNotFound, "File name not found"},
    {ecFileNameError, "File name error"},
    {ecQueueOverflow, "Queue overflow"},
    {ecInputBufferOverrun, "Input buffer overrun"},
};

bool IsAlpha(char C) {
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z');
}
bool IsDigit(char C) {
    return C >= '0' && C <= '9';
}
bool IsWhite(char C) {
    return C == ' ' || C == '\t' || C == '\r';
}
char Upper(char C) {
    return C >= 'a' && C <= 'z' ? static_cast<char>(C - 'a' + 'A') : C;
}
std::string UpperText(std::string_view Text) {
    std::string out(Text);
    for (char& c : out)
        c = Upper(c);
    return out;
}
// A byte no command holds outside a string.
bool IsJunk(char C) {
    const auto u = static_cast<unsigned char>(C);
    return (u < 0x20 && C != '\t' && C != '\r') || u >= 0x7F;
}
// A byte of the line shown in a message.
std::string Shown(std::string_view Text) {
    std::string out;
    for (char c : Text)
        out += IsJunk(c) ? '?' : c;
    return out;
}

// Where the first significant digit of a number's text stands: above 0 left of the point.
int64_t DecimalMagnitude(std::string_view Text) {
    int64_t magnitude = 0;
    bool seenPoint = false;
    bool significant = false;
    size_t i = 0;
    for (; i < Text.size() && Text[i] != 'e'; ++i) {
        const char c = Text[i];
        if (c == '.') {
            seenPoint = true;
        } else if (IsDigit(c)) {
            if (c != '0') significant = true;
            if (significant && !seenPoint) ++magnitude;
            if (!significant && seenPoint) --magnitude;
        }
    }
    int64_t exponent = 0;
    bool negative = false;
    for (++i; i < Text.size(); ++i) {
        if (Text[i] == '-') negative = true;
        if (IsDigit(Text[i]) && exponent < 1'000'000) exponent = exponent * 10 + (Text[i] - '0');
    }
    return magnitude + (negative ? -exponent : exponent);
}

// Reads one line from its start, unit by unit.
class TReader {
public:
    explicit TReader(std::string_view Line) : FLine(Line) {}

    std::vector<TUnit> Units() {
        std::vector<TUnit> units;
        while (true) {
            SkipWhite();
            if (AtEnd()) break;
            if (Peek() == ';') {
                ++FAt;
                continue;
            }
            TUnit unit = Unit();
            const bool failed = unit.Error.has_value();
            units.push_back(std::move(unit));
            if (failed) break;
        }
        return units;
    }

private:
    bool AtEnd() const { return FAt >= FLine.size(); }
    char Peek() const { return AtEnd() ? '\0' : FLine[FAt]; }
    void SkipWhite() {
        while (!AtEnd() && IsWhite(Peek()))
            ++FAt;
    }
    // The unit's end: ';' or the line's.
    bool AtUnitEnd() const { return AtEnd() || Peek() == ';'; }

    TUnit Fail(TUnit Unit, int Code, std::string Detail) {
        Unit.Error = TError{Code, std::move(Detail)};
        return Unit;
    }

    std::string Mnemonic() {
        std::string m;
        while (!AtEnd() && (IsAlpha(Peek()) || IsDigit(Peek()) || Peek() == '_'))
            m += Upper(FLine[FAt++]);
        return m;
    }

    TUnit Unit() {
        TUnit unit;
        const size_t begin = FAt;
        if (Peek() == '*') {
            ++FAt;
            unit.Common = true;
            const std::string m = Mnemonic();
            if (m.empty() || !IsAlpha(m[0])) return Fail(std::move(unit), ecSyntax, "a '*' without a name");
            unit.Nodes.push_back("*" + m);
        } else {
            if (Peek() == ':') {
                unit.Absolute = true;
                ++FAt;
            }
            while (true) {
                if (AtEnd() || !IsAlpha(Peek())) {
                    unit.Header = Shown(FLine.substr(begin, FAt + 1 - begin));
                    if (!AtEnd() && IsJunk(Peek()))
                        return Fail(std::move(unit), ecInvalidCharacter, "a byte no command holds");
                    return Fail(std::move(unit), ecSyntax, "a header is expected at '" + unit.Header + "'");
                }
                unit.Nodes.push_back(Mnemonic());
                if (Peek() != ':') break;
                ++FAt;
            }
        }
        if (Peek() == '?') {
            unit.Query = true;
            ++FAt;
        }
        unit.Header = Shown(FLine.substr(begin, FAt - begin));
        if (AtUnitEnd()) return unit;
        if (!IsWhite(Peek())) {
            if (IsJunk(Peek())) return Fail(std::move(unit), ecInvalidCharacter, "a byte no command holds");
            return Fail(std::move(unit), ecSyntax,
                        "'" + Shown(FLine.substr(FAt, 1)) + "' after the header " + unit.Header);
        }
        SkipWhite();
        if (AtUnitEnd()) return unit;
        while (true) {
            SkipWhite();
            if (AtUnitEnd() || Peek() == ',')
                return Fail(std::move(unit), ecMissingParameter, "an empty argument to " + unit.Header);
            TParam param;
            if (std::optional<TError> error = Param(param)) {
                unit.Error = std::move(*error);
                return unit;
            }
            unit.Params.push_back(std::move(param));
            SkipWhite();
            if (AtUnitEnd()) return unit;
            if (Peek() != ',') {
                if (IsJunk(Peek()))
                    return Fail(std::move(unit), ecInvalidCharacter, "a byte no command holds");
                return Fail(std::move(unit), ecSyntax,
                            "'" + Shown(FLine.substr(FAt, 1)) + "' where ',' or ';' belongs");
            }
            ++FAt;
        }
    }

    std::optional<TError> Param(TParam& Out) {
        const char c = Peek();
        if (c == '"' || c == '\'') return String(Out);
        if (IsAlpha(c)) {
            Out.Kind = TParamKind::Chars;
            Out.Text = Mnemonic();
            return std::nullopt;
        }
        if (IsDigit(c) || c == '+' || c == '-' || c == '.') return Number(Out);
        if (c == '#') return TError{ecDataType, "blocks and non-decimal numbers are not taken"};
        if (IsJunk(c)) return TError{ecInvalidCharacter, "a byte no command holds"};
        return TError{ecSyntax, "'" + Shown(FLine.substr(FAt, 1)) + "' begins no argument"};
    }

    std::optional<TError> String(TParam& Out) {
        const char quote = FLine[FAt++];
        Out.Kind = TParamKind::String;
        while (true) {
            if (AtEnd()) return TError{ecInvalidStringData, "a string without its closing quote"};
            const char c = FLine[FAt++];
            if (c == quote) {
                if (Peek() != quote) return std::nullopt;
                ++FAt; // a doubled quote stands for one
            }
            Out.Text += c;
        }
    }

    std::optional<TError> Number(TParam& Out) {
        const size_t begin = FAt;
        std::string text;
        if (Peek() == '+' || Peek() == '-') text += FLine[FAt++];
        size_t digits = 0;
        while (IsDigit(Peek())) {
            text += FLine[FAt++];
            ++digits;
        }
        if (Peek() == '.') {
            text += FLine[FAt++];
            while (IsDigit(Peek())) {
                text += FLine[FAt++];
                ++digits;
            }
        }
        if (digits == 0) return TError{ecInvalidCharacterInNumber, "a number without digits"};
        // The exponent, with blanks allowed before it as the standard allows them.
        const size_t mantissaEnd = FAt;
        SkipWhite();
        if (Peek() == 'E' || Peek() == 'e') {
            const size_t at = FAt;
            std::string exponent = "e";
            ++FAt;
            SkipWhite();
            if (Peek() == '+' || Peek() == '-') exponent += FLine[FAt++];
            SkipWhite();
            if (IsDigit(Peek())) {
                while (IsDigit(Peek()))
                    exponent += FLine[FAt++];
                text += exponent;
            } else {
                FAt = at; // "E" begins a suffix ("EHZ" is no frequency's, but it is a suffix)
            }
        } else {
            FAt = mantissaEnd;
        }
        if (IsDigit(Peek()) || Peek() == '.' || Peek() == '+' || Peek() == '-')
            return TError{ecInvalidCharacterInNumber,
                          "'" + Shown(FLine.substr(begin, FAt + 1 - begin)) + "'"};
        const char* first = text.data() + (text[0] == '+' ? 1 : 0);
        const char* last = text.data() + text.size();
        double value = 0.0;
        const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
        if (ec == std::errc::result_out_of_range) {
            // Too large, or so small that it is zero.
            if (DecimalMagnitude(text) > 0)
                return TError{ecExponentTooLarge, "'" + Shown(text) + "' is beyond any number"};
            value = 0.0;
        } else if (ec != std::errc() || ptr != last)
            return TError{ecInvalidCharacterInNumber, "'" + Shown(text) + "'"};
        Out.Kind = TParamKind::Number;
        Out.Number = value;
        const size_t suffixAt = FAt;
        SkipWhite();
        if (IsAlpha(Peek())) {
            while (IsAlpha(Peek()) || Peek() == '/')
                Out.Suffix += Upper(FLine[FAt++]);
        } else {
            FAt = suffixAt;
        }
        if (IsDigit(Peek()) || Peek() == '_')
            return TError{ecInvalidSuffix, "'" + Shown(FLine.substr(begin, FAt + 1 - begin)) + "'"};
        return std::nullopt;
    }

    std::string_view FLine;
    size_t FAt = 0;
};

// One node of a written header.
struct TNode {
    std::string Short;
    std::string Long;
    bool Optional = false;
    bool Numbered = false;
};

std::vector<TNode> PatternNodes(std::string_view Pattern) {
    std::vector<TNode> nodes;
    size_t i = 0;
    while (i < Pattern.size()) {
        TNode node;
        if (Pattern[i] == '[') {
            node.Optional = true;
            ++i;
        }
        if (i < Pattern.size() && Pattern[i] == ':') ++i;
        while (i < Pattern.size() && Pattern[i] != ':' && Pattern[i] != '[' && Pattern[i] != ']' &&
               Pattern[i] != '#') {
            const char c = Pattern[i++];
            if (c == '*' || (c >= 'A' && c <= 'Z') || IsDigit(c)) node.Short += c;
            node.Long += Upper(c);
        }
        if (i < Pattern.size() && Pattern[i] == '#') {
            node.Numbered = true;
            ++i;
        }
        if (i < Pattern.size() && Pattern[i] == ']') ++i;
        nodes.push_back(std::move(node));
    }
    return nodes;
}

bool FormMatches(const TNode& Node, std::string_view Word) {
    return Word == Node.Short || Word == Node.Long;
}

// The node's numeric suffix: 1 when none is written, 0 beyond nine digits; none when Word is not
// the node.
std::optional<int64_t> NodeMatch(const TNode& Node, std::string_view Word) {
    if (!Node.Numbered) return FormMatches(Node, Word) ? std::optional<int64_t>(1) : std::nullopt;
    size_t digitsAt = Word.size();
    while (digitsAt > 0 && IsDigit(Word[digitsAt - 1]))
        --digitsAt;
    if (!FormMatches(Node, Word.substr(0, digitsAt))) return std::nullopt;
    const std::string_view digits = Word.substr(digitsAt);
    if (digits.empty()) return 1;
    if (digits.size() > 9) return 0;
    int64_t n = 0;
    for (char c : digits)
        n = n * 10 + (c - '0');
    return n;
}

std::optional<int64_t> MatchFrom(const std::vector<TNode>& Pattern, size_t P,
                                 std::span<const std::string> Nodes, size_t N) {
    if (P == Pattern.size()) return N == Nodes.size() ? std::optional<int64_t>(1) : std::nullopt;
    if (N < Nodes.size())
        if (const std::optional<int64_t> here = NodeMatch(Pattern[P], Nodes[N]))
            if (const std::optional<int64_t> rest = MatchFrom(Pattern, P + 1, Nodes, N + 1))
                return Pattern[P].Numbered ? here : rest;
    if (Pattern[P].Optional) return MatchFrom(Pattern, P + 1, Nodes, N);
    return std::nullopt;
}

} // namespace

std::string_view CodeText(int Code) {
    for (const TCodeName& c : kCodeNames)
        if (c.Code == Code) return c.Text;
    return "Error";
}

std::string ErrorResponse(const TError& Error) {
    std::string text = std::to_string(Error.Code) + ",\"" + std::string(CodeText(Error.Code));
    if (!Error.Detail.empty()) {
        text += "; ";
        for (char c : Error.Detail) {
            if (c == '"') text += '"';
            const auto u = static_cast<unsigned char>(c);
            text += u < 0x20 || u >= 0x7F ? '?' : c;
        }
    }
    return text + "\"";
}

void TErrorQueue::Push(TError Error) {
    if (FErrors.size() >= kErrorQueueLength) {
        FErrors.back() = {ecQueueOverflow, {}};
        return;
    }
    FErrors.push_back(std::move(Error));
}

TError TErrorQueue::Next() {
    if (FErrors.empty()) return {};
    TError e = std::move(FErrors.front());
    FErrors.pop_front();
    return e;
}

uint8_t EventBitOf(int Code) {
    if (Code <= -100 && Code > -200) return esCommandError;
    if (Code <= -200 && Code > -300) return esExecutionError;
    if (Code <= -300 && Code > -400) return esDeviceError;
    if (Code <= -400 && Code > -500) return esQueryError;
    return 0;
}

uint8_t StatusByte(uint8_t Esr, uint8_t Ese, uint8_t Sre, bool ErrorsQueued) {
    uint8_t stb = 0;
    if (ErrorsQueued) stb |= sbErrorQueue;
    if ((Esr & Ese) != 0) stb |= sbEventSummary;
    if ((stb & Sre & ~sbRequestService) != 0) stb |= sbRequestService;
    return stb;
}

std::vector<TUnit> ParseLine(std::string_view Line) {
    return TReader(Line).Units();
}

std::optional<int64_t> MatchHeader(std::string_view Pattern, std::span<const std::string> Nodes) {
    return MatchFrom(PatternNodes(Pattern), 0, Nodes, 0);
}

bool MatchChars(std::string_view Form, std::string_view Text) {
    TNode node = PatternNodes(Form).front();
    return FormMatches(node, UpperText(Text));
}

std::optional<double> FrequencyMultiplier(std::string_view Suffix) {
    struct TSuffix {
        std::string_view Text;
        double Multiplier;
    };
    static constexpr TSuffix kSuffixes[] = {{"", 1.0},    {"HZ", 1.0},   {"KHZ", 1e3},
                                            {"MHZ", 1e6}, {"MAHZ", 1e6}, {"GHZ", 1e9}};
    for (const TSuffix& s : kSuffixes)
        if (s.Text == Suffix) return s.Multiplier;
    return std::nullopt;
}

std::string NumberText(double Value) {
    if (std::isnan(Value)) return "9.91E37";
    if (std::isinf(Value)) return Value > 0 ? "9.9E37" : "-9.9E37";
    return FormatRoundTrip(Value);
}

std::string CheckFileName(std::string_view Name, std::span<const std::string_view> Endings) {
    constexpr size_t kMaxName = 255;
    if (Name.empty()) return "no file name";
    if (Name.size() > kMaxName) return "a name of more than " + std::to_string(kMaxName) + " bytes";
    for (char c : Name) {
        if (c == '/' || c == '\\') return "a name, not a path: the file is in the folder chosen";
        if (IsJunk(c) && static_cast<unsigned char>(c) < 0x80) return "a control character in the name";
    }
    if (Name.front() == '.') return "a name beginning with '.'";
    for (std::string_view ending : Endings) {
        if (Name.size() <= ending.size()) continue;
        if (UpperText(Name.substr(Name.size() - ending.size())) == UpperText(ending)) return {};
    }
    std::string endings;
    for (std::string_view ending : Endings)
        endings += (endings.empty() ? "" : " or ") + std::string(ending);
    return "a name ending in " + endings;
}

} // namespace orvi::scpi
