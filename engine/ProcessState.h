#pragma once

#include <functional>
#include <string>

namespace ghost {

/// Layers above the engine keep process-wide state (the SDK's class-level fields, the
/// simulated networks). Each registers a reset hook the first time it creates such state;
/// ghost::testing calls them all to return the process to its state at program start.
class ProcessState {
public:
    /// Registering the same name again replaces the hook.
    static void addResetHook(const std::string& name, std::function<void()> hook);
    /// Runs every hook, newest first.
    static void resetAll();
};

} // namespace ghost
