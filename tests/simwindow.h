// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window suites' instrument: the project's simulator on a pseudo-terminal, and the main window
// on its port. For the suites that link the simulator library; formdriver.h stays without it.

#include "formdriver.h"
#include "gui/mainform.h"
#include "sim/simulator.h"

#include <memory>
#include <utility>

// A simulator serving its port, its replies unpaced: these suites test what the window makes of the
// sweeps, not how fast a line brings them.
inline std::unique_ptr<orvi::sim::TSimulator> StartedSim(orvi::sim::TSimOptions Options = {}) {
    Options.Pacing.Enabled = false;
    auto sim = std::make_unique<orvi::sim::TSimulator>(std::move(Options));
    sim->Start();
    return sim;
}

// The same with that load on its port.
inline std::unique_ptr<orvi::sim::TSimulator> StartedSim(orvi::sim::TLoad Load) {
    orvi::sim::TSimOptions options;
    options.Load = std::move(Load);
    return StartedSim(std::move(options));
}

// An instrument that takes the requests and never answers: the window stays sweeping while a test
// hands it the sweeps itself.
inline orvi::sim::TSimOptions NeverAnswers() {
    orvi::sim::TSimOptions options;
    options.Faults.Silent = true;
    return options;
}

// Start options whose port list offers the simulator's port beside the system's.
inline TStartOptions PortOf(const orvi::sim::TSimulator& Sim, TStartOptions Options = {}) {
    Options.ExtraPorts = {Sim.SlavePath()};
    return Options;
}

namespace detail {
// A base, so that the simulator is started before the window that lists its port is made, and
// stops only after the window has closed the port.
struct TSimHolder {
    std::unique_ptr<orvi::sim::TSimulator> Started;
};
} // namespace detail

// The main window on a started simulator (StartedSim), not yet shown: show it as the test needs
// (ShowActive).
class TSimWindow : private detail::TSimHolder, public TMainForm {
public:
    explicit TSimWindow(orvi::sim::TSimOptions Options = {}) : TSimWindow(StartedSim(std::move(Options))) {}
    explicit TSimWindow(orvi::sim::TLoad Load) : TSimWindow(StartedSim(std::move(Load))) {}

    orvi::sim::TSimulator& Sim() const { return *Started; }

private:
    explicit TSimWindow(std::unique_ptr<orvi::sim::TSimulator> Serving)
        : TSimHolder{std::move(Serving)}, TMainForm(PortOf(*Started)) {}
};
