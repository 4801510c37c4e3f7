// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conversion.h"
#include "core/sweepexport.h"
#include "core/vnalist.h"

#include <QString>
#include <QTest>
#include <chrono>
#include <cstdint>
#include <vector>

// A sweep as the processing pass converts it, from words that visit every corner of the conversion:
// phase word 0 (no reactance, C unbounded), 512 (90 degrees), 1023, and magnitude words over the whole
// range.
inline std::vector<TVNAEntry> MakeSweep(int32_t StartKHz, int32_t EndKHz, int32_t Steps,
                                        double CalRL = -0.7) {
    std::vector<TVNAEntry> points(static_cast<size_t>(Steps));
    for (int32_t i = 0; i < Steps; ++i) {
        const int32_t phase = i == 0 ? 0 : i == 1 ? 512 : i == 2 ? 1023 : (i * 37) % 1024;
        const int32_t magnitude = (i * 53 + 11) % 1024;
        orvi::ConvertPoint(points[static_cast<size_t>(i)], phase, magnitude,
                           orvi::PointFrequencyMHz(StartKHz, EndKHz, Steps, i), CalRL, orvi::kDegPerCount);
    }
    return points;
}

// With this calibration a magnitude word of 340 is exactly 0 dB: |reflection| 1, SWR unbounded.
inline constexpr double kCalZeroDb = 0.078125;

// What the export writes into a file's head, at a fixed time so that the text is the same each run.
inline orvi::TSweepInfo Info(int32_t Start, int32_t End, int32_t Steps, double CalRL = -0.7) {
    using namespace std::chrono;
    orvi::TSweepInfo info;
    info.Version = "0.1.0";
    info.Time = sys_days{year{2026} / 12 / 16} + hours{8} + minutes{42} + seconds{21};
    info.Port = "/dev/ttyUSB0";
    info.StartKHz = Start;
    info.EndKHz = End;
    info.Steps = Steps;
    info.ClockHz = 400000000;
    info.CalRL = CalRL;
    return info;
}

// Two doubles that must be the very same number; Where goes in front of the message.
#define QVERIFY_SAME_BITS_AT(Where, actual, expected)                                                        \
    QVERIFY2((actual) == (expected), qPrintable(QStringLiteral("%1%2 is %3, expected %4")                    \
                                                    .arg(Where)                                              \
                                                    .arg(#actual)                                            \
                                                    .arg(actual, 0, 'g', 17)                                 \
                                                    .arg(expected, 0, 'g', 17)))
#define QVERIFY_SAME_BITS(actual, expected) QVERIFY_SAME_BITS_AT(QString(), actual, expected)
