// SPDX-License-Identifier: GPL-3.0-or-later
// The text of an exported sweep: Touchstone one-port and CSV.
#include "core/conversion.h"
#include "core/numtext.h"
#include "core/reference.h"
#include "core/sweepexport.h"
#include "sweepmaker.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <limits>

using namespace std::chrono;

namespace test_export {

namespace {

const char* const kHeader = "Frequency (MHz),SWR,R.L. (dB),Phase (deg),|Z| (Ohm),Rs (Ohm),|Xs| (Ohm),L (uH),"
                            "C (pF),Q,Magnitude word,Phase word,Xs_signed_ohm,sign";
// The header of the files written before the sign columns.
const char* const kOldHeader = "Frequency (MHz),SWR,R.L. (dB),Phase (deg),|Z| (Ohm),Rs (Ohm),|Xs| (Ohm),"
                               "L (uH),C (pF),Q,Magnitude word,Phase word";

QStringList Lines(const std::string& Text) {
    QStringList lines = QString::fromStdString(Text).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// The value of a number text, read by Qt's own parser, not by the program's.
double Number(const QString& Text) {
    bool ok = false;
    const double v = Text.toDouble(&ok);
    if (!ok) qFatal("not a number: %s", qPrintable(Text));
    return v;
}

// Point I's frequency as its decimal text, worked out on integers rather than from the point's double:
// in Hz (Pow10 0) or MHz (Pow10 6), to the millihertz, halves away from zero (no sweep has any).
QString ExactFrequency(int Start, int End, int Steps, int I, int Pow10) {
    const qint64 hzTimesSteps = (qint64(Start) * Steps + qint64(I) * (End - Start)) * 1000;
    const qint64 mHz = (hzTimesSteps * 1000 * 2 + Steps) / (2 * qint64(Steps));
    const int places = 3 + Pow10;
    QString digits = QString::number(mHz).rightJustified(places + 1, '0');
    digits.insert(digits.size() - places, '.');
    while (digits.endsWith('0'))
        digits.chop(1);
    if (digits.endsWith('.')) digits.chop(1);
    return digits;
}

} // namespace

class TestExport : public QObject {
    Q_OBJECT

private slots:
    // SOURCE_DATE_EPOCH, when it is a whole number of seconds, is the stamp; otherwise the time now.
    void stampTime_data() {
        QTest::addColumn<QByteArray>("epoch");
        QTest::addColumn<QString>("stamp");
        const QString now = QStringLiteral("2026-12-16T08:42:21Z");
        QTest::newRow("unset") << QByteArray() << now;
        QTest::newRow("seconds") << QByteArray("1766000000") << QStringLiteral("2025-12-17T19:33:20Z");
        QTest::newRow("the epoch") << QByteArray("0") << QStringLiteral("1970-01-01T00:00:00Z");
        QTest::newRow("empty") << QByteArray("") << now;
        QTest::newRow("negative") << QByteArray("-1") << now;
        QTest::newRow("a sign") << QByteArray("+1") << now;
        QTest::newRow("trailing text") << QByteArray("1766000000s") << now;
        QTest::newRow("a fraction") << QByteArray("1766000000.5") << now;
        QTest::newRow("beyond the clock") << QByteArray("99999999999999999") << now;
        QTest::newRow("beyond 64 bits") << QByteArray("99999999999999999999") << now;
    }
    void stampTime() {
        QFETCH(QByteArray, epoch);
        QFETCH(QString, stamp);
        using namespace std::chrono;
        const system_clock::time_point now = sys_days{2026y / 12 / 16} + 8h + 42min + 21s;
        const system_clock::time_point t = orvi::StampTime(epoch.isNull() ? nullptr : epoch.constData(), now);
        QCOMPARE(QString::fromStdString(orvi::IsoDateTimeUtc(t)), stamp);
    }
    void touchstoneHead() {
        const auto points = MakeSweep(1800, 30000, 500);
        const auto out = orvi::WriteTouchstone(Info(1800, 30000, 500), points);
        QVERIFY(out.Ok());
        const QStringList lines = Lines(out.Text);
        const QStringList head{
            "! Orvi VNA 0.1.0",
            "! Date: 2026-12-16T08:42:21Z",
            "! Port: /dev/ttyUSB0",
            "! Start: 1.8 MHz",
            "! End: 30 MHz",
            "! Steps: 500",
            "! DDS clock: 400000000 Hz",
            "! R.L. calibration: -0.7 dB",
            "! The instrument measures only the magnitude of the phase: angles lie between 0 and 180 "
            "degrees.",
            "# Hz S MA R 50",
        };
        QCOMPARE(lines.mid(0, head.size()), head);
        QCOMPARE(lines.size(), head.size() + 500);
    }

