#pragma once

#include <string>

#include "sdk/TARNManager.h"
#include "sdk/TARNUtil.h"

/// The log lines of TARNManager's concerns, every one with its tag. For its own sources only.
namespace Tarn::managerlog {

inline void line(int type, const std::string& message) {
    TARNUtil::TARNLog(type, TARNManager::TAG, message);
}

inline void debug(const std::string& message) {
    line(TARNUtil::LOG_TYPE_DEBUG, message);
}

inline void error(const std::string& message) {
    line(TARNUtil::LOG_TYPE_ERROR, message);
}

} // namespace Tarn::managerlog
