// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a saved sweep back: this program's export in both formats, and foreign one-port Touchstone.
#include "core/readouts.h"
#include "core/reference.h"
#include "core/sweepexport.h"
#include "sim/model.h"
#include "sweepmaker.h"

#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <complex>
#include <limits>

namespace test_reference {

namespace {

// The files written before the sign columns, which most rows here are, and those of today.
const QString kHeader =
    QString::fromLatin1(orvi::CsvHeaderWithoutSigns().data(), int(orvi::CsvHeaderWithoutSigns().size()));
const QString kSignedHeader = QString::fromLatin1(orvi::CsvHeader().data(), int(orvi::CsvHeader().size()));

// The text goes through a real file, as the window will read it.
orvi::TReferenceRead ReadThroughFile(const std::string& Text, const QString& Name) {
    QTemporaryDir dir;
    const QString path = dir.filePath(Name);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(Text.data(), qint64(Text.size())) != qint64(Text.size()))
        qFatal("can't write %s", qPrintable(path));
    out.close();
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) qFatal("can't read %s", qPrintable(path));
    const QByteArray bytes = in.readAll();
    return orvi::ReadReference(std::string_view(bytes.constData(), size_t(bytes.size())),
                               orvi::ReferenceKindOf(Name.toStdString()));
}

// Impedance at 50 ohms from |reflection| and angle, worked out here with complex numbers rather than
// by the program's formulas.
double ImpedanceMagnitude(double Magnitude, double AngleDeg) {
    const std::complex<double> g = std::polar(Magnitude, AngleDeg * M_PI / 180.0);
    return std::abs(50.0 * (1.0 + g) / (1.0 - g));
}

bool Near(double Actual, double Expected, double Tolerance = 1e-9) {
    return std::fabs(Actual - Expected) <= Tolerance * std::max(1.0, std::fabs(Expected));
}

// A CSV row whose derived columns hold placeholders: the reader derives them again.
QString CsvRow(const QString& Frequency, const QString& RL, const QString& Phase,
               const QString& Words = "600,300") {
    return QStringLiteral("%1,1,%2,%3,1,1,1,1,1,1,%4").arg(Frequency, RL, Phase, Words);
}

// A refused file of a _data row (text, line, needle): no trace, the line named, the reason given.
void CheckRefused(orvi::TReferenceKind Kind) {
    QFETCH(QString, text);
    QFETCH(int, line);
    QFETCH(QString, needle);
    const auto read = orvi::ReadReference(text.toStdString(), Kind);
    QVERIFY(!read.Trace);
    QCOMPARE(read.Line, line);
    const QString message = QString::fromStdString(read.Message);
    QVERIFY2(message.contains(needle), qPrintable(message));
    if (line > 0) QVERIFY2(message.startsWith(QStringLiteral("Line %1: ").arg(line)), qPrintable(message));
}

#define QVERIFY_SAME(actual, expected)                                                                       \
    QVERIFY_SAME_BITS_AT(QStringLiteral("point %1: ").arg(i), actual, expected)

} // namespace