    // The calibration's line stands after the settings and before a warning; a text of several lines
    // stays one. Without it the head is the same as ever (touchstoneHead).
    void touchstoneHeadSaysTheCalibration_data() {
        QTest::addColumn<QString>("calibration");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QStringList>("lines"); // between the R.L. calibration and the phase's note
        const QString calibrated =
            "Calibrated: open/short/load of 2026-12-17 10:00, 1–30 MHz (file /home/me/hf.cal)";
        const QString notCorrected = "Not corrected: The sweep 0.1–50 MHz reaches outside the calibration's "
                                     "1–30 MHz.";
        QTest::newRow("none") << QString() << QString() << QStringList{};
        QTest::newRow("calibrated") << calibrated << QString() << QStringList{"! " + calibrated};
        QTest::newRow("not corrected") << notCorrected << QString() << QStringList{"! " + notCorrected};
        QTest::newRow("with a warning")
            << calibrated << "1 of 500 samples out of range"
            << QStringList{"! " + calibrated, "! Warning: 1 of 500 samples out of range"};
        QTest::newRow("a path of two lines")
            << "Calibrated: open (file /tmp/a\n14000000 0.5 10.cal)" << QString()
            << QStringList{"! Calibrated: open (file /tmp/a 14000000 0.5 10.cal)"};
    }
    void touchstoneHeadSaysTheCalibration() {
        QFETCH(QString, calibration);
        QFETCH(QString, warning);
        QFETCH(QStringList, lines);
        auto info = Info(1800, 30000, 500);
        info.Calibration = calibration.toStdString();
        info.Warning = warning.toStdString();
        const auto points = MakeSweep(1800, 30000, 500);
        const auto out = orvi::WriteTouchstone(info, points);
        QVERIFY(out.Ok());
        const QStringList head = Lines(out.Text);
        QCOMPARE(head[7], QStringLiteral("! R.L. calibration: -0.7 dB"));
        QCOMPARE(head.mid(8, lines.size()), lines);
        QVERIFY(head[8 + lines.size()].startsWith("! The instrument measures only the magnitude"));
        QCOMPARE(head.size(), 10 + lines.size() + 500);
        // The points are those of the file without the line.
        QCOMPARE(head.mid(10 + lines.size()),
                 Lines(orvi::WriteTouchstone(Info(1800, 30000, 500), points).Text).mid(10));
        // CSV has no head: the same text either way.
        QCOMPARE(orvi::WriteSweep(orvi::TExportKind::Csv, info, points).Text, orvi::WriteCsv(points).Text);
    }

    void touchstonePoints_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("steps");
        QTest::newRow("upward HF") << 100 << 30000 << 500;
        QTest::newRow("downward, written ascending") << 30000 << 100 << 500;
        QTest::newRow("from 0 MHz") << 0 << 100 << 2;
        QTest::newRow("top of the range, most steps") << 180000 << 200000 << 4000;
        QTest::newRow("kHz steps") << 14000 << 14350 << 350;
        QTest::newRow("steps of 1953.125 Hz") << 0 << 2000 << 1024;
        QTest::newRow("steps with no short decimal, to the millihertz") << 30000 << 100 << 300;
    }
    void touchstonePoints() {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, steps);
        const auto points = MakeSweep(start, end, steps);
        const auto out = orvi::WriteTouchstone(Info(start, end, steps), points);
        QVERIFY2(out.Ok(), out.Message.c_str());
        const QStringList data = Lines(out.Text).mid(10);
        QCOMPARE(data.size(), steps);
        const bool downward = start > end;
        double before = -1.0;
        for (int k = 0; k < steps; ++k) {
            const TVNAEntry& e = points[static_cast<size_t>(downward ? steps - 1 - k : k)];
            const QStringList fields = data[k].split(' ');
            QCOMPARE(fields.size(), 3);
            // Hz as the exact decimal of the point's frequency, not the digits of its double.
            QCOMPARE(fields[0], ExactFrequency(start, end, steps, downward ? steps - 1 - k : k, 0));
            const double hz = Number(fields[0]);
            QVERIFY(std::fabs(hz - e.FFrequency * 1e6) <= 0.5e-3 + 1e-6); // rounded to the millihertz
            QVERIFY(hz > before);
            before = hz;
            QVERIFY_SAME_BITS(Number(fields[1]), e.FMagnitude);
            QVERIFY_SAME_BITS(Number(fields[2]), e.FAngle);
            QVERIFY(e.FAngle >= 0.0 && e.FAngle <= 180.0);
        }
    }

