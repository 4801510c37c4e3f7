// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The main window for the off-screen benchmarks: shown, exposed and at its design size, and the ways
// a benchmark works it: sweeps handed over through its session's link, clicks on the plot.

#include "gui/mainform.h"
#include "sim/simulator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

// Call before the QApplication exists.
inline void UseOffscreenUnlessSet() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

inline QWidget* PlotPanel(const TMainForm& Form) {
    return Form.findChild<QWidget*>(QStringLiteral("Panel"));
}

// False when the window never came up at its design size (plot panel 1168 x 550).
inline bool ShowAtDesignSize(TMainForm& Form) {
    Form.show();
    QElapsedTimer waited;
    waited.start();
    while (!(Form.windowHandle() && Form.windowHandle()->isExposed()) && waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    return PlotPanel(Form)->size() == QSize(1168, 550);
}

// The main of a benchmark program that works the window: the window shown at its design size,
// Prepare run on it, then the benchmarks. Name goes into the message when the window never came up.
inline int RunOnWindow(int argc, char** argv, const char* Name,
                       const std::function<void(TMainForm&)>& Prepare) {
    UseOffscreenUnlessSet();
    benchmark::Initialize(&argc, argv);
    QApplication app(argc, argv);
    TMainForm form;
    if (!ShowAtDesignSize(form)) {
        std::fprintf(stderr, "%s: the panel is not at its design size\n", Name);
        return 1;
    }
    Prepare(form);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Serves the event loop until Done() holds, without spinning; false on timeout. The end is the
// deadline timer's own firing: a coarse timer may fire a little before a clock says it is due.
bool Serve(const std::function<bool()>& Done, int TimeoutMs) {
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(TimeoutMs);
    while (!Done()) {
        if (!deadline.isActive()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The main of a benchmark program that sweeps the simulator in its own process: the resonant antenna,
// paced as the instrument's line is, on a pseudo-terminal; Sim points at it while the benchmarks run.
inline int RunWithSimulator(int argc, char** argv, orvi::sim::TSimulator*& Sim) {
    UseOffscreenUnlessSet();
    benchmark::Initialize(&argc, argv);
    QApplication app(argc, argv);
    orvi::sim::TSimOptions options;
    options.Load = orvi::sim::TLoadModel::Resonant;
    orvi::sim::TSimulator sim(options);
    sim.Start();
    Sim = &sim;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Sim = nullptr;
    return 0;
}

// Notes when each sweep reaches the session: installed as an event filter on it.
class TDeliveryClock : public QObject {
public:
    std::vector<std::chrono::steady_clock::time_point> Times;

protected:
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == static_cast<QEvent::Type>(TMainForm::VNA_PROCESSDATA))
            Times.push_back(std::chrono::steady_clock::now());
        return false;
    }
};

// One sweep handed over as the sweep thread does it; its data message is served at once.
inline void Deliver(TMainForm& Form, const orvi::TSweepRequest& Request, const uint8_t* Bytes) {
    Form.Session().Link().ProcessData(Request, Bytes);
    QCoreApplication::sendPostedEvents(&Form.Session(), TMainForm::VNA_PROCESSDATA);
}

// A mouse press on the plot panel at (X, 100): left places marker 1, right marker 2, middle only
// runs the processing pass again.
inline void PressOnPlot(TMainForm& Form, Qt::MouseButton Button, int X) {
    QWidget* panel = PlotPanel(Form);
    const QPointF at(X, 100);
    QMouseEvent press(QEvent::MouseButtonPress, at, panel->mapToGlobal(at), Button, Button, Qt::NoModifier);
    QCoreApplication::sendEvent(panel, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, panel->mapToGlobal(at), Button, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(panel, &release);
    // And what the click set off: a repaint is posted, not done within the click.
    QCoreApplication::processEvents();
}

// Ticks every curve box that is not ticked yet (each tick is a click, which runs a pass).
inline void TickAllCurves(TMainForm& Form) {
    for (const char* name : {"cbSWR", "cbRL", "cbPhase", "cbZ", "cbXs", "cbRs"}) {
        auto* box = Form.findChild<QAbstractButton*>(QString::fromLatin1(name));
        if (!box->isChecked()) box->click();
    }
}
