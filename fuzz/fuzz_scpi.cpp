// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes through the remote control's parser, as one line. What it promises: only the last
// command of a line can carry an error, and it ends the line; every command read has a header of upper
// case mnemonics, a common one a single "*" name; every number read is finite; the answer of an error
// is one quoted line of printable text. Headers matched against the forms the server knows, and file
// names checked for its folder, never crash; a name taken has no path in it.
//
// Input: the line, without its line end.
#include "core/scpi.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool Ok, const char* What) {
    if (!Ok) {
        std::fprintf(stderr, "fuzz_scpi: %s\n", What);
        std::abort();
    }
}

bool IsMnemonic(const std::string& Node) {
    if (Node.empty()) return false;
    for (char c : Node)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '*')) return false;
    return true;
}

constexpr std::string_view kPatterns[] = {
    "*IDN",          "[:SENSe]:FREQuency:STARt", ":CALCulate:MARKer#:FREQuency", ":SYSTem:ERRor[:NEXT]",
    ":TRACe[:DATA]", ":INITiate[:IMMediate]"};
constexpr std::string_view kEndings[] = {".s1p", ".csv"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string_view line(reinterpret_cast<const char*>(Data), Size);
    const std::vector<orvi::scpi::TUnit> units = orvi::scpi::ParseLine(line);
    orvi::scpi::TErrorQueue queue;
    for (size_t i = 0; i < units.size(); ++i) {
        const orvi::scpi::TUnit& u = units[i];
        if (u.Error) {
            Check(i + 1 == units.size(), "a command after an error");
            Check(u.Error->Code < 0, "an error without its negative code");
            const std::string answer = orvi::scpi::ErrorResponse(*u.Error);
            Check(answer.front() == '-' && answer.back() == '"', "an error answer not in its form");
            for (char c : answer)
                Check(static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F,
                      "an error answer with a byte beyond printable text");
            queue.Push(*u.Error);
            continue;
        }
        Check(!u.Nodes.empty(), "a command without a header");
        for (const std::string& n : u.Nodes)
            Check(IsMnemonic(n), "a header node that is no upper case mnemonic");
        Check(!u.Common || (u.Nodes.size() == 1 && u.Nodes.front().front() == '*'),
              "a common command's header");
        for (const orvi::scpi::TParam& p : u.Params) {
            if (p.Kind != orvi::scpi::TParamKind::Number) continue;
            Check(std::isfinite(p.Number), "a number read that is not finite");
            if (orvi::scpi::FrequencyMultiplier(p.Suffix)) Check(p.Suffix.size() <= 4, "a frequency suffix");
        }
        for (std::string_view pattern : kPatterns)
            (void)orvi::scpi::MatchHeader(pattern, u.Nodes);
    }
    Check(queue.Count() <= orvi::scpi::kErrorQueueLength, "the error queue beyond its length");
    if (orvi::scpi::CheckFileName(line, kEndings).empty())
        Check(line.find('/') == std::string_view::npos && line.find('\\') == std::string_view::npos &&
                  line.front() != '.',
              "a file name taken with a path in it");
    return 0;
}
