#include "game/RoundMoment.h"

#include <string>

#include "engine/Engine.h"
#include "engine/PreferenceStore.h"
#include "engine/ads/AdSurface.h"
#include "game/GameManager.h"
#include "game/Rounds.h"
#include "sdk/TARNLocalization.h"

namespace ghost::game {

namespace {

std::string filled(std::string text, const std::string& mark, const std::string& value) {
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
        text.replace(at, mark.size(), value);
    return text;
}

} // namespace

void RoundMoment::start() {
    const GameManager* manager = GameManager::instance.get();
    if (manager == nullptr || manager->replaying()) return;
    const size_t days = manager->Level.size();
    if (!Rounds::opensLaterRound(manager->CurrentLevel, days)) return;
    m_round = Rounds::round(manager->CurrentLevel, days);
    if (engine().preferences().getInt(SEEN_KEY, 1) >= m_round) return;

    using Tarn::TARNLocalization;
    const std::string round = std::to_string(m_round);
    if (auto* l = body.get())
        l->setText(filled(filled(TARNLocalization::getString("round_intro"), "{days}", std::to_string(days)),
                          "{round}", round));
    if (auto* l = startCaption.get())
        l->setText(filled(TARNLocalization::getString("round_start"), "{round}", round));
    m_showing = true;
    engine().setPaused(true);
    if (auto* p = panel.get()) p->setActive(true);
}

void RoundMoment::update() {
    if (!m_showing) return;
    // The pause panel's resume must not let the hunters walk under this one. A full-screen
    // ad that opens late (the last day's interstitial) is timed in game time, so the time
    // runs while it is up, as under any ad over a level.
    const bool hold = !ads::fullScreenAdShowing();
    if (engine().paused() != hold) engine().setPaused(hold);
}

void RoundMoment::begin() {
    if (!m_showing) return;
    m_showing = false;
    engine().preferences().setInt(SEEN_KEY, m_round);
    engine().setPaused(false);
    if (auto* p = panel.get()) p->setActive(false);
}

void RoundMoment::onDestroy() {
    if (m_showing) engine().setPaused(false);
    m_showing = false;
}

} // namespace ghost::game
