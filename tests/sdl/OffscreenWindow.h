#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "testing/HeadlessEngine.h"

namespace ghost::sdltest {

/// A test that opens a real window without a display: the off-screen video driver, asked for
/// by name, and a clean process before and after.
class OffscreenWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // No GL library for it: the window is drawn in software, and the system's GL keeps
        // allocations past the end of the process that the leak checker would report.
        ::setenv("SDL_VIDEO_EGL_DRIVER", "none", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ghost::testing::resetProcessState();
    }
    void TearDown() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ghost::testing::resetProcessState();
    }
};

} // namespace ghost::sdltest
