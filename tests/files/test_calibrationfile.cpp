// SPDX-License-Identifier: GPL-3.0-or-later
// The calibration file: written and read back through a real file to the same calibration, a file
// written by hand, and the refusal of files that are not right, naming the line.
#include "core/calibrationfile.h"
#include "core/conversion.h"
#include "core/readfile.h"
#include "sim/model.h"

#include <QTemporaryDir>
#include <QtTest>
#include <vector>

namespace test_calibrationfile {

namespace {

using orvi::TStandard;

constexpr int32_t kClock = 400000000;
constexpr const char* kDate = "2026-12-17T10:00:00Z";

// The file at Name in Dir holding Bytes.
QString WriteFile(const QTemporaryDir& Dir, const QString& Name, const QByteArray& Bytes) {
    const QString path = Dir.filePath(Name);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(Bytes) != Bytes.size())
        qFatal("can't write %s", qPrintable(path));
    return path;
}

// The standards Held, each the average of Sweeps sweeps whose words differ from sweep to sweep, so
// that the averages fall between words.
orvi::TCalibration Taken(const orvi::TSweepRequest& Sweep, const std::vector<TStandard>& Held, int Sweeps) {
    orvi::TCalibration cal = orvi::TStandardSweeps(Sweep).Calibration(TStandard::Open, "0.1.0", kDate);
    for (TStandard s : Held) {
        orvi::TStandardSweeps sweeps(Sweep, Sweeps);
        for (int k = 0; k < Sweeps; ++k) {
            std::vector<uint8_t> reply(size_t(Sweep.Steps) * orvi::kBytesPerSample);
            for (int32_t i = 0; i < Sweep.Steps; ++i)
                orvi::sim::EncodeSample({uint16_t((i * 37 + 3 * k + int(s)) % 1024),
                                         uint16_t((i * 53 + 11 + 7 * k + 100 * int(s)) % 1024)},
                                        reply.data() + size_t(i) * orvi::kBytesPerSample);
            if (!sweeps.Add(Sweep, reply.data()).empty()) qFatal("sweep refused");
        }
        if (!orvi::ReplaceStandard(cal, sweeps.Calibration(s, "0.1.0", kDate), s).empty()) qFatal("refused");
    }
    return cal;
}

// A small file of two steps with the open and the short, one line per entry, numbered from 1.
const QStringList kGood = {"# Orvi VNA calibration",
                           "# version: 0.1.0",
                           "# date: 2026-12-17T10:00:00Z",
                           "# clock: 400000000 Hz",
                           "# start: 1000 kHz",
                           "# end: 3000 kHz",
                           "# steps: 2",
                           "# standards: open short",
                           "1 612.25 3.5 610 1020.75 none none",
                           "2 600 4 611 1021 none none"};

// kGood with line Line (1-based) replaced by Text, or taken out when Text is null.
QString Edited(int Line, const QString& Text) {
    QStringList lines = kGood;
    if (Text.isNull())
        lines.removeAt(Line - 1);
    else
        lines[Line - 1] = Text;
    return lines.join('\n') + '\n';
}

QString Appended(const QString& Text) {
    return kGood.join('\n') + '\n' + Text + '\n';
}

} // namespace

