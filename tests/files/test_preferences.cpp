// SPDX-License-Identifier: GPL-3.0-or-later
// The table of remembered values: keys, defaults, checks and the round trip through stored texts.
#include "core/preferences.h"
#include "core/settings.h"

#include <QtTest>
#include <map>
#include <set>

namespace test_preferences {

namespace {

using TStore = std::map<std::string, std::string, std::less<>>;

orvi::TPreferences Load(const TStore& Store, std::vector<orvi::TIgnoredPreference>* Ignored = nullptr) {
    return orvi::LoadPreferences(
        [&](std::string_view Key) -> std::optional<std::string> {
            const auto it = Store.find(Key);
            return it == Store.end() ? std::nullopt : std::optional<std::string>(it->second);
        },
        Ignored);
}

TStore StoreOf(const orvi::TPreferences& P) {
    TStore store;
    for (auto& [key, text] : orvi::StoredTexts(P))
        store.emplace(std::string(key), text);
    return store;
}

orvi::TPreferences Changed() {
    orvi::TPreferences p;
    p.PortPath = "/dev/ttyUSB1";
    p.PortSerial = "A50285BI";
    p.StartKHz = 14000;
    p.EndKHz = 14350;
    p.Steps = 4000;
    p.DDSClockHz = 399999987;
    p.CalRL = -0.1 - 0.2; // a value with no short decimal text
    p.Curves = {false, true, false, false, true, true};
    p.CalcMode = orvi::TCalcMode::C;
    p.CalcValue = 2.2e-3;
    p.Geometry = orvi::TWindowGeometry{-20, 35, 1217, 804};
    p.ExportFolder = "/home/me/Antennen/Dipol Ü";
    p.IaruRegion = 3;
    p.CalibrationFile = "/home/me/Kalibrierung Ü.cal";
    p.UseCalibration = false;
    p.CalibrationSweeps = 16;
    p.MarkerHintSeen = true;
    p.FrequencyAxis = false;
    p.SwrTop = 1.5;
    p.ImpedanceTop = 2000;
    p.LogFrequency = true;
    p.RemoteListen = "[::1]:5025";
    return p;
}

} // namespace

class TestPreferences : public QObject {
    Q_OBJECT

private slots:
    void tableCoversEveryField() {
        const auto table = orvi::PreferenceTable();
        QCOMPARE(int(table.size()), int(orvi::TPrefField::RemoteListen) + 1);
        std::set<std::string_view> keys;
        for (size_t i = 0; i < table.size(); ++i) {
            QCOMPARE(int(table[i].Field), int(i));
            QCOMPARE(&orvi::PreferenceOf(table[i].Field), &table[i]);
            QVERIFY(keys.insert(table[i].Key).second);
        }
    }

    // A first run shows the window's start values, and every default passes its own check.
    void defaults() {
        std::vector<orvi::TIgnoredPreference> ignored;
        const orvi::TPreferences p = Load({}, &ignored);
        QVERIFY(ignored.empty());
        QVERIFY(p == orvi::TPreferences{});
        QCOMPARE(p.StartKHz, 100);
        QCOMPARE(p.EndKHz, 30000);
        QCOMPARE(p.Steps, 500);
        QCOMPARE(p.DDSClockHz, 400000000);
        QCOMPARE(p.CalRL, -0.7);
        QVERIFY((p.Curves == orvi::TCurveSet{true, false, true, true, false, false}));
        QVERIFY(p.CalcMode == orvi::TCalcMode::L);
        QCOMPARE(p.CalcValue, 100.0);
        QVERIFY(!p.Geometry);
        QVERIFY(p.PortPath.empty() && p.PortSerial.empty() && p.ExportFolder.empty());
        QCOMPARE(p.IaruRegion, 1);
        QVERIFY(!p.MarkerHintSeen);
        QCOMPARE(p.SwrTop, 10.0);
        QCOMPARE(p.ImpedanceTop, 400.0);
        for (const auto& pref : orvi::PreferenceTable()) {
            orvi::TPreferences into = Changed();
            QCOMPARE(QString::fromStdString(pref.Check(pref.Text(orvi::TPreferences{}), into)), QString());
            QCOMPARE(pref.Text(into), pref.Text(orvi::TPreferences{}));
        }
        // The stored start and end are the edits' own MHz texts.
        QCOMPARE(StoreOf(p).at("sweep/start"), std::string("0.1"));
        QCOMPARE(StoreOf(p).at("sweep/end"), std::string("30"));
    }

    void roundTrip() {
        const orvi::TPreferences changed = Changed();
        std::vector<orvi::TIgnoredPreference> ignored;
        const orvi::TPreferences back = Load(StoreOf(changed), &ignored);
        QVERIFY(ignored.empty());
        QVERIFY(back == changed);
        QVERIFY(back.CalRL == -0.1 - 0.2);
    }

