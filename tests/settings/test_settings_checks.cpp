// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and checking the sweep settings, and the key filters: plain functions, no widgets.
#include "core/settings.h"

#include <QtTest>
#include <string>

namespace test_settings_checks {

namespace {
const QString kStartLow = "Frequency can not be lower than 0 MHz.";
const QString kStartHigh = "Frequency can not be higher than 180 MHz.";
const QString kEndLow = "Frequency can not be lower than 0.1 MHz.";
const QString kEndHigh = "Frequency can not be higher than 200 MHz.";
const QString kSteps = "Steps must be between 2 and 4000.";
const QString kClock = "DDS frequency must be between 1 and 500000000 Hz.";

orvi::SettingCheck<int32_t> Check(const QString& Which, const QString& Text) {
    const std::string text = Text.toStdString();
    if (Which == "start") return orvi::CheckStartKHz(text);
    if (Which == "end") return orvi::CheckEndKHz(text);
    if (Which == "steps") return orvi::CheckSteps(text);
    return orvi::CheckDDSClock(text);
}
} // namespace

class TestSettingsChecks : public QObject {
    Q_OBJECT

private slots:
    // value: the stored value when accepted; message: empty when accepted.
    void checks_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("message");
        // Whole kHz, halves to even on the digits as typed.
        QTest::newRow("0.0015 -> 2") << "start"
                                     << "0.0015" << 2 << "";
        QTest::newRow("0.0025 -> 2") << "start"
                                     << "0.0025" << 2 << "";
        QTest::newRow("0.0035 -> 4") << "start"
                                     << "0.0035" << 4 << "";
        QTest::newRow("0.0005 -> 0") << "start"
                                     << "0.0005" << 0 << "";
        QTest::newRow("0.00051 -> 1") << "start"
                                      << "0.00051" << 1 << "";
        // Ties the binary product x * 1000 misses: 501.49999..., 2000.5000...2.
        QTest::newRow("0.5015 -> 502") << "start"
                                       << "0.5015" << 502 << "";
        QTest::newRow("2.0005 -> 2000") << "start"
                                        << "2.0005" << 2000 << "";
        QTest::newRow("end 0.1005 -> 100") << "end"
                                           << "0.1005" << 100 << "";
        QTest::newRow("end 0.1 -> 100") << "end"
                                        << "0.1" << 100 << "";
        QTest::newRow("end 0.05") << "end"
                                  << "0.05" << 0 << kEndLow;
        QTest::newRow("end 0.0995 -> 100") << "end"
                                           << "0.0995" << 100 << "";
        QTest::newRow("end 0.0994") << "end"
                                    << "0.0994" << 0 << kEndLow;
        QTest::newRow("start 180") << "start"
                                   << "180" << 180000 << "";
        QTest::newRow("start 180.001") << "start"
                                       << "180.001" << 0 << kStartHigh;
        QTest::newRow("start 180.0005 -> 180000") << "start"
                                                  << "180.0005" << 180000 << "";
        QTest::newRow("end 200") << "end"
                                 << "200" << 200000 << "";
        QTest::newRow("end 200.001") << "end"
                                     << "200.001" << 0 << kEndHigh;
        // No number reads as 0: fine for the start, too low for the end.
        QTest::newRow("start empty") << "start"
                                     << "" << 0 << "";
        QTest::newRow("start lone point") << "start"
                                          << "." << 0 << "";
        QTest::newRow("start letters") << "start"
                                       << "abc" << 0 << "";
        QTest::newRow("start two points") << "start"
                                          << "1.2.3" << 0 << "";
        QTest::newRow("start comma") << "start"
                                     << "1,5" << 0 << "";
        QTest::newRow("end empty") << "end"
                                   << "" << 0 << kEndLow;
        QTest::newRow("start -0.0005 -> 0") << "start"
                                            << "-0.0005" << 0 << "";
        QTest::newRow("start -0.0006") << "start"
                                       << "-0.0006" << 0 << kStartLow;
        QTest::newRow("start -1e30") << "start"
                                     << "-1e30" << 0 << kStartLow;
        // The forms a float reader takes.
        QTest::newRow("blanks") << "start"
                                << " 14.2 " << 14200 << "";
        QTest::newRow("plus sign") << "start"
                                   << "+7" << 7000 << "";
        QTest::newRow("leading point") << "start"
                                       << ".5" << 500 << "";
        QTest::newRow("trailing point") << "end"
                                        << "5." << 5000 << "";
        QTest::newRow("exponent") << "end"
                                  << "1.42e1" << 14200 << "";
        QTest::newRow("negative exponent") << "start"
                                           << "25E-3" << 25 << "";
        QTest::newRow("bare exponent") << "start"
                                       << "1e" << 0 << "";
        QTest::newRow("inf") << "start"
                             << "inf" << 0 << "";
        // Far beyond 32 bits is too high, never wrapped: 4294967.396 MHz wraps to 100 kHz.
        QTest::newRow("end wraps to 100") << "end"
                                          << "4294967.396" << 0 << kEndHigh;
        QTest::newRow("start 20 digits") << "start"
                                         << "99999999999999999999" << 0 << kStartHigh;
        QTest::newRow("start 1e400") << "start"
                                     << "1e400" << 0 << kStartHigh;
        QTest::newRow("end huge exponent") << "end"
                                           << "1e99999999999999999999" << 0 << kEndHigh;
        QTest::newRow("end tiny") << "end"
                                  << "1e-99999999999999999999" << 0 << kEndLow;

