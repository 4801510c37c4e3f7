// The processing pass on the main window: a sweep in WorkBuf announced by VNA_PROCESSDATA, the list,
// the value rows and the L/C calculator, through the window's own event path.
#include "rowtexts.h"
#include "core/readouts.h"
#include "mainform.h"
#include "panelplus.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <functional>
#include <memory>
#include <mutex>

namespace {

using TSampleFn = std::function<std::pair<int, int>(int32_t)>; // point -> (phase word, magnitude word)

const QStringList kKeys{"F", "SWR", "RL", "Phase", "Z", "Rs", "Xs", "L", "C", "Q"};
const QStringList kEmptyRow{"", "", "", "", "", "", "", "", "", ""};
const QStringList kWorkedRow{"14.000", "1.47",  "14.5", "52.7",  "62.62",
                             "59.77",  "18.68", "0.2",  "608.6", "0.3"};
const QString kInfText = QString::fromUtf8(orvi::kInfinityText);

// What the sweep thread does: the sweep goes into WorkBuf under CS, then the message is posted.
void Deliver(TMainForm& Form, int32_t Start, int32_t End, int32_t Steps, const TSampleFn& Sample) {
    {
        std::lock_guard<std::recursive_mutex> lock(Form.CS);
        Form.FStart = Start;
        Form.FEnd = End;
        Form.FSteps = Steps;
        for (int32_t i = 0; i < std::min(Steps, kWorkBufSize / 4); ++i) {
            const auto [phase, magnitude] = Sample(i);
            uint8_t* p = Form.WorkBuf.get() + 4 * i;
            p[0] = static_cast<uint8_t>(phase & 0xFF);
            p[1] = static_cast<uint8_t>(phase >> 8);
            p[2] = static_cast<uint8_t>(magnitude & 0xFF);
            p[3] = static_cast<uint8_t>(magnitude >> 8);
        }
    }
    QCoreApplication::postEvent(&Form, new QEvent(static_cast<QEvent::Type>(TMainForm::VNA_PROCESSDATA)));
    QCoreApplication::sendPostedEvents(&Form, TMainForm::VNA_PROCESSDATA);
}

// 10 to 20 MHz in 0.1 MHz steps: point 40 is exactly 14 MHz and holds the worked point; point 70
// (17 MHz) has the lowest SWR.
constexpr int32_t kStart = 10000;
constexpr int32_t kEnd = 20000;
constexpr int32_t kSteps = 100;
std::pair<int, int> TestSweep(int32_t I) {
    return I == 70 ? std::pair{512, 800} : std::pair{300, 600};
}

QStringList Row(const TMainForm& Form, const QString& Prefix) {
    QStringList texts;
    for (const QString& key : kKeys) {
        const auto* label = Form.findChild<QLabel*>(Prefix + key);
        if (!label) return {"missing label " + Prefix + key};
        texts << label->text();
    }
    return texts;
}


} // namespace

class TestProcessPass : public QObject {
    Q_OBJECT

    std::unique_ptr<TMainForm> Form;

