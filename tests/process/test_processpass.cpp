// SPDX-License-Identifier: GPL-3.0-or-later
// The processing pass on the main window: a sweep in WorkBuf announced by VNA_PROCESSDATA, the list,
// the value rows and the L/C calculator, through the window's own event path.
#include "../formdriver.h"
#include "core/conversion.h"
#include "core/readouts.h"
#include "gui/mainform.h"
#include "rowtexts.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <functional>
#include <memory>

namespace test_processpass {

namespace {

using TSampleFn = std::function<std::pair<int, int>(int32_t)>; // point -> (phase word, magnitude word)

const QStringList kKeys{"F", "SWR", "RL", "Phase", "Z", "Rs", "Xs", "L", "C", "Q"};
const QStringList kEmptyRow{"", "", "", "", "", "", "", "", "", ""};
const QStringList kWorkedRow{"14.000", "1.47",  "14.5", "52.7",  "62.62",
                             "59.77",  "18.68", "0.2",  "608.6", "0.3"};
const QString kInfText = QString::fromUtf8(orvi::kInfinityText);
const int32_t kClockHz = 400000000;

// What the sweep thread does: the sweep is handed over, then the window's message is served.
void Deliver(TMainForm& Form, int32_t Start, int32_t End, int32_t Steps, const TSampleFn& Sample) {
    DeliverSweep(Form, {Start, End, Steps, kClockHz}, SweepBytes(Steps, Sample));
}

// 10 to 20 MHz in 0.1 MHz steps: point 40 is exactly 14 MHz and holds the worked point; point 70
// (17 MHz) has the lowest SWR.
constexpr int32_t kStart = 10000;
constexpr int32_t kEnd = 20000;
constexpr int32_t kSteps = 100;
std::pair<int, int> TestSweep(int32_t I) {
    return I == 70 ? std::pair{512, 800} : std::pair{300, 600};
}
// The column of point 40 of that sweep at design size: 90 + Round(9.88 x 40).
constexpr int kColumn14MHz = 485;

QStringList Row(const TMainForm& Form, const QString& Prefix) {
    QStringList texts;
    for (const QString& key : kKeys) {
        const auto* label = Control<QLabel>(Form, Prefix + key);
        if (!label) return {"missing label " + Prefix + key};
        texts << label->text();
    }
    return texts;
}

QString Text(const TMainForm& Form, const char* Name) {
    return Control<QLabel>(Form, Name)->text();
}

} // namespace

class TestProcessPass : public QObject {
    Q_OBJECT

    std::unique_ptr<TMainForm> Form;

    // Marker 1 placed by mouse on an earlier sweep at 14 MHz; its frequency decides from then on.
    void PlaceMarker1At14MHz() {
        Deliver(*Form, kStart, kEnd, kSteps, [](int32_t) { return std::pair{0, 0}; });
        ClickPlot(*Form, Qt::LeftButton, kColumn14MHz);
        QCOMPARE(Text(*Form, "marker1_F"), QStringLiteral("14.000"));
    }

