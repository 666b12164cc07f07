// host_setup.h - the stand-in host in a run: its start state from the
// scenario's `host` object, the executable it runs from, its start at
// t = 0 when `host.running` is true, and starting or ending it later (the
// `host` step's `running`).
#ifndef VTALARM_SIM_HOST_SETUP_H
#define VTALARM_SIM_HOST_SETUP_H

#include <string>

#include "model/scenario_model.h"

namespace sim {

// The size of the host executable the runner puts at
// hostcontract::DEFAULT_EXE when the scenario lists none: the large edition.
inline constexpr uint64_t DEFAULT_HOST_EXE_SIZE = 600'000;

// Configures the host from the scenario and, when host.running is true,
// chooses the executable and schedules the start at t = 0. Call after the
// device's files are written.
void setUpHost(const Scenario& scenario);

// The executable the host runs from: the highest VontraD<n>.exe among the
// scenario's files, else hostcontract::DEFAULT_EXE (created on first use).
std::u16string hostExecutable(const Scenario& scenario);

// Starts the host unless it runs; ends it when it runs.
void startHostProgram(const Scenario& scenario);
void endHostProgram();

}  // namespace sim

#endif
