// SPDX-License-Identifier: GPL-3.0-or-later
// The cable list: the shipped one, the reading of a file line by line with its refusals, and a cable's
// loss between and beyond its figures.
#include "core/cables.h"
#include "core/dtf.h"
#include "core/readfile.h"

#include <QFile>
#include <QtTest>
#include <cmath>

using namespace orvi;

namespace test_cables {

namespace {

TCableList ShippedList() {
    const TFileRead file = ReadRegularFile(ORVI_CABLES_FILE, kMaxCableFileBytes);
    if (!file.Ok()) qFatal("%s", file.Message.c_str());
    return ReadCableList(file.Bytes);
}

} // namespace

class TestCables : public QObject {
    Q_OBJECT

private slots:
    void shippedListIsClean() {
        const TCableList list = ShippedList();
        for (const auto& issue : list.Issues)
            qWarning("%s", issue.Message.c_str());
        QVERIFY(list.Issues.empty());
        QStringList names;
        for (const TCable& c : list.Cables)
            names << QString::fromStdString(c.Name);
        QCOMPARE(names, (QStringList{"RG-58", "RG-174", "RG-213", "RG-8X", "LMR-400", "Aircell 7",
                                     "Ecoflex 10", "RG-6", "300 ohm twin lead", "450 ohm ladder line"}));
        const std::optional<TCable> rg58 = FindCable(list, "RG-58");
        QVERIFY(rg58);
        QCOMPARE(rg58->VelocityFactor, 0.66);
        QCOMPARE(rg58->Ohms, 50.0);
        QCOMPARE(rg58->Losses.front(), (TCableLoss{1.0, 1.3}));
        QVERIFY(!FindCable(list, "RG-59"));
        // A cable loses more at a higher frequency, and the thick ones less than the thin ones.
        for (const TCable& c : list.Cables)
            for (double mhz : {1.0, 3.5, 14.0, 50.0, 144.0})
                QVERIFY(CableLossDbPer100m(c, mhz) < CableLossDbPer100m(c, 2.0 * mhz));
        QVERIFY(CableLossDbPer100m(*FindCable(list, "RG-213"), 14.0) < CableLossDbPer100m(*rg58, 14.0));
        QVERIFY(CableLossDbPer100m(*rg58, 14.0) < CableLossDbPer100m(*FindCable(list, "RG-174"), 14.0));
    }