    void Click(const char* Name) { Control<QAbstractButton>(*Form, Name)->click(); }

private slots:
    void init() {
        Form = std::make_unique<TMainForm>();
        Form->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form.get()));
    }
    void cleanup() { Form.reset(); }

    // A pass before the first sweep's message converts nothing, even with bytes handed over.
    void passWithoutDataTouchesNothing() {
        const std::vector<uint8_t> bytes(kWorkBufSize, 0x11);
        HandOverSweep(*Form, {kStart, kEnd, 4000, kClockHz}, bytes);
        QCoreApplication::removePostedEvents(&Form->Session(), TMainForm::VNA_PROCESSDATA);
        Click("cbRL"); // a plot check box runs a pass
        QCOMPARE(Form->Points().Count(), 0);
        QCOMPARE(Form->MarkerLowSWRColumn(), -1);
        QCOMPARE(Form->Marker1Column(), -1);
        for (const char* prefix : {"lowswr_", "marker1_", "marker2_"})
            QCOMPARE(Row(*Form, prefix), kEmptyRow);
        QCOMPARE(Text(*Form, "lblCalcCorLfreq"), QString());
        QCOMPARE(Text(*Form, "lblResultCalcLorC"), QString());
        QCOMPARE(Form->ComposedPicture().size(), Control<QWidget>(*Form, "Panel")->size());
    }

    void postedSweepFillsListAndRows() {
        PlaceMarker1At14MHz();
        Deliver(*Form, kStart, kEnd, kSteps, TestSweep);
        QCOMPARE(Form->Points().Count(), kSteps);
        QCOMPARE(Form->Marker1Column(), kColumn14MHz);
        QCOMPARE(Form->MarkerLowSWRColumn(), 90 + 692); // 9.88 x 70 = 691.6
        QCOMPARE(Form->Points().Get(40)->FADCAngle, 300);
        QCOMPARE(Form->Points().Get(70)->FADCMagnitude, 800);

        QCOMPARE(Row(*Form, "marker1_"), kWorkedRow);
        const QStringList low = Row(*Form, "lowswr_");
        QCOMPARE(low.first(), QStringLiteral("17.000"));
        QCOMPARE(low, Texts(orvi::FormatValueRow(*Form->Points().Get(70))));
        QCOMPARE(Row(*Form, "marker2_"), kEmptyRow);
        QCOMPARE(Text(*Form, "lblCalcCorLfreq"), QStringLiteral("14.000"));
        QCOMPARE(Text(*Form, "lblResultCalcLorC"), QStringLiteral("1.292"));
    }

    void listHoldsOnePointPerStep_data() {
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("count");
        QTest::newRow("2") << 2 << 2;
        QTest::newRow("4000") << 4000 << 4000;
        QTest::newRow("beyond the work buffer") << 4001 << 4000;
    }
    void listHoldsOnePointPerStep() {
        QFETCH(int, steps);
        QFETCH(int, count);
        Deliver(*Form, 100, 30000, steps, [](int32_t i) { return std::pair{i % 1024, 1023 - i % 1024}; });
        QCOMPARE(Form->Points().Count(), count);
        QCOMPARE(Form->Points().Get(count - 1)->FADCAngle, (count - 1) % 1024);
    }

    // A changed calibration takes effect at the next pass on the sweep already held.
    void calibrationMovesEveryReturnLoss_data() {
        QTest::addColumn<bool>("byResize");
        QTest::newRow("plot check box") << false;
        QTest::newRow("panel resize") << true;
    }
    void calibrationMovesEveryReturnLoss() {
        QFETCH(bool, byResize);
        Deliver(*Form, 100, 30000, 500, [](int32_t i) { return std::pair{(i * 3) % 1024, (i * 7) % 1024}; });
        std::vector<double> before;
        for (int32_t i = 0; i < Form->Points().Count(); ++i)
            before.push_back(Form->Points().Get(i)->FReturnLoss);

        QVERIFY(EnterSetting(*Form, "eCalRL", "1.3"));
        QCOMPARE(Form->Points().Get(0)->FReturnLoss, before[0]); // leaving the edit alone runs no pass
        if (byResize)
            Form->resize(Form->width() + 40, Form->height() + 30);
        else
            Click("cbZ");
        QCOMPARE(Form->Points().Count(), 500);
        for (int32_t i = 0; i < 500; ++i)
            QVERIFY2(std::fabs(Form->Points().Get(i)->FReturnLoss - before[static_cast<size_t>(i)] - 2.0) <
                         1e-9,
                     qPrintable(QStringLiteral("point %1").arg(i)));
        QCOMPARE(Form->ComposedPicture().size(), Control<QWidget>(*Form, "Panel")->size());
    }

    // Exactly 0 dB everywhere: no point has a finite SWR, so there is no lowest-SWR point to show.
    void noQualifyingPointEmptiesTheLowestRow() {
        PlaceMarker1At14MHz();
        Deliver(*Form, kStart, kEnd, kSteps, TestSweep);
        QCOMPARE(Form->MarkerLowSWRColumn(), 90 + 692);

        QVERIFY(EnterSetting(*Form, "eCalRL", "0.078125"));
        Deliver(*Form, kStart, kEnd, kSteps, [](int32_t) { return std::pair{0, 340}; });
        QCOMPARE(Form->Points().Count(), kSteps);
        QCOMPARE(Form->MarkerLowSWRColumn(), -1);
        QCOMPARE(Row(*Form, "lowswr_"), kEmptyRow);
        QCOMPARE(Row(*Form, "marker1_"), (QStringList{"14.000", kInfText, "0.0", "0.0", kInfText, kInfText,
                                                      kInfText, kInfText, "0.0", kInfText}));
    }

    void markerOutsideTheNewSweepTurnsOff() {
        Deliver(*Form, 10000, 30000, 200, TestSweep);
        ClickPlot(*Form, Qt::RightButton, 90 + 741); // 4.94 x 150 = 741: point 150, 25 MHz
        QCOMPARE(Row(*Form, "marker2_").first(), QStringLiteral("25.000"));
        Deliver(*Form, 10000, 30000, 200, TestSweep);
        QCOMPARE(Form->Marker2Column(), 90 + 741);
        QCOMPARE(Row(*Form, "marker2_").first(), QStringLiteral("25.000"));

        Deliver(*Form, kStart, kEnd, kSteps, TestSweep);
        QCOMPARE(Form->Marker2Column(), -1);
        QCOMPARE(Row(*Form, "marker2_"), kEmptyRow);
        // Back on a sweep that covers 25 MHz the marker stays off: it was turned off, not hidden.
        Deliver(*Form, 10000, 30000, 200, TestSweep);
        QCOMPARE(Form->Marker2Column(), -1);
        // Marker 1 was never placed: off, and the calculator has no frequency.
        QCOMPARE(Row(*Form, "marker1_"), kEmptyRow);
        QCOMPARE(Text(*Form, "lblCalcCorLfreq"), QStringLiteral("0.000"));
        QCOMPARE(Text(*Form, "lblResultCalcLorC"), QString());
    }

    // The unplaced marker is not mapped onto the 0 MHz point of a sweep from 0 MHz.
    void unplacedMarkerStaysOffOnASweepFromZero() {
        Deliver(*Form, 0, 30000, 300, TestSweep);
        QCOMPARE(Form->Marker1Column(), -1);
        QCOMPARE(Row(*Form, "marker1_"), kEmptyRow);
    }

    // The mode swaps the captions at once; the result follows at the next pass, not before.
    void modeSwapsCaptions() {
        PlaceMarker1At14MHz();
        Deliver(*Form, kStart, kEnd, kSteps, TestSweep);
        const std::vector<uint8_t> newer = SweepBytes(kSteps, [](int32_t) { return std::pair{300, 600}; });
        HandOverSweep(*Form, {kStart, kEnd, kSteps, kClockHz}, newer);
        QCoreApplication::removePostedEvents(&Form->Session(), TMainForm::VNA_PROCESSDATA);
        Click("rbCalcC");
        const auto captions = [this] {
            return QStringList{Text(*Form, "Label20"), Text(*Form, "Label21"), Text(*Form, "Label25"),
                               Text(*Form, "Label27")};
        };
        QCOMPARE(captions(), (QStringList{"L", "uH", "C", "pF"}));
        QCOMPARE(Form->MarkerLowSWRColumn(), 90 + 692); // no pass yet: the newer sweep is not taken
        Click("cbSWR");
        QCOMPARE(Form->MarkerLowSWRColumn(), 90 + 978); // the newer sweep: all equal, the last (99) wins
        QCOMPARE(Text(*Form, "lblResultCalcLorC"), QStringLiteral("1.292")); // 100 uH with about 1.29 pF
        Click("rbCalcL");
        QCOMPARE(captions(), (QStringList{"C", "pF", "L", "uH"}));
    }

    void givenValueKeys_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::newRow("comma becomes a point") << "1,5"
                                               << "1.5";
        QTest::newRow("no sign, letters or exponent") << "-1a2e+3"
                                                      << "123";
        QTest::newRow("backspace still works") << "12\b7"
                                               << "17";
    }
    void givenValueKeys() {
        QFETCH(QString, keys);
        QFETCH(QString, text);
        auto* edit = Control<QLineEdit>(*Form, "eCorL");
        edit->clear();
        QTest::keyClicks(edit, keys);
        QCOMPARE(edit->text(), text);
    }

    void givenValueOnLeavingTheEdit_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("given");
        QTest::addColumn<QString>("result");
        QTest::newRow("number") << "1" << 1.0 << "129.24";
        QTest::newRow("empty") << "" << 0.0 << "";
        QTest::newRow("two points") << "1.2.3" << 0.0 << "";
        QTest::newRow("pasted letters") << "abc" << 0.0 << "";
        QTest::newRow("pasted infinity") << "inf" << 0.0 << "";
    }
    void givenValueOnLeavingTheEdit() {
        QFETCH(QString, text);
        QFETCH(double, given);
        QFETCH(QString, result);
        PlaceMarker1At14MHz();
        Deliver(*Form, kStart, kEnd, kSteps, TestSweep);
        Form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form.get()));
        auto* edit = Control<QLineEdit>(*Form, "eCorL");
        edit->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(edit->hasFocus());
        edit->setText(text); // as pasted: the key filter does not see it
        Control<QWidget>(*Form, "btnStart")->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(!edit->hasFocus());
        QCOMPARE(edit->text(), text);
        QCOMPARE(Text(*Form, "lblResultCalcLorC"), QStringLiteral("1.292")); // no pass yet
        Click("cbSWR");
        QCOMPARE(Text(*Form, "lblResultCalcLorC"), result);
        QCOMPARE(result, QString::fromStdString(orvi::CalcResultText(orvi::TCalcMode::L, given, 14.0)));
    }
};

QTEST_MAIN(TestProcessPass)
} // namespace test_processpass
#include "test_processpass.moc"
