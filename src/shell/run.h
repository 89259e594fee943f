#pragma once
#include <memory>

#include "consumer/consumer_registry.h"

namespace orvane {

enum class RunEvent { Ready, WindowEvent, Resumed, Exit };

// Acts on the exit event only: asks every consumer to stop when the registry's
// lock is free at that moment, without waiting for the lock or the tasks.
void handle_run_event(RunEvent event, ConsumerManager& consumers);

// Start-up: never returns; ends the process with the event loop's status.
[[noreturn]] void run(int argc, char** argv);

}  // namespace orvane