    void PlaceMarker1At14MHz() {
        Form->Marker1X = 0; // placed by mouse on an earlier sweep; its frequency decides
        Form->Marker1XFreq = 14.0;
    }

private slots:
    void init() {
        Form = std::make_unique<TMainForm>();
        Form->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form.get()));
    }
    void cleanup() { Form.reset(); }

    void passWithoutDataTouchesNothing() {
        PlaceMarker1At14MHz();
        std::fill_n(Form->WorkBuf.get(), kWorkBufSize, uint8_t{0x11});
        Form->cbRL->click(); // a plot check box runs a pass
        QCOMPARE(Form->FVNAList->Count(), 0);
        QCOMPARE(Form->MarkerLowSWRX, -1);
        QCOMPARE(Form->Marker1XFreq, 14.0);
        for (const char* prefix : {"lowswr_", "marker1_", "marker2_"})
            QCOMPARE(Row(*Form, prefix), kEmptyRow);
        QCOMPARE(Form->lblCalcCorLfreq->text(), QString());
        QCOMPARE(Form->lblResultCalcLorC->text(), QString());
        QCOMPARE(Form->FPaintBitmap.size(), Form->Panel->size());
        QCOMPARE(Form->FClientWidth, Form->Panel->width() - 180);
        QCOMPARE(Form->FClientHeight, Form->Panel->height() - 80);
    }

    void postedSweepFillsListAndRows() {
        PlaceMarker1At14MHz();
        Deliver(*Form, kStart, kEnd, kSteps, TestSweep);
        QVERIFY(Form->FDataAvailable);
        QCOMPARE(Form->FVNAList->Count(), kSteps);
        QCOMPARE(Form->Marker1X, 40);
        QCOMPARE(Form->Marker1XFreq, 14.0);
        QCOMPARE(Form->MarkerLowSWRX, 70);
        QCOMPARE(Form->FVNAList->Get(40)->FADCAngle, 300);
        QCOMPARE(Form->FVNAList->Get(70)->FADCMagnitude, 800);

        QCOMPARE(Row(*Form, "marker1_"), kWorkedRow);
        const QStringList low = Row(*Form, "lowswr_");
        QCOMPARE(low.first(), QStringLiteral("17.000"));
        QCOMPARE(low, Texts(orvi::FormatValueRow(*Form->FVNAList->Get(70))));
        QCOMPARE(Row(*Form, "marker2_"), kEmptyRow);
        QCOMPARE(Form->lblCalcCorLfreq->text(), QStringLiteral("14.000"));
        QCOMPARE(Form->lblResultCalcLorC->text(), QStringLiteral("1.292"));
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
        QCOMPARE(Form->FVNAList->Count(), count);
        QCOMPARE(Form->FVNAList->Get(count - 1)->FADCAngle, (count - 1) % 1024);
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
        for (int32_t i = 0; i < Form->FVNAList->Count(); ++i)
            before.push_back(Form->FVNAList->Get(i)->FReturnLoss);

        Form->FCalRL = 1.3;
        if (byResize)
            Form->resize(Form->width() + 40, Form->height() + 30);
        else
            Form->cbZ->click();
        QCOMPARE(Form->FVNAList->Count(), 500);
        for (int32_t i = 0; i < 500; ++i)
            QVERIFY2(std::fabs(Form->FVNAList->Get(i)->FReturnLoss - before[static_cast<size_t>(i)] - 2.0) <
                         1e-9,
                     qPrintable(QStringLiteral("point %1").arg(i)));
        QCOMPARE(Form->FPaintBitmap.size(), Form->Panel->size());
    }

    // Exactly 0 dB everywhere: no point has a finite SWR, so there is no lowest-SWR point to show.
    void noQualifyingPointEmptiesTheLowestRow() {
        PlaceMarker1At14MHz();
        Deliver(*Form, kStart, kEnd, kSteps, TestSweep);
        QCOMPARE(Form->MarkerLowSWRX, 70);

        Form->FCalRL = 0.078125;
        Deliver(*Form, kStart, kEnd, kSteps, [](int32_t) { return std::pair{0, 340}; });
        QCOMPARE(Form->FVNAList->Count(), kSteps);
        QCOMPARE(Form->MarkerLowSWRX, -1);
        QCOMPARE(Row(*Form, "lowswr_"), kEmptyRow);
        QCOMPARE(Row(*Form, "marker1_"), (QStringList{"14.000", kInfText, "0.0", "0.0", kInfText, kInfText,
                                                      kInfText, kInfText, "0.0", kInfText}));
    }

    void markerOutsideTheNewSweepTurnsOff() {
        Form->Marker2X = 3;
        Form->Marker2XFreq = 25.0;
        Deliver(*Form, 10000, 30000, 200, TestSweep);
        QCOMPARE(Form->Marker2X, 150);
        QCOMPARE(Row(*Form, "marker2_").first(), QStringLiteral("25.000"));

        Deliver(*Form, kStart, kEnd, kSteps, TestSweep);
        QCOMPARE(Form->Marker2X, -1);
        QCOMPARE(Form->Marker2XFreq, 0.0);
        QCOMPARE(Row(*Form, "marker2_"), kEmptyRow);
        // Marker 1 was never placed: off, and the calculator has no frequency.
        QCOMPARE(Row(*Form, "marker1_"), kEmptyRow);
        QCOMPARE(Form->lblCalcCorLfreq->text(), QStringLiteral("0.000"));
        QCOMPARE(Form->lblResultCalcLorC->text(), QString());
    }

    // The unplaced marker is not mapped onto the 0 MHz point of a sweep from 0 MHz.
    void unplacedMarkerStaysOffOnASweepFromZero() {
        Deliver(*Form, 0, 30000, 300, TestSweep);
        QCOMPARE(Form->Marker1X, -1);
        QCOMPARE(Row(*Form, "marker1_"), kEmptyRow);
    }

    void modeSwapsCaptions() {
        PlaceMarker1At14MHz();
        Deliver(*Form, kStart, kEnd, kSteps, TestSweep);
        Form->lblResultCalcLorC->setText("stale");
        Form->rbCalcC->click();
        const auto captions = [this] {
            return QStringList{Form->Label20->text(), Form->Label21->text(), Form->Label25->text(),
                               Form->Label27->text()};
        };
        QCOMPARE(captions(), (QStringList{"L", "uH", "C", "pF"}));
        QCOMPARE(Form->lblResultCalcLorC->text(), QStringLiteral("stale")); // until the next pass
        Form->cbSWR->click();
        QCOMPARE(Form->lblResultCalcLorC->text(), QStringLiteral("1.292")); // 100 uH with about 1.29 pF
        Form->rbCalcL->click();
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
        Form->eCorL->clear();
        QTest::keyClicks(Form->eCorL, keys);
        QCOMPARE(Form->eCorL->text(), text);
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
        Form->eCorL->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(Form->eCorL->hasFocus());
        Form->eCorL->setText(text); // as pasted: the key filter does not see it
        Form->btnStart->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(!Form->eCorL->hasFocus());
        QCOMPARE(Form->FCalcCorL, given);
        QCOMPARE(Form->eCorL->text(), text);
        QCOMPARE(Form->lblResultCalcLorC->text(), QStringLiteral("1.292")); // no pass yet
        Form->cbSWR->click();
        QCOMPARE(Form->lblResultCalcLorC->text(), result);
    }
};

QTEST_MAIN(TestProcessPass)
#include "test_processpass.moc"