        QTest::newRow("steps 1") << "steps"
                                 << "1" << 0 << kSteps;
        QTest::newRow("steps 2") << "steps"
                                 << "2" << 2 << "";
        QTest::newRow("steps 4000") << "steps"
                                    << "4000" << 4000 << "";
        QTest::newRow("steps 4001") << "steps"
                                    << "4001" << 0 << kSteps;
        QTest::newRow("steps empty") << "steps"
                                     << "" << 0 << kSteps;
        QTest::newRow("steps -500") << "steps"
                                    << "-500" << 0 << kSteps;
        QTest::newRow("steps 1.5") << "steps"
                                   << "1.5" << 0 << kSteps;
        QTest::newRow("steps wraps to 2") << "steps"
                                          << "4294967298" << 0 << kSteps;
        QTest::newRow("steps 30 digits") << "steps"
                                         << "000000000000000000000000000500" << 500 << "";
        QTest::newRow("clock 0") << "clock"
                                 << "0" << 0 << kClock;
        QTest::newRow("clock 1") << "clock"
                                 << "1" << 1 << "";
        QTest::newRow("clock 500000000") << "clock"
                                         << "500000000" << 500000000 << "";
        QTest::newRow("clock 500000001") << "clock"
                                         << "500000001" << 0 << kClock;
        QTest::newRow("clock wraps to 1") << "clock"
                                          << "4294967297" << 0 << kClock;
        QTest::newRow("clock past 64 bits") << "clock"
                                            << "99999999999999999999999" << 0 << kClock;
    }

    void checks() {
        QFETCH(QString, which);
        QFETCH(QString, text);
        QFETCH(int, value);
        QFETCH(QString, message);
        const auto check = Check(which, text);
        QCOMPARE(QString::fromStdString(check.Message), message);
        QCOMPARE(check.Accepted(), message.isEmpty());
        if (check.Accepted()) QCOMPARE(check.Value, value);
    }

    void ddsStepPerKHz_data() {
        QTest::addColumn<int>("clock");
        QTest::addColumn<double>("step");
        QTest::newRow("500 MHz") << 500000000 << 8589.934592;
        QTest::newRow("400 MHz") << 400000000 << 10737.41824;
        QTest::newRow("1 Hz") << 1 << 4294967296000.0;
    }

    void ddsStepPerKHz() {
        QFETCH(int, clock);
        QFETCH(double, step);
        QCOMPARE(orvi::DDSStepPerKHz(clock), step);
    }

