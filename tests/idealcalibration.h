// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A calibration file for tests: the three standards as an ideal bridge reads the simulator's open,
// short and 50-ohm load over a sweep.

#include "core/calibration.h"
#include "core/calibrationfile.h"
#include "core/conversion.h"
#include "core/request.h"
#include "sim/bridge.h"
#include "sim/model.h"

#include <QByteArray>
#include <QtGlobal>
#include <utility>
#include <vector>

inline QByteArray IdealCalibrationText(const orvi::TSweepRequest& Sweep) {
    orvi::TCalibration cal =
        orvi::TStandardSweeps(Sweep).Calibration(orvi::TStandard::Open, "0.1.0", "2026-12-17T10:00:00Z");
    for (const auto& [standard, model] : {std::pair{orvi::TStandard::Open, orvi::sim::TLoadModel::Open},
                                          std::pair{orvi::TStandard::Short, orvi::sim::TLoadModel::Short},
                                          std::pair{orvi::TStandard::Load, orvi::sim::TLoadModel::Load50}}) {
        orvi::TStandardSweeps one(Sweep, 1);
        std::vector<uint8_t> reply(size_t(Sweep.Steps) * orvi::kBytesPerSample);
        for (int32_t i = 0; i < Sweep.Steps; ++i)
            orvi::sim::EncodeSample(
                orvi::sim::ReflectionToWords(orvi::sim::Reflection(
                    model, 1e6 * orvi::PointFrequencyMHz(Sweep.StartKHz, Sweep.EndKHz, Sweep.Steps, i))),
                reply.data() + size_t(i) * orvi::kBytesPerSample);
        if (!one.Add(Sweep, reply.data()).empty() ||
            !orvi::ReplaceStandard(cal, one.Calibration(standard, "0.1.0", "2026-12-17T10:00:00Z"), standard)
                 .empty())
            qFatal("calibration not made");
    }
    return QByteArray::fromStdString(orvi::CalibrationFileText(cal));
}
