// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the command line's suites share: the program run without a display in a settings folder of its
// own, the simulator's options, files read back, and the loads and calibrations they sweep.
#include "core/calibration.h"
#include "core/calibrationfile.h"
#include "core/conversion.h"
#include "core/dtf.h"
#include "core/reactancesign.h"
#include "core/reference.h"
#include "core/settings.h"
#include "core/sweepexport.h"
#include "sim/bridge.h"
#include "sim/feedline.h"
#include "sim/load.h"
#include "sim/model.h"
#include "sim/request.h"
#include "sim/simulator.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace clirunner {

using orvi::TStandard;
using orvi::sim::TLoadModel;
using orvi::sim::TSimOptions;
using orvi::sim::TSimulator;

struct TRun {
    int ExitCode = -1;
    QString Stderr;
    QString Stdout;
};

constexpr int32_t kClock = 400000000;
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr orvi::TSweepRequest kCalSweep{1000, 30000, 100, kClock};

inline TLoadModel ModelOf(TStandard Standard) {
    switch (Standard) {
    case TStandard::Open:
        return TLoadModel::Open;
    case TStandard::Short:
        return TLoadModel::Short;
    case TStandard::Load:
        break;
    }
    return TLoadModel::Load50;
}

// The text of a calibration of kCalSweep (or of another clock) holding Held, each standard read as an
// ideal bridge reads it.
inline QByteArray CalibrationText(const std::vector<TStandard>& Held, int32_t Clock = kClock,
                                  orvi::TSweepRequest Sweep = kCalSweep) {
    orvi::TSweepRequest sweep = Sweep;
    sweep.ClockHz = Clock;
    orvi::TCalibration cal =
        orvi::TStandardSweeps(sweep).Calibration(TStandard::Open, "0.1.0", "2026-12-17T10:00:00Z");
    for (TStandard s : Held) {
        orvi::TStandardSweeps one(sweep, 1);
        std::vector<uint8_t> reply(size_t(sweep.Steps) * orvi::kBytesPerSample);
        for (int32_t i = 0; i < sweep.Steps; ++i)
            orvi::sim::EncodeSample(
                orvi::sim::ReflectionToWords(orvi::sim::Reflection(ModelOf(s), 1e6 + i * 1e3)),
                reply.data() + size_t(i) * orvi::kBytesPerSample);
        if (!one.Add(sweep, reply.data()).empty() ||
            !orvi::ReplaceStandard(cal, one.Calibration(s, "0.1.0", "2026-12-17T10:00:00Z"), s).empty())
            qFatal("calibration not made");
    }
    return QByteArray::fromStdString(orvi::CalibrationFileText(cal));
}

// A series RLC antenna of 60 ohms resonant at F0 MHz with a Q of 10.
inline std::complex<double> Antenna(double F0, double MHz) {
    const double w0 = 2.0 * std::numbers::pi * F0 * 1e6;
    const double l = 10.0 * 60.0 / w0;
    const double w = 2.0 * std::numbers::pi * MHz * 1e6;
    return {60.0, w * l - w0 * w0 * l / w};
}

// The antenna's sweep as the instrument saves it: the angle without its sign (or, Signed, as a
// full-vector analyser saves it, with its sign), 13.5-14.7 MHz in 300 steps of 4 kHz.
constexpr double kAntennaStart = 13.5;
constexpr double kAntennaStep = 0.004;
inline QByteArray AntennaSweep(double F0, bool Signed = false) {
    QByteArray text = "# MHz S MA R 50\n";
    for (int k = 0; k <= 300; ++k) {
        const double mhz = kAntennaStart + kAntennaStep * k;
        const std::complex<double> z = Antenna(F0, mhz);
        const std::complex<double> g = (z - 50.0) / (z + 50.0);
        text += QByteArray::number(mhz, 'f', 3) + ' ' + QByteArray::number(std::abs(g), 'g', 12) + ' ' +
                QByteArray::number((Signed ? std::arg(g) : std::fabs(std::arg(g))) * 180.0 / std::numbers::pi,
                                   'g', 12) +
                '\n';
    }
    return text;
}

// The impedance through one part of a network as the CSV names it, worked out here.
inline std::complex<double> ThroughPart(std::complex<double> Load, const QString& Kind, double Value,
                                        double Hz) {
    const double w = 2.0 * std::numbers::pi * Hz;
    const std::complex<double> part = Kind.endsWith("_L") ? std::complex<double>(0.0, w * Value)
                                                          : std::complex<double>(0.0, -1.0 / (w * Value));
    return Kind.startsWith("series") ? Load + part : 1.0 / (1.0 / Load + 1.0 / part);
}

// Every field of a point read back against the one the program's own conversion gives: the two
// words and each value, exactly. The caller looks at QTest::currentTestFailed() after it.
inline void CompareReadBack(const TVNAEntry& Got, const TVNAEntry& Want) {
    QCOMPARE(Got.FADCMagnitude, Want.FADCMagnitude);
    QCOMPARE(Got.FADCAngle, Want.FADCAngle);
    for (auto field : {&TVNAEntry::FFrequency, &TVNAEntry::FMagnitude, &TVNAEntry::FAngle, &TVNAEntry::FSWR,
                       &TVNAEntry::FReturnLoss, &TVNAEntry::FZ, &TVNAEntry::FRs, &TVNAEntry::FXs,
                       &TVNAEntry::FL, &TVNAEntry::FC, &TVNAEntry::FQ})
        QCOMPARE(Got.*field, Want.*field);
}

// The frequency of a trace's least reflection, its dip.
inline double DipMHz(const orvi::TReferenceTrace& Trace) {
    return std::min_element(Trace.Points.begin(), Trace.Points.end(),
                            [](const auto& A, const auto& B) { return A.FMagnitude < B.FMagnitude; })
        ->FFrequency;
}

inline QByteArray FileBytes(const QString& Path) {
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class TCliSuite : public QObject {
protected:
    QTemporaryDir config; // the settings folder of every run
    QTemporaryDir out;

    TRun Run(const QStringList& Args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", config.path());
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM"); // no display of any kind
        p.setProcessEnvironment(env);
        p.start(ORVIVNA_BINARY, Args);
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) return {};
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardError()),
                QString::fromUtf8(p.readAllStandardOutput())};
    }

    static TSimOptions Fast(const orvi::sim::TLoad& Load,
                            orvi::sim::TBridge Bridge = orvi::sim::TBridge::Ideal) {
        TSimOptions o;
        o.Load = Load;
        o.Bridge = Bridge;
        o.Pacing.Enabled = false;
        return o;
    }

    static orvi::TReferenceRead ReadBack(const QString& Path) {
        QFile file(Path);
        if (!file.open(QIODevice::ReadOnly)) return {};
        const QByteArray bytes = file.readAll();
        return orvi::ReadReference(std::string_view(bytes.constData(), size_t(bytes.size())),
                                   orvi::ReferenceKindOf(Path.toStdString()));
    }

    // Each test starts with no settings file and an empty output folder.
    void CleanOut() {
        QFile::remove(config.filePath("Orvi/orvivna.conf"));
        for (const QString& name :
             QDir(out.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
            const QFileInfo entry(out.filePath(name));
            if (entry.isDir() && !entry.isSymLink())
                QDir(entry.filePath()).removeRecursively();
            else
                QFile::remove(entry.filePath());
        }
    }
};

} // namespace clirunner
