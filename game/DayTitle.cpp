/*
 * Turns a level index into a day title that counts from 1, choosing the wording by the current
 * language.
 */
#include "game/DayTitle.h"

#include "sdk/TARNLocalization.h"

namespace ghost::game {

std::string dayTitle(int32_t levelIndex) {
    // Widened first, so adding 1 to the largest 32-bit index can't overflow.
    std::string day = std::to_string(static_cast<int64_t>(levelIndex) + 1);
    if (Tarn::TARNLocalization::CurrentLanguage() == Tarn::TARNLocalization::STRING_CHINESE)
        return "第 " + day + " 天";
    return Tarn::TARNLocalization::getString("mission") + ": " + day;
}

} // namespace ghost::game
