// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary text through the readers of files a user may hand the program: a reference sweep (CSV or
// Touchstone), the band presets and the remembered settings. Nothing half-read may come out: a trace
// ascends strictly, holds only what the plot can show, and survives being written and read again
// (its frequencies to the millihertz) and written the same once more, a file's own signs of X read back
// as written with them; every band passes the typed checks;
// every remembered value reads back as stored.
//
// Input: one byte choosing the reader (0 Touchstone, 1 CSV, 2 bands, 3 settings), then the text.
// For the settings the text's lines are the stored texts of the table's keys, in order.
#include "core/bands.h"
#include "core/numtext.h"
#include "core/preferences.h"
#include "core/reference.h"
#include "core/settings.h"
#include "core/sweepexport.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Check(bool Ok, const char* What) {
    if (!Ok) {
        std::fprintf(stderr, "fuzz_sweepfiles: %s\n", What);
        std::abort();
    }
}

bool NotNaN(const TVNAEntry& E) {
    for (double v : {E.FSWR, E.FReturnLoss, E.FZ, E.FRs, E.FXs, E.FL, E.FC, E.FQ})
        if (std::isnan(v) || v == -INFINITY) return false;
    return true;
}

// Frequencies are written to the millihertz: half of one in MHz, and the rounding of the decimal read.
bool NearFrequency(double A, double B) {
    return std::fabs(A - B) <= 0.5e-9 + 4 * std::numeric_limits<double>::epsilon() * std::fabs(A);
}

void CheckTrace(const orvi::TReferenceRead& Read) {
    if (!Read.Trace) {
        Check(!Read.Message.empty(), "a refusal without a message");
        Check(Read.Line >= 0, "a refusal with a negative line");
        return;
    }
    Check(Read.Message.empty() && Read.Line == 0, "a trace with a refusal");
    const auto& points = Read.Trace->Points;
    Check(!points.empty(), "an empty trace");
    for (size_t i = 0; i < points.size(); ++i) {
        const TVNAEntry& p = points[i];
        Check(std::isfinite(p.FFrequency) && p.FFrequency >= 0.0, "a frequency that can't be placed");
        Check(i == 0 || p.FFrequency > points[i - 1].FFrequency, "frequencies not strictly ascending");
        Check(std::isfinite(p.FMagnitude) && p.FMagnitude >= 0.0, "a magnitude that can't be shown");
        Check(p.FAngle >= 0.0 && p.FAngle <= 180.0 && !std::signbit(p.FAngle), "an angle outside 0..180");
        Check(NotNaN(p), "NaN or -infinity derived");
    }
    const auto& signs = Read.Trace->Signs;
    Check(signs.empty() || signs.size() == points.size(), "file signs not one per point");
    for (const orvi::TToldSign& s : signs)
        Check(s.Grade == orvi::TSignGrade::FromFile
                  ? s.Sign != orvi::TSign::None
                  : s.Grade == orvi::TSignGrade::Unknown && s.Sign == orvi::TSign::None,
              "a file sign graded otherwise than from the file, or from the file without a sign");
}

void Touchstone(std::string_view Text) {
    const auto read = orvi::ReadReference(Text, orvi::TReferenceKind::Touchstone);
    CheckTrace(read);
    if (!read.Trace) return;
    // Written and read again: the same magnitudes and angles, bit for bit, the frequencies at most to
    // their millihertz; written once more, the same text.
    const auto text = orvi::WriteTouchstone({}, read.Trace->Points);
    Check(text.Ok(), "a read trace that can't be written");
    const auto again = orvi::ReadReference(text.Text, orvi::TReferenceKind::Touchstone);
    Check(again.Trace && again.Trace->Points.size() == read.Trace->Points.size(),
          "written trace not read again");
    for (size_t i = 0; i < read.Trace->Points.size(); ++i) {
        const TVNAEntry& a = read.Trace->Points[i];
        const TVNAEntry& b = again.Trace->Points[i];
        Check(NearFrequency(a.FFrequency, b.FFrequency) && a.FMagnitude == b.FMagnitude &&
                  a.FAngle == b.FAngle,
              "Touchstone round trip changed a point");
    }
    Check(orvi::WriteTouchstone({}, again.Trace->Points).Text == text.Text,
          "Touchstone written twice differs");
    // Written with the file's own signs, read again: the same signs, none claimed that was not told.
    if (read.Trace->Signs.empty()) return;
    orvi::TSweepInfo info;
    info.SignedAngles = orvi::TSignOrigin::File;
    const auto told = orvi::WriteTouchstone(info, read.Trace->Points, read.Trace->Signs);
    const auto back = orvi::ReadReference(told.Text, orvi::TReferenceKind::Touchstone);
    Check(back.Trace && back.Trace->Signs == read.Trace->Signs, "a file's signs not read back as written");
}

