// SPDX-License-Identifier: GPL-3.0-or-later
// A misbehaving line, as a user meets it: the main window sweeps the simulator on a pseudo-terminal
// through the real sweep thread and serial component. Nothing that is not the instrument's sweep is
// shown as one, the status line says what is wrong, and Stop and close always answer at once.
#include "../formdriver.h"
#include "core/conversion.h"
#include "gui/mainform.h"
#include "session/measurement.h"
#include "sim/request.h"
#include "sim/simulator.h"
#include "tests/metatypes.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>
#include <memory>

using namespace std::chrono_literals;

namespace test_linefaults {
using orvi::sim::TDevice;
using orvi::sim::TFaults;
using orvi::sim::TLoadModel;
using orvi::sim::TSimOptions;
using orvi::sim::TSimulator;

namespace {
TSimOptions Options(TLoadModel Model = TLoadModel::Load50, bool Paced = false) {
    TSimOptions o;
    o.Load = Model;
    o.Pacing.Enabled = Paced;
    return o;
}
template <typename F> TSimOptions With(F&& Change, TSimOptions O = Options()) {
    Change(O);
    return O;
}

// The points on screen are the instrument's true answer to the sweep's last request: every pair of
// words equal to what the model gives at that point.
bool TrueSweep(const TMainForm& Form, const TSimulator& Sim, const orvi::sim::TLoad& Load,
               double CalRL = orvi::sim::kDefaultCalRL) {
    const auto requests = Sim.Requests();
    const TVNAList& points = Form.Points();
    if (requests.empty() || points.Count() != requests.back().Steps) return false;
    const std::vector<uint8_t> reply =
        orvi::sim::BuildReply(requests.back(), Load, orvi::sim::kDefaultClockHz, CalRL);
    for (int i = 0; i < points.Count(); ++i) {
        const orvi::TRawSample s = orvi::DecodeSample(reply.data() + 4 * i);
        if (points.Get(i)->FADCAngle != s.Phase || points.Get(i)->FADCMagnitude != s.Magnitude) return false;
    }
    return true;
}
} // namespace

class TestLineFaults : public QObject {
    Q_OBJECT

    QStringList errors;

    // Active as well: the steps are typed into it.
    static std::unique_ptr<TMainForm> MakeForm(const std::string& Port) {
        auto form = ShowWithPort(Port);
        if (!form) return nullptr;
        QApplication::setActiveWindow(form.get());
        if (!QTest::qWaitForWindowActive(form.get())) return nullptr;
        return form;
    }

    static QPushButton* StartButton(TMainForm& Form) { return Control<QPushButton>(Form, "btnStart"); }

    // Types the steps into their edit and leaves it, as a user does.
    static void SetSteps(TMainForm& Form, int Steps) {
        QVERIFY(EnterSetting(Form, QStringLiteral("eSteps"), QString::number(Steps)));
    }

    // Presses Stop and checks that the window answers within one second and is idle.
    static void StopPromptly(TMainForm& Form) {
        QElapsedTimer t;
        t.start();
        QTest::mouseClick(StartButton(Form), Qt::LeftButton);
        QVERIFY2(t.elapsed() < 1000, qPrintable(QString("Stop took %1 ms").arg(t.elapsed())));
        QVERIFY(!Form.Session().Running());
        QCOMPARE(StartButton(Form)->text(), QString("Start"));
    }

    // The label shows the whole status text, or as many whole words as fit followed by "…"; its
    // tooltip is always the whole text.
    static void CheckStatusLabel(TMainForm& Form) {
        auto* label = Control<QLabel>(Form, "lblStatus");
        QVERIFY(label);
        const QString full = Form.StatusText();
        QCOMPARE(label->toolTip(), full);
        const QString shown = label->text();
        QVERIFY(label->fontMetrics().horizontalAdvance(shown) <= label->width());
        if (shown != full) {
            QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
            const QString head = shown.chopped(1);
            QVERIFY(full.startsWith(head));
            QVERIFY2(full.at(head.size()).isSpace() && !head.endsWith(' '), qPrintable(shown));
        }
    }