    void calibration_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("-0.7") << "-0.7" << -0.7;
        QTest::newRow("3.25") << "3.25" << 3.25;
        QTest::newRow("-.5") << "-.5" << -0.5;
        QTest::newRow("1e1") << "1e1" << 10.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("minus only") << "-" << 0.0;
        QTest::newRow("double minus") << "--1" << 0.0;
        QTest::newRow("two points") << "1.2.3" << 0.0;
        QTest::newRow("comma") << "1,5" << 0.0;
        QTest::newRow("nan") << "nan" << 0.0;
        QTest::newRow("beyond double") << "1e400" << 0.0;
    }

    void calibration() {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(orvi::ReadCalibration(text.toStdString()), value);
    }

    // Within the stated range either side of zero, its ends included; beyond it refused.
    void calibrationBounds_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("-0.7") << "-0.7" << true;
        QTest::newRow("lowest") << "-20" << true;
        QTest::newRow("highest") << "20" << true;
        QTest::newRow("no number as 0 dB") << "x" << true;
        QTest::newRow("just above") << "20.001" << false;
        QTest::newRow("40") << "40" << false;
        QTest::newRow("-300") << "-300" << false;
        QTest::newRow("1e300") << "1e300" << false;
    }
    void calibrationBounds() {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        const orvi::SettingCheck<double> check = orvi::CheckCalRL(text.toStdString());
        QCOMPARE(check.Accepted(), accepted);
        if (accepted)
            QCOMPARE(check.Value, orvi::ReadCalibration(text.toStdString()));
        else
            QCOMPARE(QString::fromStdString(check.Message),
                     QString("R.L. calibration must be between -20 and 20 dB."));
    }

    // The messages and the hint carry the bounds the checks use.
    void messagesNameTheBounds() {
        QCOMPARE(QString::fromStdString(orvi::CheckStartKHz("-1").Message),
                 QString("Frequency can not be lower than 0 MHz."));
        QCOMPARE(QString::fromStdString(orvi::CheckStartKHz("180.001").Message),
                 QString("Frequency can not be higher than 180 MHz."));
        QCOMPARE(QString::fromStdString(orvi::CheckEndKHz("0.0994").Message),
                 QString("Frequency can not be lower than 0.1 MHz."));
        QCOMPARE(QString::fromStdString(orvi::CheckEndKHz("200.001").Message),
                 QString("Frequency can not be higher than 200 MHz."));
        QCOMPARE(QString::fromStdString(orvi::CheckSteps("1").Message),
                 QString("Steps must be between 2 and 4000."));
        QCOMPARE(QString::fromStdString(orvi::CheckDDSClock("0").Message),
                 QString("DDS frequency must be between 1 and 500000000 Hz."));
        QCOMPARE(QString::fromStdString(orvi::StepsHint()), QString("Steps between 2 and 4000"));
        QVERIFY(orvi::CheckSteps(std::to_string(orvi::kStepsMax)).Accepted());
        QVERIFY(!orvi::CheckSteps(std::to_string(orvi::kStepsMax + 1)).Accepted());
    }

    // expected: the character the edit takes; '\0' for swallowed.
    void keyFilters_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expected");
        QTest::newRow("freq digit") << "freq"
                                    << "14" << int('7') << int('7');
        QTest::newRow("freq first point") << "freq"
                                          << "14" << int('.') << int('.');
        QTest::newRow("freq second point") << "freq"
                                           << "14.2" << int('.') << 0;
        QTest::newRow("freq comma to point") << "freq"
                                             << "14" << int(',') << int('.');
        QTest::newRow("freq comma after a point") << "freq"
                                                  << "14.2" << int(',') << 0;
        QTest::newRow("freq minus") << "freq"
                                    << "" << int('-') << 0;
        QTest::newRow("freq letter") << "freq"
                                     << "" << int('e') << 0;
        QTest::newRow("freq space") << "freq"
                                    << "" << int(' ') << 0;
        QTest::newRow("freq backspace") << "freq"
                                        << "14.2" << 8 << 8;
        QTest::newRow("freq ctrl+v") << "freq"
                                     << "14.2" << 22 << 22;
        QTest::newRow("freq code 31") << "freq"
                                      << "" << 31 << 31;
        QTest::newRow("freq non-ascii digit") << "freq"
                                              << "" << 0x0663 << 0;
        QTest::newRow("digit 0") << "digit"
                                 << "" << int('0') << int('0');
        QTest::newRow("digit 9") << "digit"
                                 << "" << int('9') << int('9');
        QTest::newRow("digit point") << "digit"
                                     << "" << int('.') << 0;
        QTest::newRow("digit minus") << "digit"
                                     << "" << int('-') << 0;
        QTest::newRow("digit letter") << "digit"
                                      << "" << int('a') << 0;
        QTest::newRow("digit backspace") << "digit"
                                         << "" << 8 << 8;
        QTest::newRow("digit ctrl+c") << "digit"
                                      << "" << 3 << 3;
        QTest::newRow("cal comma to point") << "cal"
                                            << "1" << int(',') << int('.');
        QTest::newRow("cal second point") << "cal"
                                          << "1.5" << int('.') << int('.');
        QTest::newRow("cal minus") << "cal"
                                   << "1" << int('-') << int('-');
        QTest::newRow("cal digit") << "cal"
                                   << "" << int('5') << int('5');
        QTest::newRow("cal letter") << "cal"
                                    << "" << int('e') << 0;
        QTest::newRow("cal plus") << "cal"
                                  << "" << int('+') << 0;
        QTest::newRow("cal space") << "cal"
                                   << "" << int(' ') << 0;
        QTest::newRow("cal ctrl+z") << "cal"
                                    << "" << 26 << 26;
        QTest::newRow("given comma to point") << "given"
                                              << "1" << int(',') << int('.');
        QTest::newRow("given point") << "given"
                                     << "1" << int('.') << int('.');
        QTest::newRow("given digit") << "given"
                                     << "" << int('7') << int('7');
        QTest::newRow("given minus") << "given"
                                     << "" << int('-') << 0;
        QTest::newRow("given exponent") << "given"
                                        << "1" << int('e') << 0;
        QTest::newRow("given backspace") << "given"
                                         << "12" << 8 << 8;
    }

    void keyFilters() {
        QFETCH(QString, filter);
        QFETCH(QString, text);
        QFETCH(int, key);
        QFETCH(int, expected);
        const auto k = static_cast<char16_t>(key);
        char16_t result = 0;
        if (filter == "freq")
            result = orvi::FilterFrequencyKey(k, text.toStdU16String());
        else if (filter == "digit")
            result = orvi::FilterDigitKey(k);
        else if (filter == "given")
            result = orvi::FilterGivenValueKey(k);
        else
            result = orvi::FilterCalibrationKey(k);
        QCOMPARE(int(result), expected);
    }
};

QTEST_APPLESS_MAIN(TestSettingsChecks)
} // namespace test_settings_checks
#include "test_settings_checks.moc"