void Csv(std::string_view Text) {
    const auto read = orvi::ReadReference(Text, orvi::TReferenceKind::Csv);
    CheckTrace(read);
    if (!read.Trace) return;
    const auto text = orvi::WriteCsv(read.Trace->Points);
    const auto again = orvi::ReadReference(text.Text, orvi::TReferenceKind::Csv);
    Check(again.Trace && again.Trace->Points.size() == read.Trace->Points.size(),
          "written CSV not read again");
    bool sameFrequencies = true;
    for (size_t i = 0; i < read.Trace->Points.size(); ++i) {
        const TVNAEntry& a = read.Trace->Points[i];
        const TVNAEntry& b = again.Trace->Points[i];
        Check(NearFrequency(a.FFrequency, b.FFrequency) && a.FReturnLoss == b.FReturnLoss &&
                  a.FAngle == b.FAngle && a.FMagnitude == b.FMagnitude &&
                  a.FADCMagnitude == b.FADCMagnitude && a.FADCAngle == b.FADCAngle,
              "CSV round trip changed a point");
        sameFrequencies = sameFrequencies && a.FFrequency == b.FFrequency;
    }
    // L and C are derived from the frequency on reading, so a frequency finer than the millihertz it is
    // written to changes their last digits once; from the second writing on the text is fixed.
    const auto twice = orvi::WriteCsv(again.Trace->Points);
    if (sameFrequencies) Check(twice.Text == text.Text, "CSV written twice differs");
    const auto thrice = orvi::ReadReference(twice.Text, orvi::TReferenceKind::Csv);
    Check(thrice.Trace && orvi::WriteCsv(thrice.Trace->Points).Text == twice.Text,
          "CSV written from its own reading differs");
}

void Bands(std::string_view Text) {
    const auto list = orvi::ReadBandList(Text);
    for (const auto& b : list.Bands) {
        Check(b.Region >= 1 && b.Region <= orvi::kIaruRegions, "a band in no region");
        Check(b.StartKHz < b.EndKHz, "a band that does not rise");
        Check(orvi::CheckStartKHz(orvi::FormatMHz(b.StartKHz)).Accepted(), "a start the edit would refuse");
        Check(orvi::CheckEndKHz(orvi::FormatMHz(b.EndKHz)).Accepted(), "an end the edit would refuse");
        Check(!b.Name.empty(), "a band without a name");
    }
    for (size_t i = 1; i < list.Issues.size(); ++i)
        Check(list.Issues[i].Line >= list.Issues[i - 1].Line, "issues out of line order");
}

void Settings(std::string_view Text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos <= Text.size()) {
        const size_t end = std::min(Text.find('\n', pos), Text.size());
        lines.emplace_back(Text.substr(pos, end - pos));
        pos = end + 1;
    }
    const auto table = orvi::PreferenceTable();
    auto lookup = [&](std::string_view Key) -> std::optional<std::string> {
        for (size_t i = 0; i < table.size(); ++i)
            if (table[i].Key == Key && i < lines.size()) return lines[i];
        return std::nullopt;
    };
    const orvi::TPreferences prefs = orvi::LoadPreferences(lookup);
    // What is stored for the values read reads back as the same values, with nothing ignored.
    const auto stored = orvi::StoredTexts(prefs);
    std::vector<orvi::TIgnoredPreference> ignored;
    const orvi::TPreferences again = orvi::LoadPreferences(
        [&](std::string_view Key) -> std::optional<std::string> {
            for (const auto& [k, v] : stored)
                if (k == Key) return v;
            return std::nullopt;
        },
        &ignored);
    Check(ignored.empty(), "a stored value failed its own check");
    Check(again == prefs, "a stored value read back differently");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(Data + 1), Size - 1);
    switch (Data[0] % 4) {
    case 0:
        Touchstone(text);
        break;
    case 1:
        Csv(text);
        break;
    case 2:
        Bands(text);
        break;
    default:
        Settings(text);
        break;
    }
    return 0;
}