    static QString Quoted(const std::string& Text) {
        return QRegularExpression::escape(QString::fromStdString(Text));
    }

private slots:
    void init() {
        errors.clear();
        TDialogs::ErrorBoxHook = [this](const QString& m) { errors << m; };
    }
    void cleanup() { TDialogs::ErrorBoxHook = nullptr; }

    // Replies that are not the instrument's sweep: none is shown, the status line says why (the
    // whole line, %1 standing for the port), and the sweep goes on.
    void rejectedReplies_data() {
        QTest::addColumn<TSimOptions>("sim");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("requestsGoOn");
        QTest::newRow("3 stray bytes before every reply")
            << With([](TSimOptions& o) { o.Faults.GarbageBefore = 3; })
            << "The reply does not look like the instrument's data (500 of 500 samples out of range): is the "
               "right port selected?"
            << true;
        QTest::newRow("100000 bytes after every reply")
            << With([](TSimOptions& o) { o.Faults.LongBy = 100000; }, Options(TLoadModel::Resonant))
            << "The instrument sent 100000 bytes more than asked for" << true;
        // Shifted by one byte, every high byte holds a low byte of 0 (an open port read with a
        // calibration that makes its magnitude word 256): only the late last byte tells.
        QTest::newRow("1 stray byte, last byte late, in range when shifted")
            << With(
                   [](TSimOptions& o) {
                       o.CalRL = 5.0;
                       o.Faults.GarbageBefore = 1;
                       o.Faults.LateLastByte = 120ms;
                   },
                   Options(TLoadModel::Open))
            << "The instrument sent 1 byte more than asked for" << true;
        QTest::newRow("4 bytes short, every time")
            << With([](TSimOptions& o) { o.Faults.ShortBy = 4; })
            << "Reply incomplete: 1996 of 2000 bytes; asked again (1 retry)" << true;
        QTest::newRow("GPS receiver, bursts")
            << With([](TSimOptions& o) { o.Device = TDevice::ForeignText; },
                    Options(TLoadModel::Load50, true))
            << "The reply does not look like the instrument's data (500 of 500 samples out of range): is the "
               "right port selected?"
            << true;
        QTest::newRow("GPS receiver, never quiet") << With(
                                                          [](TSimOptions& o) {
                                                              o.Device = TDevice::ForeignText;
                                                              o.ForeignGap = 0ms;
                                                          },
                                                          Options(TLoadModel::Load50, true))
                                                   << "The line does not go quiet: the device on %1 keeps "
                                                      "sending without being asked. Is the right port "
                                                      "selected?"
                                                   << false;
    }

    void rejectedReplies() {
        QFETCH(TSimOptions, sim);
        QFETCH(QString, status);
        QFETCH(bool, requestsGoOn);
        TSimulator simulator(sim);
        simulator.Start();
        auto form = MakeForm(simulator.SlavePath());
        QVERIFY(form);
        const QString expected =
            status.contains("%1") ? status.arg(QString::fromStdString(simulator.SlavePath())) : status;
        QTest::mouseClick(StartButton(*form), Qt::LeftButton);
        QVERIFY2(QTest::qWaitFor([&] { return form->StatusText() == expected; }, 15000),
                 qPrintable(form->StatusText()));
        if (requestsGoOn) {
            const size_t requests = simulator.RequestCount();
            QVERIFY(requests >= 1);
            // Served while waiting: the replies reach the sweep thread through the GUI thread.
            QVERIFY(QTest::qWaitFor([&] { return simulator.RequestCount() > requests; }, 10000));
        } else {
            QCOMPARE(simulator.RequestCount(), size_t(0));
        }
        QCOMPARE(form->Session().Link().SweepsDelivered(), uint64_t(0));
        QCOMPARE(form->Points().Count(), 0);
        CheckStatusLabel(*form);
        StopPromptly(*form);
        QVERIFY(errors.isEmpty());
    }