    void touchstoneRefused_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("steps");
        QTest::addColumn<double>("calRL");
        QTest::addColumn<QString>("needle");
        QTest::newRow("start equals end") << 14200 << 14200 << 50 << -0.7 << "CSV";
        QTest::newRow("no points") << 100 << 30000 << 0 << -0.7 << "no sweep";
        QTest::newRow("unbounded reflection") << 100 << 30000 << 20 << -1e308 << "CSV";
    }
    void touchstoneRefused() {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, steps);
        QFETCH(double, calRL);
        QFETCH(QString, needle);
        const auto points = MakeSweep(start, end, steps, calRL);
        const auto out = orvi::WriteTouchstone(Info(start, end, steps, calRL), points);
        QVERIFY(!out.Ok());
        QVERIFY(out.Text.empty());
        QVERIFY2(QString::fromStdString(out.Message).contains(needle), out.Message.c_str());
    }

    void touchstoneCommentStaysOneLine() {
        auto info = Info(100, 200, 2);
        info.Port = "COM3\n14000000 0.5 10\r";
        info.Version = "1\n2";
        const auto out = orvi::WriteTouchstone(info, MakeSweep(100, 200, 2));
        const QStringList lines = Lines(out.Text);
        QCOMPARE(lines[0], QStringLiteral("! Orvi VNA 1 2"));
        QCOMPARE(lines[2], QStringLiteral("! Port: COM3 14000000 0.5 10 "));
        QCOMPARE(lines[9], QStringLiteral("# Hz S MA R 50"));
        QCOMPARE(lines.size(), 12);
    }

    void csvRows_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("steps");
        QTest::addColumn<double>("calRL");
        QTest::newRow("upward") << 100 << 30000 << 500 << -0.7;
        QTest::newRow("downward stays in sweep order") << 30000 << 100 << 300 << -0.7;
        QTest::newRow("start equals end") << 14200 << 14200 << 10 << -0.7;
        QTest::newRow("0 dB: unbounded SWR, from 0 MHz") << 0 << 2000 << 1024 << kCalZeroDb;
    }
    void csvRows() {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, steps);
        QFETCH(double, calRL);
        const auto points = MakeSweep(start, end, steps, calRL);
        const auto out = orvi::WriteCsv(points);
        QVERIFY(out.Ok());
        const QStringList lines = Lines(out.Text);
        QCOMPARE(lines.size(), steps + 1);
        QCOMPARE(lines[0], QString::fromLatin1(kHeader));
        QCOMPARE(QString::fromLatin1(orvi::CsvHeader().data(), int(orvi::CsvHeader().size())),
                 QString::fromLatin1(kHeader));
        QCOMPARE(QString::fromLatin1(orvi::CsvHeaderWithoutSigns().data(),
                                     int(orvi::CsvHeaderWithoutSigns().size())),
                 QString::fromLatin1(kOldHeader));
        int unbounded = 0;
        for (int i = 0; i < steps; ++i) {
            const TVNAEntry& e = points[static_cast<size_t>(i)];
            const QStringList f = lines[i + 1].split(',');
            QCOMPARE(f.size(), 14);
            const double values[10] = {e.FFrequency, e.FSWR, e.FReturnLoss, e.FAngle, e.FZ,
                                       e.FRs,        e.FXs,  e.FL,          e.FC,     e.FQ};
            QCOMPARE(f[0], ExactFrequency(start, end, steps, i, 6));
            // A point above full reflection has no load's |Z|, Rs or Q: "nan".
            const bool noLoad = orvi::PointKind(e) == orvi::TPointKind::AboveFullReflection;
            for (int c = 1; c < 10; ++c) {
                if (noLoad && (c == 4 || c == 5 || c == 9)) {
                    QCOMPARE(f[c], QStringLiteral("nan"));
                } else if (!std::isfinite(values[c])) {
                    QCOMPARE(f[c], QStringLiteral("inf"));
                    ++unbounded;
                } else {
                    QVERIFY_SAME_BITS(Number(f[c]), values[c]);
                }
            }
            QCOMPARE(f[10].toInt(), e.FADCMagnitude);
            QCOMPARE(f[11].toInt(), e.FADCAngle);
            // No signs told: |Xs| and unknown.
            if (std::isfinite(e.FXs))
                QVERIFY_SAME_BITS(Number(f[12]), e.FXs);
            else
                QCOMPARE(f[12], QStringLiteral("inf"));
            QCOMPARE(f[13], QStringLiteral("?"));
        }
        // Phase word 0 leaves no reactance, so every sweep here has an unbounded C.
        QVERIFY(unbounded > 0);
    }

    // Python's csv module reads the file into the same numbers.
    void csvReadByPython() {
        const QString python = QStandardPaths::findExecutable("python3");
        if (python.isEmpty()) QSKIP("python3 is not installed");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const auto points = MakeSweep(0, 2000, 1024, kCalZeroDb);
        const auto out = orvi::WriteCsv(points);
        const QString path = dir.filePath("sweep.csv");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(out.Text.data(), qint64(out.Text.size()));
        file.close();

        const char* script = R"(
import csv, json, sys
with open(sys.argv[1], newline='') as f:
    rows = list(csv.reader(f))
print(json.dumps({"header": rows[0],
                  "rows": [[repr(float(x)) for x in r[:10]] + [int(r[10]), int(r[11]), repr(float(r[12])), r[13]]
                           for r in rows[1:]]}))
)";
        QProcess proc;
        proc.start(python, {"-c", script, path});
        QVERIFY(proc.waitForFinished(60000));
        QCOMPARE(proc.exitCode(), 0);
        const QJsonObject doc = QJsonDocument::fromJson(proc.readAllStandardOutput()).object();
        QCOMPARE(doc["header"].toVariant().toStringList().join(','), QString::fromLatin1(kHeader));
        const QJsonArray rows = doc["rows"].toArray();
        QCOMPARE(rows.size(), 1024);
        for (int i = 0; i < rows.size(); ++i) {
            const TVNAEntry& e = points[static_cast<size_t>(i)];
            const QJsonArray r = rows[i].toArray();
            const double values[10] = {e.FFrequency, e.FSWR, e.FReturnLoss, e.FAngle, e.FZ,
                                       e.FRs,        e.FXs,  e.FL,          e.FC,     e.FQ};
            QVERIFY_SAME_BITS(Number(r[0].toString()), Number(ExactFrequency(0, 2000, 1024, i, 6)));
            const bool noLoad = orvi::PointKind(e) == orvi::TPointKind::AboveFullReflection;
            for (int c = 1; c < 10; ++c) {
                const QString text = r[c].toString();
                if (noLoad && (c == 4 || c == 5 || c == 9))
                    QCOMPARE(text, QStringLiteral("nan"));
                else if (std::isfinite(values[c]))
                    QVERIFY_SAME_BITS(Number(text), values[c]);
                else
                    QCOMPARE(text, QStringLiteral("inf"));
            }
            QCOMPARE(r[10].toInt(), e.FADCMagnitude);
            QCOMPARE(r[11].toInt(), e.FADCAngle);
            if (std::isfinite(e.FXs))
                QVERIFY_SAME_BITS(Number(r[12].toString()), e.FXs);
            else
                QCOMPARE(r[12].toString(), QStringLiteral("inf"));
            QCOMPARE(r[13].toString(), QStringLiteral("?"));
        }
    }

    // The told sign of each point in the two CSV columns and, when asked, in the Touchstone angle:
    // Xs signed where sure or probable, |Xs| and "?" where unknown; a signed angle only where sure.
    void toldSigns_data() {
        QTest::addColumn<int>("sign");  // -1, 0, 1
        QTest::addColumn<int>("grade"); // TSignGrade
        QTest::addColumn<bool>("upward");
        QTest::addColumn<QString>("csvSign");
        QTest::addColumn<int>("csvXsSign");
        QTest::addColumn<int>("angleSign");
        using G = orvi::TSignGrade;
        for (const bool up : {true, false}) {
            const char* dir = up ? "upward" : "downward";
            QTest::addRow("%s sure +", dir) << 1 << int(G::Sure) << up << QStringLiteral("+") << 1 << 1;
            QTest::addRow("%s sure -", dir) << -1 << int(G::Sure) << up << QStringLiteral("-") << -1 << -1;
            QTest::addRow("%s probable +", dir)
                << 1 << int(G::Probable) << up << QStringLiteral("+") << 1 << 1;
            QTest::addRow("%s probable -", dir)
                << -1 << int(G::Probable) << up << QStringLiteral("-") << -1 << 1;
            QTest::addRow("%s unknown", dir) << 0 << int(G::Unknown) << up << QStringLiteral("?") << 1 << 1;
        }
    }
    void toldSigns() {
        QFETCH(int, sign);
        QFETCH(int, grade);
        QFETCH(bool, upward);
        QFETCH(QString, csvSign);
        QFETCH(int, csvXsSign);
        QFETCH(int, angleSign);
        const int start = upward ? 1800 : 30000;
        const int end = upward ? 30000 : 1800;
        constexpr int kSteps = 50;
        const auto points = MakeSweep(start, end, kSteps);
        // The tested sign at one point with a reactance well off zero, the opposite sure sign at the
        // others: a sign put at the wrong point shows.
        size_t at = 0;
        for (size_t i = 0; i < points.size(); ++i)
            if (points[i].FAngle > 30.0 && points[i].FAngle < 150.0 && std::isfinite(points[i].FXs)) at = i;
        QVERIFY(at > 0);
        const orvi::TSign other = sign > 0 ? orvi::TSign::Negative : orvi::TSign::Positive;
        std::vector<orvi::TToldSign> signs(points.size(), {other, orvi::TSignGrade::Sure, 1.0});
        signs[at] = {static_cast<orvi::TSign>(sign), static_cast<orvi::TSignGrade>(grade), 0.7};
        const int otherSign = static_cast<int>(other);

        const QStringList csv = Lines(orvi::WriteCsv(points, signs).Text);
        QCOMPARE(csv[0], QString::fromLatin1(kHeader));
        for (size_t i = 0; i < points.size(); ++i) {
            const QStringList f = csv[int(i) + 1].split(',');
            QCOMPARE(f.size(), 14);
            const int s = i == at ? csvXsSign : otherSign;
            // == rather than the same bits: X = 0 is written "0" with either sign.
            if (std::isfinite(points[i].FXs))
                QVERIFY(Number(f[12]) == s * points[i].FXs);
            else
                QCOMPARE(f[12], QStringLiteral("inf"));
            QCOMPARE(f[13], i == at ? csvSign : QString(other == orvi::TSign::Positive ? "+" : "-"));
        }

        auto info = Info(start, end, kSteps);
        const QStringList unsignedLines = Lines(orvi::WriteTouchstone(info, points, signs).Text);
        // Off: the same text as with no signs at all.
        QCOMPARE(unsignedLines, Lines(orvi::WriteTouchstone(info, points).Text));
        info.SignedAngles = orvi::TSignOrigin::Sweep;
        const QStringList signedLines = Lines(orvi::WriteTouchstone(info, points, signs).Text);
        QCOMPARE(signedLines.size(), unsignedLines.size() + 1);
        QCOMPARE(signedLines.mid(0, 8), unsignedLines.mid(0, 8));
        QCOMPARE(signedLines[8],
                 QStringLiteral("! The instrument measures only the magnitude of the phase."));
        QCOMPARE(signedLines[9],
                 QStringLiteral("! Sign of the angle: told from the sweep's turning (sure points "
                                "only; the others unsigned, between 0 and 180 degrees)"));
        QCOMPARE(signedLines[10], QStringLiteral("# Hz S MA R 50"));
        // Data rows are in rising frequency: a downward sweep's point I is row kSteps - 1 - I.
        for (size_t i = 0; i < points.size(); ++i) {
            const int row = 11 + int(upward ? i : points.size() - 1 - i);
            const QStringList f = signedLines[row].split(' ');
            const QStringList g = unsignedLines[row - 1].split(' ');
            QCOMPARE(f[0], g[0]);
            QCOMPARE(f[1], g[1]);
            QVERIFY_SAME_BITS(Number(g[2]), points[i].FAngle);
            const int s = i == at ? angleSign : otherSign;
            QVERIFY(Number(f[2]) == s * points[i].FAngle);
            QVERIFY(!f[2].startsWith("-0"));
        }
        // The program reads its own signed file back, the angles folded to their magnitude.
        const auto read = orvi::ReadReference(orvi::WriteTouchstone(info, points, signs).Text,
                                              orvi::TReferenceKind::Touchstone);
        QVERIFY2(read.Trace, read.Message.c_str());
        QCOMPARE(read.Trace->Points.size(), points.size());
        for (size_t j = 0; j < points.size(); ++j)
            QVERIFY_SAME_BITS(read.Trace->Points[j].FAngle,
                              points[upward ? j : points.size() - 1 - j].FAngle);
    }

    void touchstoneSignOrigin_data() {
        QTest::addColumn<int>("origin");
        QTest::addColumn<QString>("line");
        QTest::newRow("sweep") << int(orvi::TSignOrigin::Sweep)
                               << "! Sign of the angle: told from the sweep's turning (sure points only; the "
                                  "others unsigned, between 0 and 180 degrees)";
        QTest::newRow("probe")
            << int(orvi::TSignOrigin::SweepAndProbe)
            << "! Sign of the angle: told from the sweep's turning and the series-part probe "
               "(sure points only; the others unsigned, between 0 and 180 degrees)";
    }
    void touchstoneSignOrigin() {
        QFETCH(int, origin);
        QFETCH(QString, line);
        auto info = Info(1800, 30000, 10);
        info.SignedAngles = static_cast<orvi::TSignOrigin>(origin);
        const QStringList lines = Lines(orvi::WriteTouchstone(info, MakeSweep(1800, 30000, 10)).Text);
        QCOMPARE(lines[9], line);
    }

    // With a feed line taken off the head names the line and says how many points are left out, and
    // why; every angle given carries its sign, probable ones too.
    void touchstoneFeedLineHead_data() {
        QTest::addColumn<int>("leftOut");
        QTest::addColumn<int>("noLoad");
        QTest::addColumn<QStringList>("said"); // the head's lines after the feed line's
        const QString untold = "where the sign at the port is not told: the two antennas it allows differ.";
        QTest::newRow("none left out") << 0 << 0 << QStringList{};
        QTest::newRow("one untold") << 1 << 0 << QStringList{"! Left out: 1 point " + untold};
        QTest::newRow("untold and no load")
            << 12 << 2
            << QStringList{"! Left out: 12 points " + untold, "! Left out: 2 points that measured no load."};
    }
    void touchstoneFeedLineHead() {
        QFETCH(int, leftOut);
        QFETCH(int, noLoad);
        QFETCH(QStringList, said);
        auto info = Info(1800, 30000, 10);
        info.FeedLine = "15 m of line (VF 0.66 +/- 2 %; 2 dB/100 m at 10 MHz +/- 20 %; 50 ohms)";
        info.LeftOut = leftOut;
        info.LeftOutNoLoad = noLoad;
        info.SignedAngles = orvi::TSignOrigin::FeedLine;
        const std::vector<TVNAEntry> points = MakeSweep(1800, 30000, 10);
        std::vector<orvi::TToldSign> signs(points.size(),
                                           {orvi::TSign::Negative, orvi::TSignGrade::Probable, 0.7});
        const QStringList lines = Lines(orvi::WriteTouchstone(info, points, signs).Text);
        const qsizetype at = lines.indexOf("! Feed line taken off: " + QString::fromStdString(info.FeedLine));
        QVERIFY(at > 0);
        QCOMPARE(lines[at + 1],
                 QString("! The values are the antenna's at the line's far end, each angle with its "
                         "sign as worked out from the sign told at the port."));
        QCOMPARE(lines.mid(at + 2, said.size()), said);
        const qsizetype data = lines.indexOf("# Hz S MA R 50") + 1;
        QCOMPARE(lines.size() - data, qsizetype(points.size()));
        int negative = 0;
        for (qsizetype i = data; i < lines.size(); ++i) {
            negative += lines[i].section(' ', 2, 2).startsWith('-');
            QVERIFY2(lines[i].endsWith(" ! " + QString::fromLatin1(orvi::kSignToldMark.data(),
                                                                   qsizetype(orvi::kSignToldMark.size()))),
                     qPrintable(lines[i]));
            QVERIFY2(lines[i].section(' ', 2, 2).startsWith('-') || points[size_t(i - data)].FAngle == 0.0,
                     qPrintable(lines[i]));
        }
        QVERIFY(negative > 0);
    }

    // A corrected sweep's stated uncertainty is one column more, after all others ("inf" without a
    // bound); its file reads into the same trace as one without it.
    void csvUncertaintyColumn() {
        const auto points = MakeSweep(1800, 30000, 4);
        const std::vector<double> uncertainty{0.61, 0.7250000000000001,
                                              std::numeric_limits<double>::infinity(), 12.5};
        const std::string text = orvi::WriteCsv(points, {}, uncertainty).Text;
        const QStringList lines = Lines(text);
        const QStringList plain = Lines(orvi::WriteCsv(points).Text);
        QCOMPARE(lines.size(), plain.size());
        QCOMPARE(lines[0], plain[0] + ",RL_uncertainty_dB");
        const QStringList stated{"0.61", "0.7250000000000001", "inf", "12.5"};
        for (int i = 1; i < lines.size(); ++i)
            QCOMPARE(lines[i], plain[i] + "," + stated[i - 1]);
        const auto read = orvi::ReadReference(text, orvi::TReferenceKind::Csv);
        const auto readPlain =
            orvi::ReadReference(plain.join('\n').toStdString() + "\n", orvi::TReferenceKind::Csv);
        QVERIFY2(read.Trace, read.Message.c_str());
        QVERIFY2(readPlain.Trace, readPlain.Message.c_str());
        QCOMPARE(read.Trace->Points.size(), points.size());
        for (size_t i = 0; i < points.size(); ++i)
            QVERIFY_SAME_BITS(read.Trace->Points[i].FMagnitude, readPlain.Trace->Points[i].FMagnitude);
    }

    // Files written before the sign columns are read as ever; the new ones read into the same trace.
    void csvOldAndNewRead() {
        const auto points = MakeSweep(1800, 30000, 40);
        std::vector<orvi::TToldSign> signs(points.size(),
                                           {orvi::TSign::Negative, orvi::TSignGrade::Sure, 1.0});
        const std::string text = orvi::WriteCsv(points, signs).Text;
        const QStringList lines = Lines(text);
        QStringList old{QString::fromLatin1(kOldHeader)};
        for (const QString& row : lines.mid(1))
            old << row.section(',', 0, 11);
        const auto readNew = orvi::ReadReference(text, orvi::TReferenceKind::Csv);
        const auto readOld =
            orvi::ReadReference((old.join('\n') + '\n').toStdString(), orvi::TReferenceKind::Csv);
        QVERIFY2(readNew.Trace, readNew.Message.c_str());
        QVERIFY2(readOld.Trace, readOld.Message.c_str());
        QCOMPARE(readNew.Trace->Points.size(), points.size());
        QCOMPARE(readOld.Trace->Points.size(), points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            QVERIFY_SAME_BITS(readNew.Trace->Points[i].FAngle, readOld.Trace->Points[i].FAngle);
            QVERIFY_SAME_BITS(readNew.Trace->Points[i].FMagnitude, readOld.Trace->Points[i].FMagnitude);
        }
        // A row of the other header's width, and a sign that is none of the three, are refused.
        const auto mixed =
            orvi::ReadReference((old[0] + '\n' + lines[1] + '\n').toStdString(), orvi::TReferenceKind::Csv);
        QVERIFY(!mixed.Trace);
        QVERIFY(mixed.Message.find("too many values") != std::string::npos);
        QString badSign = lines[1];
        badSign.chop(1);
        const auto bad =
            orvi::ReadReference((lines[0] + '\n' + badSign + "x\n").toStdString(), orvi::TReferenceKind::Csv);
        QVERIFY(!bad.Trace);
        QVERIFY(bad.Message.find("in the column \"sign\"") != std::string::npos);
    }

    // Number texts: the shortest that reads back exactly, and the decimal rounded to some places.
    void numberText_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("shortest");
        QTest::addColumn<QString>("decimal");
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("14.2 MHz") << 14.2 << 9 << "14.2"
                                  << "14.2";
        QTest::newRow("step of 59.8 kHz") << 0.0598 << 9 << "0.0598"
                                          << "0.0598";
        QTest::newRow("no short double") << 29.940199999999997 << 9 << "29.940199999999997"
                                         << "29.9402";
        QTest::newRow("Hz of a point") << 6737799.999999999 << 3 << "6737799.999999999"
                                       << "6737800";
        QTest::newRow("below 1 Hz in MHz") << 1e-9 << 9 << "1e-09"
                                           << "0.000000001";
        QTest::newRow("rounded away") << 1e-9 << 3 << "1e-09"
                                      << "0";
        QTest::newRow("rounded up") << 0.9765625 << 3 << "0.9765625"
                                    << "0.977";
        QTest::newRow("zero") << 0.0 << 3 << "0"
                              << "0";
        QTest::newRow("negative") << -1.5 << 3 << "-1.5"
                                  << "-1.5";
        QTest::newRow("negative, rounded away") << -1e-9 << 3 << "-1e-09"
                                                << "0";
        QTest::newRow("large") << 1e20 << 0 << "1e+20"
                               << "100000000000000000000";
        QTest::newRow("unbounded") << inf << 3 << "inf"
                                   << "inf";
        QTest::newRow("minus unbounded") << -inf << 3 << "inf"
                                         << "inf";
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 3 << "inf"
                             << "inf";
    }
    void numberText() {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, shortest);
        QFETCH(QString, decimal);
        QCOMPARE(QString::fromStdString(orvi::FormatRoundTrip(value)), shortest);
        QCOMPARE(QString::fromStdString(orvi::FormatDecimal(value, decimals)), decimal);
    }

    // The shortest digits that read back exactly, with the point moved: the frequencies of points that
    // lie off the millihertz.
    void scaledText_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("pow10");
        QTest::addColumn<QString>("shortest");
        QTest::addColumn<QString>("scaled");
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("14.2 MHz") << 14.2 << 6 << "14.2"
                                  << "14200000";
        QTest::newRow("step of 59.8 kHz") << 0.0598 << 6 << "0.0598"
                                          << "59800";
        QTest::newRow("no short decimal") << 29.940199999999997 << 6 << "29.940199999999997"
                                          << "29940199.999999997";
        QTest::newRow("below 1 Hz") << 1e-9 << 6 << "1e-09"
                                    << "0.001";
        QTest::newRow("point moved left") << 123.456 << -2 << "123.456"
                                          << "1.23456";
        QTest::newRow("point moved past the digits") << 123.456 << -5 << "123.456"
                                                     << "0.00123456";
        QTest::newRow("zero") << 0.0 << 6 << "0"
                              << "0";
        QTest::newRow("negative") << -1.5 << 6 << "-1.5"
                                  << "-1500000";
        QTest::newRow("unbounded") << inf << 6 << "inf"
                                   << "inf";
        QTest::newRow("minus unbounded") << -inf << 6 << "inf"
                                         << "inf";
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 0 << "inf"
                             << "inf";
        QTest::newRow("largest") << std::numeric_limits<double>::max() << 0 << "1.7976931348623157e+308"
                                 << "17976931348623157" + QString(292, '0');
    }
    void scaledText() {
        QFETCH(double, value);
        QFETCH(int, pow10);
        QFETCH(QString, shortest);
        QFETCH(QString, scaled);
        QCOMPARE(QString::fromStdString(orvi::FormatRoundTrip(value)), shortest);
        QCOMPARE(QString::fromStdString(orvi::FormatRoundTripScaled(value, pow10)), scaled);
    }

    // Frequencies are written to the millihertz, unless that would merge points of a foreign file less
    // than a millihertz apart, or a point lies past 1 THz, where a double no longer holds a millihertz:
    // then every point keeps the digits that read back as it, bit for bit. Either way the trace read
    // back is written again as the same text.
    void frequencyDigits_data() {
        QTest::addColumn<QList<double>>("mhz");
        QTest::addColumn<QStringList>("hz");
        QTest::addColumn<QList<double>>("back"); // read back from Touchstone and CSV
        QTest::newRow("a sweep's own") << QList<double>{6.737799999999999, 6.7976}
                                       << QStringList{"6737800", "6797600"} << QList<double>{6.7378, 6.7976};
        QTest::newRow("no short decimal")
            << QList<double>{1.0 / 3, 2.0 / 3} << QStringList{"333333.333", "666666.667"}
            << QList<double>{0.333333333, 0.666666667};
        QTest::newRow("merged by the millihertz")
            << QList<double>{14.2, 14.2000000004} << QStringList{"14200000", "14200000.0004"}
            << QList<double>{14.2, 14.2000000004};
        QTest::newRow("a double apart")
            << QList<double>{14.2, 14.200000000000001} << QStringList{"14200000", "14200000.000000001"}
            << QList<double>{14.2, 14.200000000000001};
        QTest::newRow("past 1 THz") << QList<double>{122222222.22222222, 122222222.3}
                                    << QStringList{"122222222222222.22", "122222222300000"}
                                    << QList<double>{122222222.22222222, 122222222.3};
    }
    void frequencyDigits() {
        QFETCH(QList<double>, mhz);
        QFETCH(QStringList, hz);
        QFETCH(QList<double>, back);
        std::vector<TVNAEntry> points(size_t(mhz.size()));
        for (qsizetype i = 0; i < mhz.size(); ++i) {
            points[size_t(i)].FFrequency = mhz[i];
            points[size_t(i)].FMagnitude = 0.5;
            points[size_t(i)].FAngle = 45.0;
        }
        const auto out = orvi::WriteTouchstone(Info(0, 100, 2), points);
        QVERIFY2(out.Ok(), out.Message.c_str());
        QStringList got;
        for (const QString& line : Lines(out.Text).mid(10))
            got << line.section(' ', 0, 0);
        QCOMPARE(got, hz);
        const auto read = orvi::ReadReference(out.Text, orvi::TReferenceKind::Touchstone);
        const auto readCsv = orvi::ReadReference(orvi::WriteCsv(points).Text, orvi::TReferenceKind::Csv);
        QVERIFY(read.Trace && readCsv.Trace);
        for (qsizetype i = 0; i < mhz.size(); ++i) {
            QVERIFY_SAME_BITS(read.Trace->Points[size_t(i)].FFrequency, back[i]);
            QVERIFY_SAME_BITS(readCsv.Trace->Points[size_t(i)].FFrequency, back[i]);
        }
        QCOMPARE(orvi::WriteTouchstone(Info(0, 100, 2), read.Trace->Points).Text, out.Text);
    }

    void exportKind_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind"); // -1 none
        QTest::newRow("s1p") << "/home/me/dipole.s1p" << int(orvi::TExportKind::Touchstone);
        QTest::newRow("S1P") << "DIPOLE.S1P" << int(orvi::TExportKind::Touchstone);
        QTest::newRow("csv") << "sweep.csv" << int(orvi::TExportKind::Csv);
        QTest::newRow("Csv") << "sweep.Csv" << int(orvi::TExportKind::Csv);
        QTest::newRow("s2p") << "amp.s2p" << -1;
        QTest::newRow("no extension") << "sweep" << -1;
        QTest::newRow("extension alone is a name") << "s1p" << -1;
        QTest::newRow("csv inside the name") << "sweep.csv.txt" << -1;
    }
    void exportKind() {
        QFETCH(QString, name);
        QFETCH(int, kind);
        const auto got = orvi::ExportKindOf(name.toStdString());
        QCOMPARE(got ? int(*got) : -1, kind);
    }

    void isoDateTime_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("epoch") << qint64(0) << "1970-01-01T00:00:00Z";
        QTest::newRow("leap day, last second")
            << qint64(sys_seconds{sys_days{year{2024} / 2 / 29}}.time_since_epoch().count() + 86399)
            << "2024-02-29T23:59:59Z";
        QTest::newRow("before 1970") << qint64(-1) << "1969-12-31T23:59:59Z";
    }
    void isoDateTime() {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        const system_clock::time_point t{
            duration_cast<system_clock::duration>(std::chrono::seconds{seconds})};
        QCOMPARE(QString::fromStdString(orvi::IsoDateTimeUtc(t + milliseconds{999})), text);
    }
};

QTEST_GUILESS_MAIN(TestExport)
} // namespace test_export
#include "test_export.moc"
