/*
 * Fills the tiles of the shown round from the stored level and the day records, and starts a level
 * when a tile is tapped. A tile's level index is (m_round - 1) * days + tile; showRound and open
 * must both use this formula, or a tap would start another day than the tile shows. After start,
 * m_round changes only through showRound, which clamps it. Progress is read from the preferences
 * on each call, not cached.
 */
#include "game/DayMap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiRect.h"
#include "game/DayRecords.h"
#include "game/GameManager.h"
#include "game/Rounds.h"
#include "sdk/TARNLocalization.h"

namespace ghost::game {

namespace {

// Also the fill of the current day's tile, which is set apart by mainAction instead.
const Color WON_FILL = Color::hex(0x3F7A4A);
const Color LOCKED_FILL = Color::hex(0x3A3F55);
const Color STAR_TEXT = Color::hex(0xFFCF3F);
const Color LOCKED_TEXT = Color::hex(0x8A8FA8);

} // namespace

// With stored 5, level 4 is won, level 5 is current and level 6 is locked.
DayMap::TileState DayMap::stateOf(int32_t level, int32_t stored) {
    if (level < stored) return TileState::Won;
    if (level == stored) return TileState::Current;
    return TileState::Locked;
}

std::string DayMap::clock(double seconds) {
    // NaN and infinity count as 0, because casting them to long is undefined. 75.9 becomes 75
    // whole seconds and gives "1:15".
    const long whole = std::isfinite(seconds) ? static_cast<long>(std::max(0.0, seconds)) : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

std::string DayMap::starText(int stars) {
    if (stars <= 0) return "";
    std::string out;
    // Runs to MAX_STARS whatever the count, so 1 gives "★☆☆" and 5 gives three filled stars.
    for (int i = 0; i < DayRecords::MAX_STARS; ++i)
        out += i < stars ? "★" : "☆";
    return out;
}

void DayMap::start() {
    showRound(Rounds::round(GameManager::storedLevel(engine().preferences()), days));
}

int32_t DayMap::lastRound() const {
    return Rounds::round(GameManager::storedLevel(engine().preferences()), days);
}

void DayMap::showRound(int32_t round) {
    // std::clamp needs ordered bounds, so lastRound() must be at least 1.
    m_round = std::clamp(round, 1, lastRound());
    const int32_t stored = GameManager::storedLevel(engine().preferences());
    const DayRecords records(engine().preferences());
    if (auto* label = roundLabel.get()) label->setText(Rounds::roundName(m_round));
    if (auto* o = previousRound.get()) o->setActive(m_round > 1);
    if (auto* o = nextRound.get()) o->setActive(m_round < lastRound());
    for (size_t i = 0; i < tiles.size(); ++i) {
        // With 36 days in a round, tile 0 of round 2 is level 36.
        const int32_t level = static_cast<int32_t>((static_cast<size_t>(m_round) - 1) * days + i);
        const TileState state = stateOf(level, stored);
        GameObject* object = tiles[i].object.get();
        if (object == nullptr) continue;
        auto* rect = object->getComponent<UiRect>();
        auto* button = object->getComponent<Button>();
        std::string detail;
        if (state == TileState::Won) {
            const DayBest best = records.best(level);
            detail = starText(best.stars);
            // The space goes in only after stars; a win without stars shows its time alone.
            if (best.seconds) detail += (detail.empty() ? "" : " ") + clock(*best.seconds);
        } else if (state == TileState::Current) {
            detail = Tarn::TARNLocalization::getString("play");
        }
        if (rect != nullptr) {
            rect->mainAction = state == TileState::Current;
            rect->fill = state == TileState::Locked ? LOCKED_FILL : WON_FILL;
            rect->textColor = state == TileState::Locked ? LOCKED_TEXT : Color::white();
        }
        if (button != nullptr) button->setInteractable(state != TileState::Locked);
        if (auto* l = tiles[i].day.get()) l->setText(std::to_string(i + 1));
        if (auto* l = tiles[i].detail.get()) {
            l->setText(detail);
            // starText is empty for no stars, so a won day without stars has no "★" to find and
            // keeps white text.
            if (auto* r = l->gameObject().getComponent<UiRect>())
                r->textColor = state == TileState::Won && detail.find("★") != std::string::npos
                                   ? STAR_TEXT
                                   : Color::white();
        }
    }
}

void DayMap::open(size_t tile) {
    if (tile >= tiles.size()) return;
    const int32_t level = static_cast<int32_t>((static_cast<size_t>(m_round) - 1) * days + tile);
    // Read again here, so a tap follows the progress at that moment, not at the last showRound.
    const int32_t stored = GameManager::storedLevel(engine().preferences());
    switch (stateOf(level, stored)) {
    case TileState::Won:
        GameManager::replay(engine(), level);
        break;
    case TileState::Current:
        engine().loadScene("Game");
        break;
    case TileState::Locked:
        break;
    }
}

void DayMap::Back() {
    engine().loadScene("Menu");
}

} // namespace ghost::game