class TestCalibrationFile : public QObject {
    Q_OBJECT

private slots:
    // What is written reads back as the very same calibration, every double the same bits.
    void roundTrip_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("steps");
        QTest::addColumn<QList<int>>("held");
        QTest::addColumn<int>("sweeps");
        const QList<int> all{int(TStandard::Open), int(TStandard::Short), int(TStandard::Load)};
        QTest::newRow("complete, three sweeps each") << 100 << 30000 << 500 << all << 3;
        QTest::newRow("the short alone") << 1000 << 30000 << 100 << QList<int>{int(TStandard::Short)} << 4;
        QTest::newRow("no standard") << 1000 << 30000 << 100 << QList<int>{} << 4;
        QTest::newRow("from 0 MHz, seven sweeps") << 0 << 2000 << 1024 << all << 7;
        QTest::newRow("downward") << 30000 << 100 << 300 << all << 4;
        QTest::newRow("4000 steps at the top") << 180000 << 200000 << 4000 << all << 3;
    }
    void roundTrip() {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, steps);
        QFETCH(QList<int>, held);
        QFETCH(int, sweeps);
        std::vector<TStandard> standards;
        for (int s : held)
            standards.push_back(TStandard(s));
        const orvi::TCalibration cal = Taken({start, end, steps, kClock}, standards, sweeps);
        const std::string text = orvi::CalibrationFileText(cal);
        // The largest file fits the reader's cap with room to spare.
        QVERIFY2(text.size() * 3 / 2 < orvi::kMaxCalibrationFileBytes,
                 qPrintable(QString::number(text.size())));
        QTemporaryDir dir;
        const auto read = orvi::ReadCalibrationFile(
            WriteFile(dir, "cal.txt", QByteArray::fromStdString(text)).toStdString());
        QVERIFY2(read.Calibration, read.Message.c_str());
        QCOMPARE(read.Line, 0);
        QVERIFY(*read.Calibration == cal);
        QCOMPARE(read.Calibration->Complete(), held.size() == 3);
    }

    // A file as a person may write or edit it: a byte order mark, CRLF, blank lines, notes among the
    // header, keys in any case and order, tabs between values.
    void readsFileWrittenByHand() {
        const QByteArray text =
            "\xEF\xBB\xBF\r\n# Orvi VNA calibration\r\n# a note: the bridge of the bench\r\n"
            "#Steps: 2\r\n# standards: load open\r\n# version: 0.1.0\r\n"
            "# date: 2026-12-17T10:00:00Z\r\n# clock:  400000000 Hz\r\n# start: 3000 kHz\r\n"
            "# end: 1000 kHz\r\n\r\n3\t612.25\t3.5  none none 1000 12.5\r\n"
            "# between rows\r\n2 600 4 none none 1001.75 0\r\n";
        QTemporaryDir dir;
        const auto read = orvi::ReadCalibrationFile(WriteFile(dir, "hand.cal", text).toStdString());
        QVERIFY2(read.Calibration, read.Message.c_str());
        const orvi::TCalibration& cal = *read.Calibration;
        QCOMPARE(cal.Sweep, (orvi::TSweepRequest{3000, 1000, 2, kClock}));
        QCOMPARE(cal.FrequencyMHz, (std::vector<double>{3.0, 2.0}));
        QCOMPARE(cal.Of(TStandard::Open), (orvi::TStandardReadings{{612.25, 600}, {3.5, 4}}));
        QVERIFY(!cal.Of(TStandard::Short).Present());
        QCOMPARE(cal.Of(TStandard::Load), (orvi::TStandardReadings{{1000, 1001.75}, {12.5, 0}}));
        QCOMPARE(cal.Version, std::string("0.1.0"));
        QCOMPARE(cal.Date, std::string(kDate));
    }

    // A version with control characters (a file edited by hand) reads as the writer writes it, so that
    // the calibration written and read again is the same.
    void versionStaysOnItsLine_data() {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<QString>("read");
        QTest::newRow("plain") << QByteArray("0.1.0") << "0.1.0";
        QTest::newRow("a control character first") << QByteArray("\x10.1.0") << ".1.0";
        QTest::newRow("a tab and a carriage return within") << QByteArray("0.1\t0\r7") << "0.1 0 7";
    }
    void versionStaysOnItsLine() {
        QFETCH(QByteArray, version);
        QFETCH(QString, read);
        const QByteArray text =
            Edited(2, QString()).toUtf8().replace("# date:", "# version: " + version + "\n# date:");
        const auto first = orvi::ReadCalibrationText(text.toStdString());
        QVERIFY2(first.Calibration, first.Message.c_str());
        QCOMPARE(QString::fromStdString(first.Calibration->Version), read);
        const auto again = orvi::ReadCalibrationText(orvi::CalibrationFileText(*first.Calibration));
        QVERIFY2(again.Calibration, again.Message.c_str());
        QVERIFY(*again.Calibration == *first.Calibration);
    }

    void refused_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "" << 0 << "The file is empty.";
        QTest::newRow("blank lines only") << "\n \r\n\t\n" << 0 << "The file is empty.";
        QTest::newRow("a Touchstone file")
            << "\n# Hz S MA R 50\n14200000 0.5 45\n"
            << 2
            << "Line 2: this is not a calibration file of this program: its first line must be \"# Orvi VNA "
               "calibration\".";
        QTest::newRow("date of another form")
            << Edited(3, "# date: 17.12.2026 10:00") << 3
            << "Line 3: the date \"17.12.2026 10:00\" is not of the form 2026-12-17T10:00:00Z.";
        QTest::newRow("clock in MHz")
            << Edited(4, "# clock: 400 MHz") << 4
            << "Line 4: the clock \"400 MHz\" is not a whole number from 1 to 500000000 Hz.";
        QTest::newRow("clock beyond its bound") << Edited(4, "# clock: 500000001 Hz") << 4
                                                << "Line 4: the clock \"500000001 Hz\" is not a whole number";
        QTest::newRow("start between kHz")
            << Edited(5, "# start: 1000.5 kHz") << 5
            << "Line 5: the start \"1000.5 kHz\" is not a whole number from 0 to 180000 kHz.";
        QTest::newRow("end below its bound")
            << Edited(6, "# end: 99 kHz") << 6
            << "Line 6: the end \"99 kHz\" is not a whole number from 100 to 200000 kHz.";
        QTest::newRow("one step")
            << Edited(7, "# steps: 1") << 7
            << "Line 7: the number of steps \"1\" is not a whole number from 2 to 4000.";
        QTest::newRow("steps past the largest sweep")
            << Edited(7, "# steps: 4001") << 7 << "Line 7: the number of steps \"4001\"";
        QTest::newRow("unknown standard") << Edited(8, "# standards: open thru") << 8
                                          << "Line 8: unknown standard \"thru\" (known: open short load).";
        QTest::newRow("a standard twice")
            << Edited(8, "# standards: open short Open") << 8 << "Line 8: the open is named twice.";
        QTest::newRow("no standards named")
            << Edited(8, "# standards:") << 8 << "Line 8: the standards are not named";
        QTest::newRow("a key twice") << Edited(8, "# Steps: 2") << 8
                                     << "Line 8: the header names the steps twice.";
        QTest::newRow("a row before the steps")
            << Edited(7, QString()) << 8 << "Line 8: a row before the header has named the steps.";
        QTest::newRow("header after the rows")
            << Appended("# version: 0.2.0") << 11
            << "Line 11: the version after the rows: the header comes before them.";
        QTest::newRow("a value short")
            << Edited(9, "1 612.25 3.5 610 1020.75 none") << 9
            << "Line 9: 6 values instead of 7: a frequency and the magnitude and phase of "
               "the open, the short and the load.";
        QTest::newRow("frequency no number") << Edited(9, "1MHz 612.25 3.5 610 1020.75 none none") << 9
                                             << "Line 9: the frequency \"1MHz\" is not a number.";
        QTest::newRow("frequency of another step")
            << Edited(10, "2.5 600 4 611 1021 none none") << 10
            << "Line 10: the frequency \"2.5\" MHz is not that of step 2 of the header's sweep, 2 MHz.";
        QTest::newRow("reading past the top word")
            << Edited(10, "2 1023.5 4 611 1021 none none") << 10
            << "Line 10: the open magnitude \"1023.5\" is not a reading from 0 to 1023.";
        QTest::newRow("negative reading")
            << Edited(10, "2 600 4 611 -1 none none") << 10
            << "Line 10: the short phase \"-1\" is not a reading from 0 to 1023.";
        QTest::newRow("infinite reading")
            << Edited(9, "1 612.25 inf 610 1020.75 none none") << 9
            << "Line 9: the open phase \"inf\" is not a reading from 0 to 1023.";
        QTest::newRow("none for a standard taken") << Edited(9, "1 612.25 3.5 none 1020.75 none none") << 9
                                                   << "Line 9: the short magnitude \"none\" is not a reading";
        QTest::newRow("a reading of a standard not taken")
            << Edited(9, "1 612.25 3.5 610 1020.75 900 none") << 9
            << "Line 9: the load magnitude \"900\" should be \"none\": the header doesn't name the load "
               "among the "
               "standards taken.";
        QTest::newRow("a row too many")
            << Appended("3 1 1 1 1 none none") << 11 << "Line 11: a row beyond the 2 the header announces.";
        QTest::newRow("ends early") << Edited(10, QString()) << 0
                                    << "The file ends after 1 of the 2 rows its header announces.";
        QTest::newRow("a header without rows or steps")
            << kGood.mid(0, 6).join('\n') << 0 << "The header doesn't name the steps.";
    }
    void refused() {
        QFETCH(QString, text);
        QFETCH(int, line);
        QFETCH(QString, message);
        const auto read = orvi::ReadCalibrationText(text.toStdString());
        QVERIFY(!read.Calibration);
        QCOMPARE(read.Line, line);
        const QString got = QString::fromStdString(read.Message);
        QVERIFY2(got.startsWith(message), qPrintable(got));
    }

    // The file itself: only a regular file within the cap is read; the message names it.
    void refusedFiles() {
        QTemporaryDir dir;
        const QString good = WriteFile(dir, "good.cal", (kGood.join('\n') + '\n').toUtf8());
        QVERIFY(orvi::ReadCalibrationFile(good.toStdString()).Calibration);
        const QString large =
            WriteFile(dir, "large.cal", QByteArray(qsizetype(orvi::kMaxCalibrationFileBytes) + 1, '#'));
        const QString missing = dir.filePath("missing.cal");
        for (const QString& path : {large, missing, dir.path()}) {
            const auto read = orvi::ReadCalibrationFile(path.toStdString());
            QVERIFY(!read.Calibration);
            QCOMPARE(read.Line, 0);
            QVERIFY2(QString::fromStdString(read.Message).startsWith("Cannot read '" + path + "': "),
                     read.Message.c_str());
        }
        QVERIFY(orvi::ReadCalibrationFile(large.toStdString()).Message.find("larger than the 1 MiB") !=
                std::string::npos);
    }
};

QTEST_GUILESS_MAIN(TestCalibrationFile)
} // namespace test_calibrationfile
#include "test_calibrationfile.moc"