    // A fault that starts after good sweeps: the last good sweep stays on screen, nothing more is
    // counted, and once the fault is gone the true sweep comes back.
    void lastGoodSweepStays() {
        TSimulator sim(Options(TLoadModel::Resonant));
        sim.Start();
        auto form = MakeForm(sim.SlavePath());
        QVERIFY(form);
        QTest::mouseClick(StartButton(*form), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return form->Session().Link().SweepsDelivered() >= 1; }, 10000));
        TFaults faults;
        faults.GarbageBefore = 3;
        sim.SetFaults(faults);
        QVERIFY(QTest::qWaitFor([&] { return form->StatusText().startsWith("The reply does not look like"); },
                                10000));
        const uint64_t delivered = form->Session().Link().SweepsDelivered();
        const size_t requests = sim.RequestCount();
        QVERIFY(QTest::qWaitFor([&] { return sim.RequestCount() >= requests + 2; }, 10000));
        QCOMPARE(form->Session().Link().SweepsDelivered(), delivered);
        // Every request is the same, so the last good sweep is the true answer to the last one too.
        QVERIFY(TrueSweep(*form, sim, TLoadModel::Resonant));
        sim.SetFaults({});
        QVERIFY(QTest::qWaitFor([&] { return form->Session().Link().SweepsDelivered() > delivered; }, 10000));
        QVERIFY(TrueSweep(*form, sim, TLoadModel::Resonant));
        QVERIFY(QTest::qWaitFor([&] { return form->StatusText().startsWith("Sweeping on "); }, 5000));
        StopPromptly(*form);
    }

    // A reply that the line shows out of step only once it is on screen (a stray byte before it and its
    // last byte late, every sample in range when read a byte off) is taken back: the good sweep before
    // it comes back, exactly one sweep taken is never borne out, and while the fault lasts no reply is
    // shown even for a moment; once it is gone, sweeps come again.
    void outOfStepReplyTakenBack() {
        TSimOptions options = Options(TLoadModel::Open);
        options.CalRL = 5.0;
        TSimulator sim(options);
        sim.Start();
        auto form = MakeForm(sim.SlavePath());
        QVERIFY(form);
        const TMeasurement& measure = form->Session().Measurement();
        QTest::mouseClick(StartButton(*form), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return measure.SweepsConfirmed() >= 1; }, 10000));
        TFaults faults;
        faults.GarbageBefore = 1;
        faults.LateLastByte = 120ms;
        sim.SetFaults(faults);
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return form->StatusText().startsWith(
                             "The instrument sent 1 byte more than asked for");
                     },
                     10000),
                 qPrintable(form->StatusText()));
        const size_t requests = sim.RequestCount();
        QVERIFY(QTest::qWaitFor([&] { return sim.RequestCount() >= requests + 2; }, 10000));
        QCOMPARE(measure.SweepsTaken(), measure.SweepsConfirmed() + 1);
        QCOMPARE(form->Session().Link().SweepsDelivered(), measure.SweepsConfirmed());
        QVERIFY(TrueSweep(*form, sim, TLoadModel::Open, options.CalRL));
        const uint64_t confirmed = measure.SweepsConfirmed();
        sim.SetFaults({});
        QVERIFY(QTest::qWaitFor([&] { return measure.SweepsConfirmed() > confirmed; }, 10000));
        QVERIFY(TrueSweep(*form, sim, TLoadModel::Open, options.CalRL));
        StopPromptly(*form);
    }

    // After good sweeps the instrument ignores requests for a while (a reset, a brown-out): it is asked
    // again, the status line says so, and its next answer is shown.
    void droppedRequestsAreAskedAgain() {
        TSimulator sim(Options(TLoadModel::Resonant));
        sim.Start();
        auto form = MakeForm(sim.SlavePath());
        QVERIFY(form);
        QTest::mouseClick(StartButton(*form), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return form->Session().Link().SweepsDelivered() >= 2; }, 10000));
        TFaults faults;
        faults.DropNext = 2;
        sim.SetFaults(faults);
        const QRegularExpression askedAgain("^No answer from the instrument for \\d+ s; asked again once$");
        QVERIFY2(QTest::qWaitFor([&] { return askedAgain.match(form->StatusText()).hasMatch(); }, 10000),
                 qPrintable(form->StatusText()));
        const uint64_t delivered = form->Session().Link().SweepsDelivered();
        QVERIFY2(QTest::qWaitFor([&] { return form->Session().Link().SweepsDelivered() > delivered; }, 15000),
                 qPrintable(form->StatusText()));
        QCOMPARE(sim.Options().Faults.DropNext, size_t(0));
        QVERIFY(TrueSweep(*form, sim, TLoadModel::Resonant));
        QVERIFY(QTest::qWaitFor([&] { return form->StatusText().startsWith("Sweeping on "); }, 5000));
        StopPromptly(*form);
        QVERIFY(errors.isEmpty());
    }

    // A sweep shown with a damaged sample: the label at the window's default size shows the warning,
    // not only the port and the count.
    void warningIsSeen() {
        TSimulator sim(With([](TSimOptions& o) { o.Faults.SpoilSamples = 1; }));
        sim.Start();
        auto form = MakeForm(sim.SlavePath());
        QVERIFY(form);
        QTest::mouseClick(StartButton(*form), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return form->Session().Link().SweepsDelivered() >= 1; }, 10000));
        QVERIFY2(QTest::qWaitFor([&] { return form->StatusText().contains("out of range"); }, 5000),
                 qPrintable(form->StatusText()));
        const QString shown = Control<QLabel>(*form, "lblStatus")->text();
        QVERIFY2(shown.startsWith("1 of 500 samples out of range"), qPrintable(shown));
        CheckStatusLabel(*form);
        StopPromptly(*form);
    }

    // Replies that are the instrument's sweep after all: shown true.
    void recoveredReplies_data() {
        QTest::addColumn<TSimOptions>("sim");
        QTest::addColumn<QString>("status"); // a pattern: the sweep count varies
        QTest::newRow("echo of the request")
            << With([](TSimOptions& o) { o.Faults.Echo = true; }, Options(TLoadModel::Short))
            << R"(Sweeping on %1 \(\d+ sweeps?, request echo skipped\))";
        QTest::newRow("3 bytes lost once")
            << With([](TSimOptions& o) { o.Faults.LoseOnce = 3; }, Options(TLoadModel::Resonant))
            << R"(Sweeping on %1 \(\d+ sweeps?, 1 retry\))";
    }

    void recoveredReplies() {
        QFETCH(TSimOptions, sim);
        QFETCH(QString, status);
        TSimulator simulator(sim);
        simulator.Start();
        auto form = MakeForm(simulator.SlavePath());
        QVERIFY(form);
        const QRegularExpression expected("^" + status.arg(Quoted(simulator.SlavePath())) + "$");
        QTest::mouseClick(StartButton(*form), Qt::LeftButton);
        QVERIFY2(QTest::qWaitFor([&] { return form->Session().Link().SweepsDelivered() >= 2; }, 15000),
                 qPrintable(form->StatusText()));
        QVERIFY(TrueSweep(*form, simulator, sim.Load));
        QVERIFY2(QTest::qWaitFor([&] { return expected.match(form->StatusText()).hasMatch(); }, 5000),
                 qPrintable(form->StatusText()));
        StopPromptly(*form);
        QVERIFY(errors.isEmpty());
    }

    // Stop 0.25 s into a 4000-step reply and Start again 60 ms later: the rest of the old reply is
    // still on the line and must not be taken for the new one.
    void oldReplyNeverReachesTheScreen() {
        TSimulator sim(Options(TLoadModel::Load50, true));
        sim.Start();
        auto form = MakeForm(sim.SlavePath());
        QVERIFY(form);
        SetSteps(*form, 4000);
        QTest::mouseClick(StartButton(*form), Qt::LeftButton);
        QVERIFY(sim.WaitForRequests(1, 5000ms));
        QTest::qWait(250);
        StopPromptly(*form); // half a reply in flight
        sim.SetLoad(TLoadModel::Short);
        QTest::qWait(60);
        QTest::mouseClick(StartButton(*form), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return form->Session().Link().SweepsDelivered() >= 1; }, 10000));
        QVERIFY(TrueSweep(*form, sim, TLoadModel::Short));
        // Shown from the new run's first request: at most the next one is out, sent as it was shown.
        QVERIFY2(sim.RequestCount() <= 3, qPrintable(QString::number(sim.RequestCount())));
        StopPromptly(*form);
        QVERIFY(errors.isEmpty());
    }

    // A device that reads nothing: its input is full and no request can be written. The sweep ends
    // with a message instead of hanging; Stop and close answer at once meanwhile.
    void deviceThatNeverReads() {
        TSimOptions o = Options();
        o.Device = TDevice::NeverReads;
        TSimulator sim(o);
        sim.Start();
        auto form = MakeForm(sim.SlavePath());
        QVERIFY(form);
        SetSteps(*form, 2);

        QTest::mouseClick(StartButton(*form), Qt::LeftButton);
        QTest::qWait(1000); // the request is stuck
        StopPromptly(*form);

        // Meanwhile the status line says what is wrong: the request is not taken, not that no answer came.
        QTest::mouseClick(StartButton(*form), Qt::LeftButton);
        QStringList seen;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         if (seen.isEmpty() || seen.back() != form->StatusText()) seen << form->StatusText();
                         return !errors.isEmpty();
                     },
                     10000),
                 qPrintable(form->StatusText()));
        const QString stalled = "The device on " + QString::fromStdString(sim.SlavePath()) +
                                " takes no request: nothing could be written for 1 s";
        QVERIFY2(seen.contains(stalled), qPrintable(seen.join(" | ")));
        QVERIFY2(seen.filter("No answer").isEmpty(), qPrintable(seen.join(" | ")));
        const QString message =
            "The device on '" + QString::fromStdString(sim.SlavePath()) +
            "' takes no request: nothing could be written for 2 s. The sweep has stopped. Is the "
            "right port selected, and is the instrument switched on?";
        QCOMPARE(errors, QStringList{message});
        QVERIFY(!form->Session().Running());
        QCOMPARE(form->StatusText(), "Stopped: " + message);
        QCOMPARE(form->Session().Link().SweepsDelivered(), uint64_t(0));

        QTest::mouseClick(StartButton(*form), Qt::LeftButton);
        QTest::qWait(800);
        QElapsedTimer t;
        t.start();
        QVERIFY(form->close());
        QVERIFY2(t.elapsed() < 1000, qPrintable(QString("close took %1 ms").arg(t.elapsed())));
        QVERIFY(!form->Session().Running());
    }

    // Closing the window while the line never goes quiet, and while a reply is half in.
    void closeAnswersAtOnce_data() {
        QTest::addColumn<TSimOptions>("sim");
        QTest::addColumn<int>("steps");
        QTest::newRow("waiting for a quiet line") << With(
                                                         [](TSimOptions& o) {
                                                             o.Device = TDevice::ForeignText;
                                                             o.ForeignGap = 0ms;
                                                         },
                                                         Options(TLoadModel::Load50, true))
                                                  << 500;
        QTest::newRow("half a reply in") << Options(TLoadModel::Load50, true) << 4000;
    }

    void closeAnswersAtOnce() {
        QFETCH(TSimOptions, sim);
        QFETCH(int, steps);
        TSimulator simulator(sim);
        simulator.Start();
        auto form = MakeForm(simulator.SlavePath());
        QVERIFY(form);
        SetSteps(*form, steps);
        QTest::mouseClick(StartButton(*form), Qt::LeftButton);
        QTest::qWait(1000);
        QVERIFY(form->Session().Running());
        QElapsedTimer t;
        t.start();
        QVERIFY(form->close());
        QVERIFY2(t.elapsed() < 1000, qPrintable(QString("close took %1 ms").arg(t.elapsed())));
        QVERIFY(!form->Session().Running());
        QVERIFY(errors.isEmpty());
    }
};

QTEST_MAIN(TestLineFaults)
} // namespace test_linefaults
#include "test_linefaults.moc"
