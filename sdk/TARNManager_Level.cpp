/*
 * Times levels and reports how they start and end. levelStart stamps the level text in two maps,
 * one by wall clock and one by monotonic clock, and remembers the level number. levelSuccess and
 * levelFailure differ in the texts they hand to levelEnd, which fills in missing values, sends the
 * reports and may show an ad. Stamps are not removed at the end of a level, so a duration counts
 * from the latest levelStart with the same text.
 */
#include <algorithm>
#include <utility>

#include "engine/Engine.h"
#include "sdk/MainThreadCheck.h"
#include "sdk/TARNManager.h"
#include "sdk/TARNManagerLog.h"
#include "sdk/TARNReport.h"
#include "sdk/TARNUtil.h"

namespace Tarn {

namespace {

// Holds a reference and bare pointers, so it is meant to live no longer than the levelEnd call it
// is built for.
struct LevelEndTexts {
    const char* logPrefix;
    const std::string& status;
    const char* eventSuffix;
};

void levelEnd(const LevelEndTexts& texts, const ghost::ObjectRef& owner, OptString level, int32_t levelNum,
              OptString duration, const OptString& user_level, bool ifShowAd) {
    // Text and number are replaced together so that they agree: with m_levelNum at 7, an absent
    // level or a number of -1 reports level "7".
    if (!level || levelNum < 0) {
        levelNum = TARNManager::m_levelNum;
        level = std::to_string(levelNum);
    }
    // Comes after the fallback because the lookup needs the final level text. A duration given by
    // the caller is sent unchanged.
    if (!duration) duration = TARNManager::getLevelDuration(level);
    managerlog::debug(std::string(texts.logPrefix) + *level + " duration " + *duration + " ifShowAd " +
                      (ifShowAd ? "True" : "False"));
    TARNReport::reportLevel(level, texts.status, duration, user_level);
    TARNReport::reportEvent("level" + *level + texts.eventSuffix);
    if (!ifShowAd) return;
    TARNReport::reportEvent("iner_arrive");
    // "iner_arrive" counts the chances to show an ad, "iner_trigger" those where this call
    // returned true.
    if (TARNManager::showOrLoadAdvertmentByParam(TARNManager::AD_LEVELEND_INTERTISITIAL, owner, levelNum))
        TARNReport::reportEvent("iner_trigger");
}

} // namespace

void TARNManager::levelStart(const ghost::ObjectRef& owner, const OptString& level, int32_t levelNum,
                             const OptString& user_level) {
    TARN_MAIN_THREAD_ONLY("TARNManager.levelStart");
    managerlog::debug("levelstart level " + level.value_or(""));
    registerResetHook();
    // An absent level is kept under the empty key, and getLevelDuration maps it the same way.
    // Starting a level again overwrites its stamp, which restarts the timing.
    if (!m_levelTimeDic) m_levelTimeDic.emplace();
    (*m_levelTimeDic)[level.value_or("")] = ghost::Engine::current().now();
    if (!m_levelStartSeconds) m_levelStartSeconds.emplace();
    (*m_levelStartSeconds)[level.value_or("")] = ghost::Engine::current().clock().monotonicSeconds();
    m_levelNum = levelNum;
    // Requested at the start so that the ad has the length of the level to load.
    loadAdvertmentIfNot(AD_LEVELEND_INTERTISITIAL, owner);
    TARNReport::reportLevel(level, TARNReport::LEVEL_STATUS_ENTER, "0", user_level);
    TARNReport::reportEvent("level" + level.value_or("") + "_enter");
}

void TARNManager::levelSuccess(const ghost::ObjectRef& owner, OptString level, int32_t levelNum,
                               OptString duration, const OptString& user_level, bool ifShowAd) {
    TARN_MAIN_THREAD_ONLY("TARNManager.levelSuccess");
    levelEnd({"levelsuccess level ", TARNReport::LEVEL_STATUS_WIN, "_success"}, owner, std::move(level),
             levelNum, std::move(duration), user_level, ifShowAd);
}

void TARNManager::levelFailure(const ghost::ObjectRef& owner, OptString level, int32_t levelNum,
                               OptString duration, const OptString& user_level, bool ifShowAd) {
    TARN_MAIN_THREAD_ONLY("TARNManager.levelFailure");
    levelEnd({"levelfailure level ", TARNReport::LEVEL_STATUS_LOST, "_fail"}, owner, std::move(level),
             levelNum, std::move(duration), user_level, ifShowAd);
}

// Gives whole milliseconds as text, or "0" for a level that was never started.
std::string TARNManager::getLevelDuration(const OptString& level) {
    registerResetHook();
    if (!m_levelTimeDic) m_levelTimeDic.emplace();
    const auto it = m_levelTimeDic->find(level.value_or(""));
    if (it == m_levelTimeDic->end()) return "0";
    auto& engine = ghost::Engine::current();
    // A tick is 100 nanoseconds, so 25,000,000 ticks give 2500. The division rounds towards zero,
    // so a step back of less than a millisecond gives 0 and does not reach the fallback below.
    const int64_t millis = (engine.nowTicks() - it->second.ticks) / 10'000;
    if (millis >= 0) return std::to_string(millis);
    // The wall clock was set back during the level; the monotonic clock still knows how long it took.
    double seconds = 0.0;
    if (m_levelStartSeconds) {
        const auto start = m_levelStartSeconds->find(level.value_or(""));
        if (start != m_levelStartSeconds->end())
            seconds = std::max(0.0, engine.clock().monotonicSeconds() - start->second);
    }
    // The monotonic stamp is in seconds: 2.5 becomes "2500". Without a stamp the result is "0".
    return std::to_string(static_cast<int64_t>(seconds * 1000.0));
}

} // namespace Tarn