    void lines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cables");
        QTest::addColumn<QString>("issue"); // the first issue's message, or empty
        QTest::newRow("good, comment and blank lines")
            << "# list\n\nRG-58 | 0.66 | 50 | 10:4.6 100:15.7  # thin\n"
            << 1 << "";
        QTest::newRow("a comma in a number")
            << "Aircell 7 | 0,83 | 50 | 10:2.1\n"
            << 0 << "Line 1: velocity factor \"0,83\": The velocity factor must lie between 0.1 and 1.";
        QTest::newRow("three fields")
            << "RG-58 | 0.66 | 10:4.6\n"
            << 0
            << "Line 1: a cable needs four fields between \"|\": the name, the velocity "
               "factor, the impedance in ohms and the losses.";
        QTest::newRow("no name") << " | 0.66 | 50 | 10:4.6\n"
                                 << 0
                                 << "Line 1: a cable needs four fields between \"|\": the name, the velocity "
                                    "factor, the impedance in ohms and the losses.";
        QTest::newRow("velocity factor above 1")
            << "X | 1.2 | 50 | 10:1\n"
            << 0 << "Line 1: velocity factor \"1.2\": The velocity factor must lie between 0.1 and 1.";
        QTest::newRow("impedance 0")
            << "X | 0.66 | 0 | 10:1\n"
            << 0
            << "Line 1: impedance \"0\": the impedance must lie above 0 and at most 1000 "
               "ohms.";
        QTest::newRow("loss without colon") << "X | 0.66 | 50 | 10=1\n"
                                            << 0 << "Line 1: loss \"10=1\": a loss is MHz:dB, e.g. 10:4.6.";
        QTest::newRow("negative loss")
            << "X | 0.66 | 50 | 10:-1\n"
            << 0
            << "Line 1: loss \"10:-1\": the frequency must lie above 0 and at most "
               "100000 MHz, the loss from 0 to below 10000 dB per 100 m.";
        QTest::newRow("falling frequencies") << "X | 0.66 | 50 | 10:1 5:0.8\n"
                                             << 0 << "Line 1: loss \"5:0.8\": the frequencies must rise.";
        QTest::newRow("no loss") << "X | 0.66 | 50 | \n"
                                 << 0 << "Line 1: a cable needs at least one loss, MHz:dB.";
        QTest::newRow("twice, the second on line 3") << "X | 0.66 | 50 | 10:1\n\nX | 0.8 | 50 | 10:1\n"
                                                     << 1 << "Line 3: \"X\" is listed twice.";
        QTest::newRow("name of 41 characters") << QString(41, 'N') + " | 0.66 | 50 | 10:1\n"
                                               << 0 << "Line 1: name too long: at most 40 characters.";
        QTest::newRow("name of 40 characters of two bytes")
            << QString(40, QChar(0x00E9)) + " | 0.66 | 50 | 10:1\n"
            << 1 << "";
        QTest::newRow("losses that rise to infinity")
            << "X | 0.66 | 50 | 1:0.0001 1.0001:9999\n"
            << 0
            << "Line 1: the losses given reach 10000 dB per 100 m or more at 200 MHz: give figures nearer "
               "that frequency.";
        QTest::newRow("losses that rise towards DC")
            << "X | 0.66 | 50 | 1:9000 1.5:100\n"
            << 0
            << "Line 1: the losses given reach 10000 dB per 100 m or more at 0.001 MHz: give figures nearer "
               "that frequency.";
        QTest::newRow("a linear stretch that rises steeply")
            << "X | 0.66 | 50 | 1:0 1.001:9999\n"
            << 0
            << "Line 1: the losses given reach 10000 dB per 100 m or more at 200 MHz: give figures nearer "
               "that frequency.";
        QTest::newRow("a bad line among good ones")
            << "A | 0.66 | 50 | 10:1\nB | x | 50 | 10:1\nC | 0.8 | 75 | 10:2\n"
            << 2 << "Line 2: velocity factor \"x\": The velocity factor must lie between 0.1 and 1.";
    }
    void lines() {
        QFETCH(QString, text);
        QFETCH(int, cables);
        QFETCH(QString, issue);
        const QByteArray bytes = text.toUtf8();
        const TCableList list = ReadCableList(std::string_view(bytes.constData(), size_t(bytes.size())));
        QCOMPARE(int(list.Cables.size()), cables);
        QCOMPARE(list.Issues.empty() ? QString() : QString::fromStdString(list.Issues.front().Message),
                 issue);
        if (!list.Issues.empty())
            QVERIFY(QString::fromStdString(CableIssuesText(list.Issues, "/home/me/cables.txt"))
                        .startsWith("These lines of the cable list \"/home/me/cables.txt\" were left out:\n" +
                                    issue));
    }

    void lossOverFrequency_data() {
        QTest::addColumn<QString>("losses");
        QTest::addColumn<double>("mhz");
        QTest::addColumn<double>("db");
        QTest::newRow("at a figure") << "10:4 40:8" << 10.0 << 4.0;
        // 4 to 8 dB over 10 to 40 MHz: the loss grows with the square root of the frequency there.
        QTest::newRow("between, as a power") << "10:4 40:8" << 20.0 << 4.0 * std::sqrt(2.0);
        QTest::newRow("below the first, along the first two") << "10:4 40:8" << 2.5 << 2.0;
        QTest::newRow("above the last, along the last two") << "1:1 10:4 40:8" << 160.0 << 16.0;
        QTest::newRow("one figure: the square root") << "10:4" << 90.0 << 12.0;
        QTest::newRow("a figure of 0: linear") << "1:0 3:1" << 2.0 << 0.5;
    }
    void lossOverFrequency() {
        QFETCH(QString, losses);
        QFETCH(double, mhz);
        QFETCH(double, db);
        const QByteArray line = ("L | 0.66 | 50 | " + losses).toUtf8();
        const TCableList list = ReadCableList(std::string_view(line.constData(), size_t(line.size())));
        QCOMPARE(list.Cables.size(), size_t{1});
        QVERIFY(std::fabs(CableLossDbPer100m(list.Cables.front(), mhz) - db) < 1e-12);
    }
};

QTEST_GUILESS_MAIN(TestCables)
} // namespace test_cables
#include "test_cables.moc"
