#pragma once

namespace Tarn {

/// Guards one call of the SDK's main-thread-only entry points in a debug build: made on a
/// thread other than the engine's, it writes one warning line naming the call. Calls the
/// guarded call makes in turn stay silent, so a wrong thread gets one line, not one per layer.
/// Release builds check nothing (TARN_MAIN_THREAD_ONLY is empty there).
class MainThreadCall {
public:
    /// call: "Class.method", as a studio's code spells it.
    explicit MainThreadCall(const char* call);
    ~MainThreadCall();
    MainThreadCall(const MainThreadCall&) = delete;
    MainThreadCall& operator=(const MainThreadCall&) = delete;
};

} // namespace Tarn

#ifndef NDEBUG
#define TARN_MAIN_THREAD_ONLY(call) const ::Tarn::MainThreadCall tarnMainThreadCall(call)
#else
#define TARN_MAIN_THREAD_ONLY(call) ((void)0)
#endif