    // A stored text that fails its field's check gives that field's default, says why, and leaves
    // every other field as stored.
    void corruptValue_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("start above 180 MHz") << "sweep/start"
                                             << "180.001"
                                             << "Frequency can not be higher than 180 MHz.";
        QTest::newRow("start below 0") << "sweep/start"
                                       << "-1"
                                       << "Frequency can not be lower than 0 MHz.";
        QTest::newRow("start no number") << "sweep/start"
                                         << ""
                                         << "The value is not a number.";
        QTest::newRow("end below 0.1 MHz") << "sweep/end"
                                           << "0.05"
                                           << "Frequency can not be lower than 0.1 MHz.";
        QTest::newRow("end far too high") << "sweep/end"
                                          << "1e30"
                                          << "Frequency can not be higher than 200 MHz.";
        QTest::newRow("steps 4001") << "sweep/steps"
                                    << "4001"
                                    << "Steps must be between 2 and 4000.";
        QTest::newRow("steps not whole") << "sweep/steps"
                                         << "500.5"
                                         << "Steps must be between 2 and 4000.";
        QTest::newRow("steps past 32 bits") << "sweep/steps"
                                            << "4294967796"
                                            << "Steps must be between 2 and 4000.";
        QTest::newRow("clock 0") << "sweep/ddsClock"
                                 << "0"
                                 << "DDS frequency must be between 1 and 500000000 Hz.";
        QTest::newRow("clock text") << "sweep/ddsClock"
                                    << "fast"
                                    << "The value is not a number.";
        QTest::newRow("calibration in use: yes") << "calibration/use"
                                                 << "yes"
                                                 << "Using the calibration must be on or off.";
        QTest::newRow("frequency axis: 1") << "plot/frequencyAxis"
                                           << "1"
                                           << "The frequency axis must be on or off.";
        QTest::newRow("sweeps per standard 0") << "calibration/sweeps"
                                               << "0"
                                               << "The sweeps per standard must be between 1 and 64.";
        QTest::newRow("sweeps per standard 65") << "calibration/sweeps"
                                                << "65"
                                                << "The sweeps per standard must be between 1 and 64.";
        QTest::newRow("calibration text") << "sweep/calibration"
                                          << "-0,7"
                                          << "The value is not a number.";
        QTest::newRow("calibration beyond double") << "sweep/calibration"
                                                   << "1e999"
                                                   << "The value is not a number.";
        QTest::newRow("calibration 40 dB") << "sweep/calibration"
                                           << "40"
                                           << "R.L. calibration must be between -20 and 20 dB.";
        QTest::newRow("unknown curve") << "plot/curves"
                                       << "SWR Smith"
                                       << "Unknown curve \"Smith\".";
        QTest::newRow("mode lower case") << "calculator/mode"
                                         << "l"
                                         << "The calculator's mode must be L or C.";
        QTest::newRow("calculator value inf") << "calculator/value"
                                              << "inf"
                                              << "The value is not a number.";
        QTest::newRow("geometry three numbers") << "window/geometry"
                                                << "1 2 3"
                                                << "four whole numbers";
        QTest::newRow("geometry zero width") << "window/geometry"
                                             << "0 0 0 10"
                                             << "four whole numbers";
        QTest::newRow("geometry far off") << "window/geometry"
                                          << "-100001 0 800 600"
                                          << "four whole numbers";
        QTest::newRow("port with a line end") << "port/path"
                                              << "/dev/tty\nUSB0"
                                              << "control characters";
        QTest::newRow("serial far too long") << "port/serial" << QString(5000, 'A') << "too long";
        QTest::newRow("folder with a NUL") << "export/folder" << QString("/tmp") + QChar(0) + "x"
                                           << "control characters";
        QTest::newRow("marker hint seen: yes") << "plot/markerHintSeen"
                                               << "yes"
                                               << "Whether the marker hint was seen must be on or off.";
        QTest::newRow("SWR top not offered") << "plot/swrTop"
                                             << "4"
                                             << "The SWR scale's top must be one of 1.5, 2, 3, 5, 10.";
        QTest::newRow("impedance top no number") << "plot/impedanceTop"
                                                 << "many"
                                                 << "The impedance scale's top must be one of 100, 200, 400, "
                                                    "500, 1000, 2000.";
        QTest::newRow("region 4") << "bands/region"
                                  << "4"
                                  << "The IARU region must be 1, 2 or 3.";
    }
    void corruptValue() {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QString, message);
        TStore store = StoreOf(Changed());
        store[key.toStdString()] = text.toStdString();
        std::vector<orvi::TIgnoredPreference> ignored;
        const orvi::TPreferences got = Load(store, &ignored);
        QCOMPARE(int(ignored.size()), 1);
        QCOMPARE(QString::fromUtf8(ignored[0].Key.data(), int(ignored[0].Key.size())), key);
        QVERIFY2(QString::fromStdString(ignored[0].Message).contains(message), ignored[0].Message.c_str());
        // That one field is the default, the others are as stored.
        const TStore gotStore = StoreOf(got);
        const TStore defaults = StoreOf(orvi::TPreferences{});
        const TStore changed = StoreOf(Changed());
        for (const auto& [k, v] : gotStore)
            QCOMPARE(v, k == key.toStdString() ? defaults.at(k) : changed.at(k));
    }

    // Texts a hand may write that pass the typed checks.
    void acceptedText_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored"); // what is stored for the value read
        QTest::newRow("start halves to even") << int(orvi::TPrefField::Start) << "0.0025"
                                              << "0.002";
        QTest::newRow("start with blanks") << int(orvi::TPrefField::Start) << " 14 "
                                           << "14";
        QTest::newRow("end 200") << int(orvi::TPrefField::End) << "200"
                                 << "200";
        QTest::newRow("steps 2") << int(orvi::TPrefField::Steps) << "2"
                                 << "2";
        QTest::newRow("clock top") << int(orvi::TPrefField::DDSClock) << "500000000"
                                   << "500000000";
        QTest::newRow("calibration positive") << int(orvi::TPrefField::CalRL) << "+1.5"
                                              << "1.5";
        QTest::newRow("no curves") << int(orvi::TPrefField::Curves) << ""
                                   << "";
        QTest::newRow("curves in any order, twice") << int(orvi::TPrefField::Curves) << "Rs  SWR Rs"
                                                    << "SWR Rs";
        QTest::newRow("mode C") << int(orvi::TPrefField::CalcMode) << "C"
                                << "C";
        QTest::newRow("no geometry") << int(orvi::TPrefField::Geometry) << ""
                                     << "";
        QTest::newRow("geometry left of the screen") << int(orvi::TPrefField::Geometry) << "-50 -10 800 600"
                                                     << "-50 -10 800 600";
        QTest::newRow("region 2") << int(orvi::TPrefField::IaruRegion) << "2"
                                  << "2";
    }
    void acceptedText() {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(QString, stored);
        const auto f = orvi::TPrefField(field);
        orvi::TPreferences into;
        const std::string t = text.toStdString();
        QCOMPARE(QString::fromStdString(orvi::ReadPreference(f, std::string_view(t), into)), QString());
        QCOMPARE(QString::fromStdString(orvi::PreferenceOf(f).Text(into)), stored);
    }

    // ReadPreference gives the default when nothing is stored, whatever the field held before.
    void nothingStoredGivesDefault() {
        for (const auto& pref : orvi::PreferenceTable()) {
            orvi::TPreferences into = Changed();
            QCOMPARE(QString::fromStdString(orvi::ReadPreference(pref.Field, std::nullopt, into)), QString());
            QCOMPARE(pref.Text(into), pref.Text(orvi::TPreferences{}));
        }
    }

    void placeInside_data() {
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("placed");
        const QRect screen(0, 0, 1920, 1050);
        QTest::newRow("inside stays") << QRect(100, 50, 1217, 804) << screen << QRect(100, 50, 1217, 804);
        QTest::newRow("off the left") << QRect(-300, 50, 1217, 804) << screen << QRect(0, 50, 1217, 804);
        QTest::newRow("off the bottom right")
            << QRect(1500, 900, 1217, 804) << screen << QRect(703, 246, 1217, 804);
        QTest::newRow("on a screen that is gone")
            << QRect(4000, 2000, 1217, 804) << screen << QRect(703, 246, 1217, 804);
        QTest::newRow("larger than the screen")
            << QRect(10, 10, 2500, 1400) << screen << QRect(0, 0, 1920, 1050);
        QTest::newRow("second screen with an offset")
            << QRect(0, -500, 800, 600) << QRect(1920, -200, 1280, 1024) << QRect(1920, -200, 800, 600);
        QTest::newRow("inside a screen with an offset stays")
            << QRect(2000, 0, 800, 600) << QRect(1920, -200, 1280, 1024) << QRect(2000, 0, 800, 600);
    }
    void placeInside() {
        QFETCH(QRect, window);
        QFETCH(QRect, screen);
        QFETCH(QRect, placed);
        const auto g = orvi::PlaceInside({window.x(), window.y(), window.width(), window.height()},
                                         {screen.x(), screen.y(), screen.width(), screen.height()});
        QCOMPARE(QRect(g.Left, g.Top, g.Width, g.Height), placed);
    }
};

QTEST_GUILESS_MAIN(TestPreferences)
} // namespace test_preferences
#include "test_preferences.moc"
