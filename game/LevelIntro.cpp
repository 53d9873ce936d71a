#include "game/LevelIntro.h"

#include "engine/Engine.h"
#include "engine/render/Color.h"
#include "engine/ui/UiRect.h"
#include "game/LevelData.h"
#include "game/Looks.h"
#include "sdk/TARNLocalization.h"

namespace ghost::game {

namespace {

using Tarn::TARNLocalization;

void replace(std::string& text, const std::string& key, const std::string& value) {
    if (auto at = text.find(key); at != std::string::npos) text.replace(at, key.size(), value);
}

} // namespace

std::string LevelIntro::text(int32_t levelIndex, const LevelDef& level) {
    // Loads the tables, so the lookup below can ask whether a row is there without an error
    // line for a level that the tables do not name.
    TARNLocalization::CurrentLanguage();
    std::string title = level.title.empty() ? level.id : level.title;
    const std::string titleId = "title_" + level.id;
    if (TARNLocalization::m_stringData && TARNLocalization::m_stringData->contains(titleId))
        title = TARNLocalization::getString(titleId);

    const size_t hunters = level.hunters.size();
    std::string goal = TARNLocalization::getString(hunters == 1 ? "intro_goal_one" : "intro_goal");
    replace(goal, "{n}", std::to_string(hunters));
    std::string line = TARNLocalization::getString("intro");
    replace(line, "{day}", std::to_string(static_cast<int64_t>(levelIndex) + 1));
    replace(line, "{title}", title);
    replace(line, "{goal}", goal);
    return line;
}

LevelIntro& LevelIntro::build(Engine& engine, GameObject& canvas, const std::string& text) {
    auto& band = engine.createObject("Level Intro", &canvas);
    // Below the HUD's line in both shapes, over the top of the field for a moment only.
    auto& rect = looks::panel(band, UiLayout::at({0.5f, 0.0f}, {720, 64}, {0, 100}, {0.5f, 0}),
                              Color::hex(0x1B1F3B, 220));
    rect.border = Color::hex(0xF6E7B0, 200);
    rect.layer = 30;
    looks::portrait(band, UiLayout::at({0.5f, 0.0f}, {680, 96}, {0, 172}, {0.5f, 0}));
    auto& label = engine.createObject("Level Intro Text", &band);
    looks::label(label, text, UiLayout::fill(), 30.0f);
    return band.addComponent<LevelIntro>();
}

void LevelIntro::start() {
    m_shownAt = engine().time().time;
}

void LevelIntro::update() {
    if (engine().time().time - m_shownAt >= SHOW_SECONDS) gameObject().setActive(false);
}

} // namespace ghost::game