class TestReference : public QObject {
    Q_OBJECT

private slots:
    // What the export wrote comes back as the same values, in ascending frequency. The frequency is
    // written as its exact decimal, a bit off the point's double: it, and L and C worked out from it,
    // agree to the last bits only.
    void readsOwnExport_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("steps");
        QTest::addColumn<double>("calRL");
        for (const char* name : {"sweep.s1p", "sweep.csv"}) {
            QTest::addRow("%s upward", name) << name << 100 << 30000 << 500 << -0.7;
            QTest::addRow("%s downward", name) << name << 30000 << 100 << 500 << -0.7;
            QTest::addRow("%s from 0 MHz", name) << name << 0 << 2000 << 1024 << kCalZeroDb;
            QTest::addRow("%s 4000 steps at the top", name) << name << 180000 << 200000 << 4000 << 3.5;
        }
    }
    void readsOwnExport() {
        QFETCH(QString, name);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, steps);
        QFETCH(double, calRL);
        const auto points = MakeSweep(start, end, steps, calRL);
        const bool csv = name.endsWith(".csv");
        const auto text =
            csv ? orvi::WriteCsv(points) : orvi::WriteTouchstone(Info(start, end, steps, calRL), points);
        QVERIFY(text.Ok());
        const auto read = ReadThroughFile(text.Text, name);
        QVERIFY2(read.Trace, read.Message.c_str());
        QCOMPARE(read.Line, 0);
        QVERIFY(read.Trace->Warning.empty());
        const auto& got = read.Trace->Points;
        QCOMPARE(int(got.size()), steps);
        for (int i = 0; i < steps; ++i) {
            const TVNAEntry& e = points[size_t(start > end ? steps - 1 - i : i)];
            const TVNAEntry& r = got[size_t(i)];
            // Within a microhertz: the point's double carries the rounding of the start frequency.
            QVERIFY2(std::fabs(r.FFrequency - e.FFrequency) < 1e-12, qPrintable(QString::number(i)));
            QVERIFY_SAME(r.FMagnitude, e.FMagnitude);
            QVERIFY_SAME(r.FAngle, e.FAngle);
            QVERIFY_SAME(r.FSWR, e.FSWR);
            QVERIFY_SAME(r.FZ, e.FZ);
            QVERIFY_SAME(r.FRs, e.FRs);
            QVERIFY_SAME(r.FXs, e.FXs);
            for (const auto field : {&TVNAEntry::FL, &TVNAEntry::FC}) {
                if (std::isfinite(e.*field))
                    QVERIFY2(Near(r.*field, e.*field, 1e-13), qPrintable(QString::number(i)));
                else
                    QVERIFY_SAME(r.*field, e.*field);
            }
            QVERIFY_SAME(r.FQ, e.FQ);
            if (csv) {
                QVERIFY_SAME(r.FReturnLoss, e.FReturnLoss);
                QCOMPARE(r.FADCMagnitude, e.FADCMagnitude);
                QCOMPARE(r.FADCAngle, e.FADCAngle);
            } else {
                // Touchstone holds |reflection|, not the return loss: that comes back to rounding.
                QVERIFY2(Near(r.FReturnLoss, e.FReturnLoss, 1e-13), qPrintable(QString::number(i)));
                QCOMPARE(r.FADCMagnitude, 0);
                QCOMPARE(r.FADCAngle, 0);
            }
        }
    }

    // The simulator's loads, converted as the processing pass does and exported as Touchstone.
    void readsSimulatedLoads() {
        const int32_t start = 13000, end = 15400, steps = 240; // 10 kHz a step
        auto sweepOf = [&](orvi::sim::TLoadModel Model) {
            std::vector<TVNAEntry> points(size_t(steps), TVNAEntry{});
            for (int32_t i = 0; i < steps; ++i) {
                const double mhz = orvi::PointFrequencyMHz(start, end, steps, i);
                const auto words = orvi::sim::ReflectionToWords(orvi::sim::Reflection(Model, mhz * 1e6));
                orvi::ConvertPoint(points[size_t(i)], words.Phase, words.Magnitude, mhz, -0.7,
                                   orvi::kDegPerCount);
            }
            const auto text = orvi::WriteTouchstone(Info(start, end, steps, -0.7), points);
            return ReadThroughFile(text.Text, "load.s1p");
        };
        // A matched load reads as the smallest reflection the instrument can report: its return loss
        // ends at the top magnitude word, 39.2 dB.
        const double floor = orvi::MagnitudeFromReturnLoss(1023 * orvi::kDbPerCount - orvi::kDbOffset - 0.7);
        const auto load = sweepOf(orvi::sim::TLoadModel::Load50);
        QVERIFY(load.Trace);
        for (const TVNAEntry& p : load.Trace->Points)
            QVERIFY2(p.FMagnitude <= floor * (1 + 1e-12) && floor < 0.011,
                     qPrintable(QString::number(p.FMagnitude)));
        const auto resonant = sweepOf(orvi::sim::TLoadModel::Resonant);
        QVERIFY(resonant.Trace);
        const auto& pts = resonant.Trace->Points;
        const auto dip = std::min_element(
            pts.begin(), pts.end(), [](const TVNAEntry& a, const TVNAEntry& b) { return a.FSWR < b.FSWR; });
        QVERIFY2(std::fabs(dip->FFrequency - 14.2) <= 0.01,
                 qPrintable(QString::number(dip->FFrequency, 'g', 10)));
    }

    void touchstone_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("points");
        QTest::addColumn<double>("freq"); // MHz, of the point checked
        QTest::addColumn<double>("magnitude");
        QTest::addColumn<double>("angle");
        QTest::addColumn<int>("checked");  // index of the point checked
        QTest::addColumn<int>("warnLine"); // 0: no warning

        QTest::newRow("Hz MA") << "# Hz S MA R 50\n14200000 0.5 45\n14300000 0.25 90\n"
                               << 2 << 14.2 << 0.5 << 45.0 << 0 << 0;
        QTest::newRow("kHz DB") << "# kHz S DB R 50\n14200 -6.0205999132796239 45\n"
                                << 1 << 14.2 << 0.5 << 45.0 << 0 << 0;
        QTest::newRow("MHz RI") << "# MHz S RI R 50\n14.2 0 0.5\n14.3 -0.5 0\n"
                                << 2 << 14.3 << 0.5 << 180.0 << 1 << 0;
        QTest::newRow("GHz and MA by default") << "0.0142 0.5 45\n" << 1 << 14.2 << 0.5 << 45.0 << 0 << 0;
        QTest::newRow("option tokens in any order and case") << "# r 50 ma s mhz\n14.2 0.5 45\n"
                                                             << 1 << 14.2 << 0.5 << 45.0 << 0 << 0;
        QTest::newRow("R 75, matched") << "# MHz S MA R 75\n14.2 0 0\n" << 1 << 14.2 << 0.2 << 0.0 << 0 << 0;
        QTest::newRow("R 75, 112.5 ohms") << "# MHz S RI R 75\n14.2 0.2 0\n"
                                          << 1 << 14.2 << 62.5 / 162.5 << 0.0 << 0 << 0;
        // A signed file's negative angle is its sign of X, kept apart: no warning.
        QTest::newRow("R 75, capacitive")
            << "# MHz S RI R 75\n14.2 0 -1\n"
            << 1 << 14.2 << 1.0 << 2 * std::atan2(50.0, 75.0) * 180 / M_PI << 0 << 0;
        QTest::newRow("Z normalised to R")
            << "# MHz Z RI R 50\n14.2 1 1\n"
            << 1 << 14.2 << 50 / std::sqrt(12500.0) << 90 - std::atan2(50.0, 100.0) * 180 / M_PI << 0 << 0;
        QTest::newRow("Y normalised to R") << "# MHz Y RI R 50\n14.2 0.5 0\n"
                                           << 1 << 14.2 << 1.0 / 3 << 0.0 << 0 << 0;
        QTest::newRow("comments, blank lines, tabs, CRLF, byte order mark")
            << "\xEF\xBB\xBF! made by hand\r\n\r\n  # MHz S MA R 50 ! options\r\n\t14.2\t0.5\t45 ! end of "
               "line\r\n! between\r\n14.3 0.5 45"
            << 2 << 14.3 << 0.5 << 45.0 << 1 << 0;
        QTest::newRow("only the first option line counts")
            << "# MHz S MA R 50\n14.2 0.5 45\n# Hz S DB R 75\n14.3 0.25 30\n"
            << 2 << 14.3 << 0.25 << 30.0 << 1 << 0;
        QTest::newRow("negative angles folded, their sign kept apart")
            << "# MHz S MA R 50\n! c\n14.2 0.5 -45\n14.3 0.5 -30\n14.4 0.5 30\n"
            << 3 << 14.2 << 0.5 << 45.0 << 0 << 0;
        QTest::newRow("angle past 180") << "# MHz S MA R 50\n14.2 0.5 270\n"
                                        << 1 << 14.2 << 0.5 << 90.0 << 0 << 0;
        // This program's unsigned export can't hold a negative angle: one is taken as its magnitude.
        QTest::newRow("negative angle in an unsigned export of this program, said once")
            << "! Orvi VNA 0.1.0\n# MHz S MA R 50\n14.2 0.5 -45\n14.3 0.5 -30\n"
            << 2 << 14.2 << 0.5 << 45.0 << 0 << 3;
        QTest::newRow("Touchstone 2.0")
            << "! c\n[Version] 2.0\n# MHz S MA R 50\n[Number of Ports] 1\n[Number of Frequencies] 2\n"
               "[Network Data]\n14.2 0.5 45\n14.3 0.5 45\n[End]\n"
            << 2 << 14.2 << 0.5 << 45.0 << 0 << 0;
        QTest::newRow("2.0, [Reference] in place of R")
            << "[Version] 2.0\n# MHz S RI R 50\n[Number of Ports] 1\n[Reference] 75\n[Network Data]\n"
               "14.2 0 0\n[End]\n"
            << 1 << 14.2 << 0.2 << 0.0 << 0 << 0;
        QTest::newRow("2.0, [Reference] on the next line, keywords in any case")
            << "[version] 2.0\n# MHz S RI R 50\n[NUMBER OF PORTS] 1\n[Reference]\n75 ! port 1\n"
               "[network data]\n14.2 0 0\n[end]\n"
            << 1 << 14.2 << 0.2 << 0.0 << 0 << 0;
        QTest::newRow("2.0, Z in ohms")
            << "[Version] 2.0\n# MHz Z RI R 75\n[Number of Ports] 1\n[Network Data]\n14.2 50 50\n[End]\n"
            << 1 << 14.2 << 50 / std::sqrt(12500.0) << 90 - std::atan2(50.0, 100.0) * 180 / M_PI << 0 << 0;
        QTest::newRow("2.0, Y in siemens")
            << "[Version] 2.0\n# MHz Y RI\n[Number of Ports] 1\n[Network Data]\n"
               "14.2 0.01 0\n[End]\n"
            << 1 << 14.2 << 1.0 / 3 << 0.0 << 0 << 0;
        QTest::newRow("2.0, information and matrix format skipped, nothing read after [End]")
            << "[Version] 2.0\n# MHz S MA R 50\n[Number of Ports] 1\n[Matrix Format] Full\n"
               "[Begin Information]\n[Manufacturer] x\n1 2 3 4\n[End Information]\n[Network Data]\n"
               "14.2 0.5 45\n[End]\n14.3 0.5 45\n"
            << 1 << 14.2 << 0.5 << 45.0 << 0 << 0;
        QTest::newRow("-180 is 180") << "# MHz S MA R 50\n14.2 0.5 -180\n"
                                     << 1 << 14.2 << 0.5 << 180.0 << 0 << 0;
        QTest::newRow("exponents") << "# Hz S MA R 50\n1.42E7 5e-1 4.5e1\n"
                                   << 1 << 14.2 << 0.5 << 45.0 << 0 << 0;
        QTest::newRow("a point at 0 Hz") << "# Hz S MA R 50\n0 0.5 45\n1000 0.5 45\n"
                                         << 2 << 0.0 << 0.5 << 45.0 << 0 << 0;
    }
    void touchstone() {
        QFETCH(QString, text);
        QFETCH(int, points);
        QFETCH(double, freq);
        QFETCH(double, magnitude);
        QFETCH(double, angle);
        QFETCH(int, checked);
        QFETCH(int, warnLine);
        const auto read = orvi::ReadReference(text.toStdString(), orvi::TReferenceKind::Touchstone);
        QVERIFY2(read.Trace, read.Message.c_str());
        QCOMPARE(int(read.Trace->Points.size()), points);
        const TVNAEntry& p = read.Trace->Points[size_t(checked)];
        QVERIFY2(p.FFrequency == freq, qPrintable(QString::number(p.FFrequency, 'g', 17)));
        QVERIFY2(Near(p.FMagnitude, magnitude), qPrintable(QString::number(p.FMagnitude, 'g', 17)));
        QVERIFY2(Near(p.FAngle, angle), qPrintable(QString::number(p.FAngle, 'g', 17)));
        QVERIFY2(Near(p.FReturnLoss, -20 * std::log10(magnitude)),
                 qPrintable(QString::number(p.FReturnLoss)));
        if (magnitude < 1.0) {
            QVERIFY(Near(p.FSWR, (1 + magnitude) / (1 - magnitude)));
            QVERIFY2(Near(p.FZ, ImpedanceMagnitude(magnitude, angle)),
                     qPrintable(QString::number(p.FZ, 'g', 17)));
        }
        const QString warning = QString::fromStdString(read.Trace->Warning);
        if (warnLine == 0)
            QVERIFY2(warning.isEmpty(), qPrintable(warning));
        else
            QVERIFY2(warning.contains(QStringLiteral("line %1)").arg(warnLine)), qPrintable(warning));
        for (const TVNAEntry& e : read.Trace->Points)
            QVERIFY(e.FAngle >= 0.0 && e.FAngle <= 180.0);
    }

    void touchstoneRefused_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("needle");
        QTest::newRow("empty file") << "" << 0 << "no data";
        QTest::newRow("comments only") << "! a\n\n! b\n" << 0 << "no data";
        QTest::newRow("option line only") << "# MHz S MA R 50\n" << 0 << "no data";
        QTest::newRow("not a number") << "# MHz S MA R 50\n14.2 0.5 45\n14.3 abc 45\n"
                                      << 3 << "\"abc\" is not a number";
        QTest::newRow("decimal comma") << "14,2 0.5 45\n" << 1 << "not a number";
        QTest::newRow("beyond the double range") << "14.2 1e999 0\n" << 1 << "not a number";
        QTest::newRow("truncated line") << "# MHz S MA R 50\n14.2 0.5 45\n14.3 0.5\n"
                                        << 3 << "too few values";
        QTest::newRow("frequency alone") << "# MHz S MA R 50\n14.2\n" << 2 << "too few values";
        QTest::newRow("out-of-order frequency") << "# MHz S MA R 50\n14.3 0.5 45\n! x\n14.2 0.5 45\n"
                                                << 4 << "ascend";
        QTest::newRow("repeated frequency") << "# MHz S MA R 50\n14.2 0.5 45\n14.2 0.5 45\n" << 3 << "ascend";
        QTest::newRow("negative frequency") << "# MHz S MA R 50\n-1 0.5 45\n" << 2 << "negative";
        // Read in GHz it is a double, but in Hz, as it would be written again, none.
        QTest::newRow("frequency beyond Hz") << "14.e304 0 6\n" << 1 << "too large to be written in Hz";
        QTest::newRow("2-port data line") << "# GHz S MA R 50\n1 0.1 10 0.9 -20 0.9 -20 0.1 10\n"
                                          << 2 << "2 or more ports";
        QTest::newRow("one value too many") << "# GHz S MA R 50\n1 0.1 10 0.9\n" << 2 << "2 or more ports";
        QTest::newRow("H parameters") << "# MHz H MA R 50\n" << 1 << "2-port";
        QTest::newRow("unknown unit") << "! c\n# THz S MA R 50\n1 0.5 45\n"
                                      << 2 << "unknown unit or format \"THz\"";
        QTest::newRow("unknown format") << "# MHz S XY R 50\n" << 1 << "\"XY\"";
        QTest::newRow("two units") << "# MHz GHz S MA\n" << 1 << "twice";
        QTest::newRow("R without a value") << "# MHz S MA R\n" << 1 << "reference resistance";
        QTest::newRow("R 0") << "# MHz S MA R 0\n" << 1 << "reference resistance";
        QTest::newRow("option line after the data") << "14.2 0.5 45\n# MHz S MA R 50\n"
                                                    << 2 << "before the data";
        // "[Version] 2.0" alone is now a 2.0 file without data; a keyword in a 1.1 file is refused.
        QTest::newRow("Touchstone 2 keyword") << "# MHz S MA R 50\n[Version] 2.0\n" << 2 << "Touchstone 1.1";
        QTest::newRow("2.0 alone") << "[Version] 2.0\n" << 0 << "no data";
        QTest::newRow("another version") << "[Version] 3.0\n" << 1 << "only versions 1.1 and 2.0";
        QTest::newRow("[Version] twice") << "[Version] 2.0\n[Version] 2.0\n" << 2 << "twice";
        QTest::newRow("2.0 of two ports") << "[Version] 2.0\n# GHz S MA R 50\n[Number of Ports] 2\n"
                                          << 3 << "only one-port";
        QTest::newRow("2.0 two-port data order")
            << "[Version] 2.0\n[Number of Ports] 1\n[Two-Port Data Order] 12_21\n"
            << 3 << "2 or more ports";
        QTest::newRow("2.0 noise data") << "[Version] 2.0\n[Number of Ports] 1\n[Noise Data]\n"
                                        << 3 << "2 or more ports";
        QTest::newRow("2.0 unknown keyword") << "[Version] 2.0\n[Number of Ports] 1\n[Foo] 1\n"
                                             << 3 << "unknown keyword \"[FOO]\"";
        QTest::newRow("2.0 keyword without its bracket") << "[Version] 2.0\n[Number of Ports 1\n"
                                                         << 2 << "must end in";
        QTest::newRow("2.0 ports not a number") << "[Version] 2.0\n[Number of Ports] one\n"
                                                << 2 << "whole number";
        QTest::newRow("2.0 [Reference] of two ports")
            << "[Version] 2.0\n[Number of Ports] 1\n[Reference] 50 75\n"
            << 3 << "one reference resistance";
        QTest::newRow("2.0 [Reference] without its value")
            << "[Version] 2.0\n[Number of Ports] 1\n[Reference]\n[Network Data]\n"
            << 4 << "without its value";
        QTest::newRow("2.0 matrix format") << "[Version] 2.0\n[Matrix Format] Diagonal\n"
                                           << 2 << "Full, Lower or Upper";
        QTest::newRow("2.0 without [Number of Ports]") << "[Version] 2.0\n# MHz S MA R 50\n[Network Data]\n"
                                                       << 3 << "[Number of Ports] must come before";
        QTest::newRow("2.0 data before [Network Data]")
            << "[Version] 2.0\n# MHz S MA R 50\n[Number of Ports] 1\n14.2 0.5 45\n"
            << 4 << "before [Network";
        QTest::newRow("2.0 keyword within the data")
            << "[Version] 2.0\n[Number of Ports] 1\n[Network Data]\n14.2 0.5 45\n[Reference] 50\n"
            << 5 << "within the network data";
        QTest::newRow("2.0 [End] first") << "[Version] 2.0\n[Number of Ports] 1\n[End]\n"
                                         << 3 << "[End] before";
        QTest::newRow("2.0 cut short") << "[Version] 2.0\n[Number of Ports] 1\n[Network Data]\n14.2 0.5 45\n"
                                       << 0 << "without [End]";
        QTest::newRow("2.0 count of frequencies wrong")
            << "[Version] 2.0\n[Number of Ports] 1\n[Number of Frequencies] 2\n[Network Data]\n"
               "14.2 0.5 45\n[End]\n"
            << 0 << "[Number of Frequencies] says 2, but the file holds 1 points";
        QTest::newRow("dB beyond any reflection") << "# MHz S DB R 50\n14.2 1e308 0\n" << 2 << "finite";
    }
    void touchstoneRefused() { CheckRefused(orvi::TReferenceKind::Touchstone); }

    // A file's own sign of X: signed angles, RI, Z or Y data carry it; polar S data whose angles all
    // lie between 0 and 180 degrees, and this program's unsigned export, do not (empty: no signs).
    void touchstoneSigns_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("signs"); // per point: + - or ? (unknown)
        QTest::newRow("MA, a negative angle") << "# MHz S MA R 50\n14 0.2 -30\n14.1 0.2 30\n14.2 0.2 0\n"
                                                 "14.3 0.2 180\n14.4 0.2 -190\n"
                                              << "-+??+";
        QTest::newRow("DB, a negative angle") << "# MHz S DB R 50\n14 -14 -30\n14.1 -14 30\n"
                                              << "-+";
        QTest::newRow("RI, all above the axis") << "# MHz S RI R 50\n14 0.1 0.1\n14.1 -0.1 0.2\n"
                                                << "++";
        QTest::newRow("RI, renormalised from 75 ohms") << "# MHz S RI R 75\n14 0.2 -0.1\n14.1 0 0.2\n"
                                                       << "-+";
        QTest::newRow("Z") << "# MHz Z RI R 50\n14 1 -1\n14.1 1 1\n"
                           << "-+";
        QTest::newRow("Y, capacitive") << "# MHz Y RI R 50\n14 1 0.5\n"
                                       << "-";
        QTest::newRow("MA, all between 0 and 180") << "# MHz S MA R 50\n14 0.2 30\n14.1 0.2 150\n"
                                                   << "";
        QTest::newRow("2.0, a negative angle")
            << "[Version] 2.0\n# MHz S MA R 50\n[Number of Ports] 1\n[Network Data]\n14 0.2 -30\n[End]\n"
            << "-";
        QTest::newRow("this program's unsigned export")
            << "! Orvi VNA 0.1.0\n! The instrument measures only the magnitude of the phase: angles lie "
               "between 0 and 180 degrees.\n# Hz S MA R 50\n14000000 0.2 30\n"
            << "";
        // A positive angle is told only where its line says so; a file written before the marks has
        // none, and its positive angles stay unknown.
        QTest::newRow("this program's told-sign export")
            << "! Orvi VNA 0.1.0\n! Sign of the angle: told from the sweep's turning (sure points only; "
               "the others unsigned, between 0 and 180 degrees)\n# Hz S MA R 50\n"
               "14000000 0.2 -30 ! sign told\n14100000 0.2 30 ! sign told\n14200000 0.2 30\n"
            << "-+?";
        QTest::newRow("this program's told-sign export before the marks")
            << "! Orvi VNA 0.1.0\n! Sign of the angle: told from the sweep's turning (sure points only; "
               "the others unsigned, between 0 and 180 degrees)\n# Hz S MA R 50\n"
               "14000000 0.2 -30\n14100000 0.2 30\n"
            << "-?";
    }
    void touchstoneSigns() {
        QFETCH(QString, text);
        QFETCH(QString, signs);
        const auto read = orvi::ReadReference(text.toStdString(), orvi::TReferenceKind::Touchstone);
        QVERIFY2(read.Trace, read.Message.c_str());
        const auto& told = read.Trace->Signs;
        QString got;
        for (const orvi::TToldSign& t : told) {
            QVERIFY(t.Grade == orvi::TSignGrade::FromFile || t.Grade == orvi::TSignGrade::Unknown);
            QCOMPARE(t.Sign == orvi::TSign::None, t.Grade == orvi::TSignGrade::Unknown);
            got += t.Sign == orvi::TSign::Positive ? '+' : t.Sign == orvi::TSign::Negative ? '-' : '?';
        }
        QCOMPARE(got, signs);
        QVERIFY2(read.Trace->Warning.empty(), read.Trace->Warning.c_str());
        const QString note = QString::fromStdString(read.Trace->Note);
        if (signs.isEmpty())
            QVERIFY2(note.isEmpty(), qPrintable(note));
        else
            QVERIFY2(note.contains(QStringLiteral("at %1 of %2 points")
                                       .arg(signs.size() - signs.count('?'))
                                       .arg(signs.size())),
                     qPrintable(note));
        for (const TVNAEntry& e : read.Trace->Points)
            QVERIFY(e.FAngle >= 0.0 && e.FAngle <= 180.0);
    }

    // The told-sign export reads back with the signs it claims, and none it does not.
    void ownToldSignsReadBack_data() {
        QTest::addColumn<bool>("signedAngles");
        QTest::newRow("told-sign export") << true;
        QTest::newRow("unsigned export") << false;
    }
    void ownToldSignsReadBack() {
        QFETCH(bool, signedAngles);
        // Its first point lies on the real axis (0 degrees), where X has no sign.
        const auto points = MakeSweep(1800, 30000, 9);
        using orvi::TSign;
        using orvi::TSignGrade;
        const std::vector<orvi::TToldSign> signs{{TSign::Negative, TSignGrade::Sure, 1.0},
                                                 {TSign::Positive, TSignGrade::Sure, 1.0},
                                                 {TSign::Positive, TSignGrade::Sure, 1.0},
                                                 {TSign::Negative, TSignGrade::Sure, 1.0},
                                                 {TSign::Positive, TSignGrade::Sure, 1.0},
                                                 {TSign::Positive, TSignGrade::Probable, 0.7},
                                                 {TSign::Negative, TSignGrade::Probable, 0.7},
                                                 {TSign::Negative, TSignGrade::FromFile, 1.0},
                                                 {}};
        const std::vector<orvi::TToldSign> expected{{}, signs[1], signs[2], signs[3], signs[4],
                                                    {}, {},       signs[7], {}};
        orvi::TSweepInfo info;
        info.Version = "0.1.0";
        info.StartKHz = 1800;
        info.EndKHz = 30000;
        info.Steps = 9;
        if (signedAngles) info.SignedAngles = orvi::TSignOrigin::Sweep;
        const auto read = ReadThroughFile(orvi::WriteTouchstone(info, points, signs).Text, "told.s1p");
        QVERIFY2(read.Trace, read.Message.c_str());
        QCOMPARE(read.Trace->Signs.size(), signedAngles ? points.size() : size_t(0));
        for (size_t i = 0; i < read.Trace->Signs.size(); ++i) {
            const orvi::TToldSign& got = read.Trace->Signs[i];
            QCOMPARE(got.Sign, expected[i].Sign);
            QCOMPARE(got.Grade, expected[i].Sign == TSign::None ? TSignGrade::Unknown : TSignGrade::FromFile);
        }
    }

    // Comments that give a port impedance the reference is not: read at the reference, as the standard
    // has it, and said.
    void portImpedanceInComments_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("needle"); // of the warning; empty: none
        QTest::newRow("75 ohms in the comments, R 50")
            << "! Port impedance: 75 ohm\n# MHz S MA R 50\n14.2 0.5 45\n"
            << "port impedance of 75 ohms";
        QTest::newRow("not renormalized") << "! Data is not renormalized\n# GHZ S MA R 50\n0.0142 0.5 45\n"
                                          << "not renormalized, but its reference is 50 ohms";
        QTest::newRow("the same as R") << "! Port impedance 50\n# MHz S MA R 50\n14.2 0.5 45\n"
                                       << "";
        QTest::newRow("the same as [Reference]")
            << "! port impedance = 75\n[Version] 2.0\n# MHz S RI R 50\n[Number of Ports] 1\n[Reference] 75\n"
               "[Network Data]\n14.2 0.5 0.5\n[End]\n"
            << "";
        QTest::newRow("no number") << "! Gamma ! Port Impedance\n# MHz S MA R 50\n14.2 0.5 45\n"
                                   << "";
    }
    void portImpedanceInComments() {
        QFETCH(QString, text);
        QFETCH(QString, needle);
        const auto read = orvi::ReadReference(text.toStdString(), orvi::TReferenceKind::Touchstone);
        QVERIFY2(read.Trace, read.Message.c_str());
        const QString warning = QString::fromStdString(read.Trace->Warning);
        if (needle.isEmpty()) {
            QVERIFY2(warning.isEmpty(), qPrintable(warning));
            return;
        }
        QVERIFY2(warning.contains(needle), qPrintable(warning));
        QVERIFY2(warning.contains("as the standard has it"), qPrintable(warning));
        // Read at the option line's reference: the value as written.
        QVERIFY(Near(read.Trace->Points[0].FMagnitude, 0.5));
    }

    void csv_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("points");
        QTest::addColumn<double>("lowest"); // MHz of the first point read
        QTest::addColumn<int>("warnLine");
        QTest::newRow("rising") << kHeader + "\n" + CsvRow("1.5", "14.45625", "52.734375") + "\n" +
                                       CsvRow("2", "10", "0") + "\n"
                                << 2 << 1.5 << 0;
        QTest::newRow("falling read ascending")
            << kHeader + "\n" + CsvRow("2", "10", "0") + "\n" + CsvRow("1.5", "10", "0") + "\n" +
                   CsvRow("1", "10", "0")
            << 3 << 1.0 << 0;
        QTest::newRow("quoted by a spreadsheet, CRLF, blank lines")
            << "\"" + QString(kHeader).replace(",", "\",\"") +
                   "\"\r\n\r\n\"1.5\",\"1\",\"10\",\"0\",\"1\",\"1\",\"1\",\"1\",\"1\",\"1\",\"600\","
                   "\"300\"\r\n"
            << 1 << 1.5 << 0;
        QTest::newRow("inf in a derived column") << kHeader + "\n1.5,inf,10,0,1,1,1,1,inf,1,600,300\n"
                                                 << 1 << 1.5 << 0;
        QTest::newRow("negative phase")
            << kHeader + "\n" + CsvRow("1.5", "10", "0") + "\n" + CsvRow("2", "10", "-30") + "\n"
            << 2 << 1.5 << 3;
        QTest::newRow("with the told sign")
            << kSignedHeader + "\n" + CsvRow("1.5", "10", "30") + ",-12.5,-\n" + CsvRow("2", "10", "40") +
                   ",12.5,+\n" + CsvRow("2.5", "10", "0") + ",0,?\n" + CsvRow("3", "10", "0") + ",inf,?\n"
            << 4 << 1.5 << 0;
    }
    void csv() {
        QFETCH(QString, text);
        QFETCH(int, points);
        QFETCH(double, lowest);
        QFETCH(int, warnLine);
        const auto read = orvi::ReadReference(text.toStdString(), orvi::TReferenceKind::Csv);
        QVERIFY2(read.Trace, read.Message.c_str());
        const auto& pts = read.Trace->Points;
        QCOMPARE(int(pts.size()), points);
        QCOMPARE(pts.front().FFrequency, lowest);
        for (size_t i = 1; i < pts.size(); ++i)
            QVERIFY(pts[i].FFrequency > pts[i - 1].FFrequency);
        for (const TVNAEntry& p : pts) {
            // Derived again from R.L. and phase, not taken from the placeholders.
            QVERIFY(p.FAngle >= 0.0);
            QCOMPARE(p.FMagnitude, std::pow(10.0, -p.FReturnLoss / 20.0));
            QVERIFY(Near(p.FSWR, (1 + p.FMagnitude) / (1 - p.FMagnitude)));
            QVERIFY(Near(p.FZ, ImpedanceMagnitude(p.FMagnitude, p.FAngle)));
        }
        const QString warning = QString::fromStdString(read.Trace->Warning);
        QCOMPARE(warning.isEmpty(), warnLine == 0);
        if (warnLine)
            QVERIFY2(warning.contains(QStringLiteral("line %1)").arg(warnLine)), qPrintable(warning));
    }

    // Absurd values a file may hold are read, and every read-out of them fits its cell.
    void absurdValuesFitTheirCells_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("shown");
        QTest::newRow("R.L. of 1e308") << kHeader + "\n" + CsvRow("1", "1e308", "0") + "\n"
                                       << int(orvi::vcRL) << "1e+308";
        QTest::newRow("frequency of 1e302 MHz") << kHeader + "\n" + CsvRow("1e302", "10", "0") + "\n"
                                                << int(orvi::vcF) << "1e+302";
    }
    void absurdValuesFitTheirCells() {
        QFETCH(QString, text);
        QFETCH(int, column);
        QFETCH(QString, shown);
        const auto read = orvi::ReadReference(text.toStdString(), orvi::TReferenceKind::Csv);
        QVERIFY2(read.Trace, read.Message.c_str());
        const orvi::TRowTexts texts = orvi::FormatValueRow(read.Trace->Points.front());
        QCOMPARE(QString::fromStdString(texts[size_t(column)]), shown);
        for (const std::string& t : texts)
            QVERIFY2(QString::fromStdString(t).size() <= int(orvi::kReadoutMaxChars), t.c_str());
    }

    void csvRefused_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("needle");
        QTest::newRow("empty file") << "" << 0 << "empty";
        QTest::newRow("blank lines only") << "\n \n" << 0 << "empty";
        QTest::newRow("another program's CSV") << "f,swr\n1,2\n" << 1 << "first row";
        QTest::newRow("header only") << kHeader + "\n" << 0 << "no data";
        QTest::newRow("too few values") << kHeader + "\n" + CsvRow("1", "10", "0") + "\n1.5,1,10,0\n"
                                        << 3 << "too few values";
        QTest::newRow("too many values") << kHeader + "\n" + CsvRow("1", "10", "0") + ",7\n"
                                         << 2 << "too many values";
        QTest::newRow("frequency not a number")
            << kHeader + "\n" + CsvRow("abc", "10", "0") << 2 << "\"abc\" in the column \"Frequency (MHz)\"";
        QTest::newRow("unbounded frequency")
            << kHeader + "\n" + CsvRow("inf", "10", "0") << 2 << "not a number";
        QTest::newRow("frequency beyond Hz") << kHeader + "\n" + CsvRow("1e303", "10", "0") + "\n"
                                             << 2 << "too large to be written in Hz";
        QTest::newRow("unbounded return loss")
            << kHeader + "\n" + CsvRow("1", "inf", "0") << 2 << "R.L. (dB)";
        QTest::newRow("return loss without a reflection")
            << kHeader + "\n" + CsvRow("1", "-1e308", "0") << 2 << "finite";
        QTest::newRow("decimal comma") << kHeader + "\n1,5,1,10,0,1,1,1,1,1,1,600,300\n"
                                       << 2 << "too many values";
        QTest::newRow("word past 10 bits")
            << kHeader + "\n" + CsvRow("1", "10", "0", "1024,0") << 2 << "0 to 1023";
        QTest::newRow("word not whole")
            << kHeader + "\n" + CsvRow("1", "10", "0", "600,1.5") << 2 << "\"Phase word\"";
        QTest::newRow("frequency turning back")
            << kHeader + "\n" + CsvRow("1", "10", "0") + "\n" + CsvRow("2", "10", "0") + "\n" +
                   CsvRow("1.5", "10", "0")
            << 4 << "rise or all fall";
        QTest::newRow("repeated frequency")
            << kHeader + "\n" + CsvRow("1", "10", "0") + "\n" + CsvRow("1", "10", "0") << 3
            << "rise or all fall";
        QTest::newRow("sign columns missing")
            << kSignedHeader + "\n" + CsvRow("1", "10", "0") + ",5,+\n" + CsvRow("2", "10", "0") << 3
            << "too few values: 12 instead of 14";
        QTest::newRow("sign columns under the old header")
            << kHeader + "\n" + CsvRow("1", "10", "0") + ",5,+\n"
            << 2 << "too many values: 14 instead of 12";
        QTest::newRow("signed X not a number") << kSignedHeader + "\n" + CsvRow("1", "10", "0") + ",five,+\n"
                                               << 2 << "\"five\" in the column \"Xs_signed_ohm\"";
        QTest::newRow("sign not + - ?") << kSignedHeader + "\n" + CsvRow("1", "10", "0") + ",5,++\n"
                                        << 2 << "\"++\" in the column \"sign\"";
        QTest::newRow("sign empty") << kSignedHeader + "\n" + CsvRow("1", "10", "0") + ",5,\n"
                                    << 2 << "in the column \"sign\"";
        const QString uncertainHeader = kSignedHeader + ",RL_uncertainty_dB";
        QTest::newRow("stated uncertainty not a number")
            << uncertainHeader + "\n" + CsvRow("1", "10", "0") + ",5,+,0.7\n" + CsvRow("2", "10", "0") +
                   ",5,+,wide\n"
            << 3 << "\"wide\" in the column \"RL_uncertainty_dB\" is not a number";
        QTest::newRow("stated uncertainty missing")
            << uncertainHeader + "\n" + CsvRow("1", "10", "0") + ",5,+\n"
            << 2 << "too few values: 14 instead of 15";
    }
    void csvRefused() { CheckRefused(orvi::TReferenceKind::Csv); }

    // A token of any length is quoted as a short excerpt: the message stays a line, whatever the file.
    void longTokenQuotedShort_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        const std::string huge(1 << 20, '7');
        const QString x = QString::fromStdString(huge + "x");
        const int ts = int(orvi::TReferenceKind::Touchstone);
        QTest::newRow("a number that is none") << x << ts;
        QTest::newRow("an unknown option") << "# " + x << ts;
        QTest::newRow("a keyword") << "[" + x << ts;
        QTest::newRow("a CSV field") << kHeader + "\n" + x + ",1,10,0,1,1,1,1,1,1,600,300\n"
                                     << int(orvi::TReferenceKind::Csv);
        QTest::newRow("a CSV word") << kHeader + "\n1.5,1,10,0,1,1,1,1,1,1," + x + ",300\n"
                                    << int(orvi::TReferenceKind::Csv);
        // Cut before the character that would be split: "ä" is two bytes, the 40th and 41st.
        QTest::newRow("a character at the cut")
            << QString(39, 'a') + QString::fromUtf8("\xc3\xa4") + "b" << ts;
    }
    void longTokenQuotedShort() {
        QFETCH(QString, text);
        QFETCH(int, kind);
        const std::string bytes = text.toStdString();
        const orvi::TReferenceRead read = orvi::ReadReference(bytes, orvi::TReferenceKind(kind));
        QVERIFY(!read.Trace);
        const QString message = QString::fromStdString(read.Message);
        QVERIFY2(message.size() < 300, qPrintable(message.left(300)));
        QVERIFY2(message.contains(QString::fromUtf8("\u2026\"")), qPrintable(message));
        // The excerpt is the token's start, valid UTF-8 as a whole.
        QVERIFY(QString::fromUtf8(read.Message.c_str()).toStdString() == read.Message);
        if (text.startsWith('a'))
            QVERIFY2(message.contains('"' + QString(39, 'a') + QString::fromUtf8("\u2026\"")),
                     qPrintable(message));
        else
            QVERIFY2(message.contains(QString(20, '7')), qPrintable(message));
    }

    // A file saved as UTF-16 is refused with a message that holds no NUL, which would end it where it is
    // printed: its NULs are shown.
    void utf16FileSaidWhole_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::newRow("Touchstone") << "# MHz S MA R 50\n14 0.5 30\n"
                                    << int(orvi::TReferenceKind::Touchstone);
        QTest::newRow("CSV") << kHeader + "\n" + CsvRow("1", "10", "0") + "\n"
                             << int(orvi::TReferenceKind::Csv);
    }
    void utf16FileSaidWhole() {
        QFETCH(QString, text);
        QFETCH(int, kind);
        const QByteArray utf16 =
            QByteArray("\xff\xfe") + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        const orvi::TReferenceRead read = orvi::ReadReference(
            std::string(utf16.constData(), size_t(utf16.size())), orvi::TReferenceKind(kind));
        QVERIFY(!read.Trace);
        QVERIFY(!read.Message.empty());
        QCOMPARE(read.Message.find('\0'), std::string::npos);
        QCOMPARE(QString::fromStdString(read.Message).indexOf(QChar(0)), -1);
    }

    // More points than a sweep can have are thinned evenly on reading, keeping the first and the last,
    // and the warning says so; as many as a sweep can have are kept all.
    void thinnedToTheLargestSweep_data() {
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("kind");
        for (const int kind : {int(orvi::TReferenceKind::Touchstone), int(orvi::TReferenceKind::Csv)}) {
            const char* name = kind == int(orvi::TReferenceKind::Csv) ? "CSV" : "Touchstone";
            QTest::addRow("%s, as many as a sweep", name) << int(orvi::kMaxReferencePoints) << kind;
            QTest::addRow("%s, one more", name) << int(orvi::kMaxReferencePoints) + 1 << kind;
            QTest::addRow("%s, a hundred thousand", name) << 100000 << kind;
        }
    }
    void thinnedToTheLargestSweep() {
        QFETCH(int, points);
        QFETCH(int, kind);
        // Point i at i kHz with a phase of i mod 180, so that each kept point tells where it came from.
        std::string text =
            kind == int(orvi::TReferenceKind::Csv) ? kHeader.toStdString() + "\n" : "# kHz S MA R 50\n";
        for (int i = 0; i < points; ++i) {
            const std::string f = std::to_string(i), a = std::to_string(i % 180);
            text += kind == int(orvi::TReferenceKind::Csv)
                        ? std::to_string(i / 1000.0) + ",1,10," + a + ",1,1,1,1,1,1,600,300\n"
                        : f + " 0.5 " + a + "\n";
        }
        const orvi::TReferenceRead read = orvi::ReadReference(text, orvi::TReferenceKind(kind));
        QVERIFY2(read.Trace, read.Message.c_str());
        const std::vector<TVNAEntry>& got = read.Trace->Points;
        const int kept = std::min(points, int(orvi::kMaxReferencePoints));
        QCOMPARE(int(got.size()), kept);
        QCOMPARE(got.front().FFrequency, 0.0);
        QVERIFY(Near(got.back().FFrequency, (points - 1) / 1000.0));
        for (int k = 1; k < kept; ++k) {
            // Each kept point is the file's point nearest to an even spread, whole and unchanged.
            const double spread = double(k) * (points - 1) / (kept - 1);
            const long i = std::lround(got[size_t(k)].FFrequency * 1000.0);
            QVERIFY2(std::fabs(double(i) - spread) <= 0.5, qPrintable(QString::number(k)));
            QVERIFY(Near(got[size_t(k)].FAngle, double(i % 180)));
        }
        if (points > kept)
            QCOMPARE(QString::fromStdString(read.Trace->Warning),
                     QString("The file's %1 points were thinned evenly to 4000, as many as a sweep can have.")
                         .arg(points));
        else
            QCOMPARE(QString::fromStdString(read.Trace->Warning), QString());
    }

    void kindOfName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("csv");
        QTest::newRow("csv") << "a.CSV" << true;
        QTest::newRow("s1p") << "a.s1p" << false;
        QTest::newRow("other Touchstone name") << "a.ts" << false;
    }
    void kindOfName() {
        QFETCH(QString, name);
        QFETCH(bool, csv);
        QCOMPARE(orvi::ReferenceKindOf(name.toStdString()) == orvi::TReferenceKind::Csv, csv);
    }
};

QTEST_GUILESS_MAIN(TestReference)
} // namespace test_reference
#include "test_reference.moc"
