// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary text through the calibration file's reader. A refusal carries a message and no calibration;
// a calibration read holds what its header announces, one row of readings per step at the step's own
// frequency, every reading a word from 0 to 1023; written and read again it is the same, bit for bit,
// and written once more the same text. A complete one corrects a sweep of its own settings, the reply
// made of the input's bytes, without NaN or -infinity anywhere and within the bounds every reading of
// a reflection has.
//
// Input: the file's text.
#include "core/calibration.h"
#include "core/calibrationfile.h"
#include "core/conversion.h"
#include "core/settings.h"
#include "core/sweepexport.h"
#include "core/vnalist.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Check(bool Ok, const char* What) {
    if (!Ok) {
        std::fprintf(stderr, "fuzz_calibrationfile: %s\n", What);
        std::abort();
    }
}

bool NoNaN(const TVNAEntry& E) {
    for (double v : {E.FMagnitude, E.FAngle, E.FSWR, E.FReturnLoss, E.FZ, E.FRs, E.FXs, E.FL, E.FC, E.FQ})
        if (std::isnan(v) || v == -INFINITY) return false;
    return true;
}

void CheckShape(const orvi::TCalibration& Cal) {
    const orvi::TSweepRequest& s = Cal.Sweep;
    Check(s.StartKHz >= orvi::kStartMinKHz && s.StartKHz <= orvi::kStartMaxKHz, "a start the edit refuses");
    Check(s.EndKHz >= orvi::kEndMinKHz && s.EndKHz <= orvi::kEndMaxKHz, "an end the edit refuses");
    Check(s.Steps >= orvi::kStepsMin && s.Steps <= orvi::kStepsMax, "steps the edit refuses");
    Check(s.ClockHz >= orvi::kClockMinHz && s.ClockHz <= orvi::kClockMaxHz, "a clock the edit refuses");
    Check(orvi::IsIsoDateTimeUtc(Cal.Date), "a date of another form");
    const auto n = static_cast<size_t>(s.Steps);
    Check(Cal.FrequencyMHz.size() == n, "not one row per step");
    for (size_t i = 0; i < n; ++i)
        Check(Cal.FrequencyMHz[i] ==
                  orvi::PointFrequencyMHz(s.StartKHz, s.EndKHz, s.Steps, static_cast<int32_t>(i)),
              "a row at another frequency than its step's");
    for (const orvi::TStandardReadings& r : Cal.Standards) {
        if (!r.Present()) {
            Check(r.Phase.empty(), "a phase without a magnitude");
            continue;
        }
        Check(r.Magnitude.size() == n && r.Phase.size() == n, "a standard without a reading per step");
        for (const std::vector<double>* v : {&r.Magnitude, &r.Phase})
            for (double w : *v)
                Check(w >= 0.0 && w <= 1023.0, "a reading outside the words");
    }
}

// A sweep of the calibration's own settings, its reply the input's bytes over and over.
void CheckCorrection(const orvi::TCalibration& Cal, std::string_view Text) {
    orvi::TSweepCorrection correction;
    Check(correction.Prepare(Cal, Cal.Sweep).empty(), "a complete calibration refuses its own sweep");
    std::vector<uint8_t> reply(static_cast<size_t>(Cal.Sweep.Steps) * orvi::kBytesPerSample);
    for (size_t i = 0; i < reply.size(); ++i)
        reply[i] = static_cast<uint8_t>(Text[i % Text.size()]);
    TVNAList points;
    correction.Correct(reply.data(), points);
    Check(points.Count() == Cal.Sweep.Steps, "a corrected sweep of other steps");
    for (int32_t i = 0; i < points.Count(); ++i) {
        const TVNAEntry& e = *points.Get(i);
        Check(NoNaN(e), "NaN or -infinity corrected");
        Check(e.FMagnitude >= 0.0 && e.FMagnitude <= 1.0, "a corrected reflection beyond 0 .. 1");
        Check(e.FAngle >= 0.0 && e.FAngle <= 180.0, "a corrected angle beyond 0 .. 180");
        Check(e.FReturnLoss >= 0.0, "a negative corrected return loss");
        const orvi::TPointTerms& t = correction.Terms(i);
        Check(!std::isnan(orvi::ReturnLossUncertainty(t, e.FMagnitude)), "a NaN uncertainty");
        Check(orvi::BestSWR(t) >= 1.0, "a best SWR below 1");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string_view text(reinterpret_cast<const char*>(Data), Size);
    const orvi::TCalibrationRead read = orvi::ReadCalibrationText(text);
    if (!read.Calibration) {
        Check(!read.Message.empty(), "a refusal without a message");
        Check(read.Line >= 0, "a refusal at a negative line");
        return 0;
    }
    Check(read.Message.empty() && read.Line == 0, "a calibration with a refusal");
    const orvi::TCalibration& cal = *read.Calibration;
    CheckShape(cal);
    const std::string written = orvi::CalibrationFileText(cal);
    const orvi::TCalibrationRead again = orvi::ReadCalibrationText(written);
    Check(again.Calibration && *again.Calibration == cal, "written and read again, another calibration");
    Check(orvi::CalibrationFileText(*again.Calibration) == written, "written twice, another text");
    if (cal.Complete()) CheckCorrection(cal, text);
    return 0;
}
