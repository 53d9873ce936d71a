#include "sdk/MainThreadCheck.h"

#include "engine/Engine.h"
#include "engine/Log.h"

#include <string>

namespace Tarn {

namespace {

// How many guarded calls this thread is inside; only the outermost one speaks.
thread_local int t_depth = 0;

} // namespace

MainThreadCall::MainThreadCall(const char* call) {
    if (t_depth++ == 0 && !ghost::Engine::onEngineThread())
        ghost::Log::warning(std::string("tarn: ") + call +
                            " was called on a thread other than the engine's; the SDK runs on the main "
                            "thread only (hand the call over with ghost::Engine::post)");
}

MainThreadCall::~MainThreadCall() {
    --t_depth;
}

} // namespace Tarn
