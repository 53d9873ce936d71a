/*
 * Hands text to an optional writer and falls back to the log when there is none or it returns
 * false; writer and last text share one process-wide state that a reset hook empties.
 */
#include "engine/ui/Clipboard.h"

#include "engine/Log.h"
#include "engine/ProcessState.h"

namespace ghost {

namespace {

struct ClipboardState {
    Clipboard::Writer writer;
    std::string last;
};

ClipboardState& state() {
    static ClipboardState s;
    static const bool hooked = [] {
        ProcessState::addResetHook("engine.Clipboard", [] { state() = ClipboardState{}; });
        return true;
    }();
    (void)hooked;
    return s;
}

} // namespace

void Clipboard::setText(const std::string& text) {
    ClipboardState& s = state();
    // Kept before the writer runs, so lastText() has it even when writing fails.
    s.last = text;
    if (s.writer && s.writer(text)) return;
    Log::message("clipboard: " + text);
}

const std::string& Clipboard::lastText() {
    return state().last;
}

void Clipboard::setWriter(Writer writer) {
    state().writer = std::move(writer);
}

} // namespace ghost
