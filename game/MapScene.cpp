/*
 * Builds the map of days: a title with an arrow on each side, a grid with one tile per shipped
 * level, and a back button. Layout is worked out here once, while behaviour belongs to the DayMap
 * on the canvas, which receives references to the title, arrows and tiles. Clicks reach it through
 * handlers that hold a reference and do nothing once the map is gone.
 */
#include "engine/render/Color.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"
#include "game/DayMap.h"
#include "game/LevelData.h"
#include "game/Looks.h"
#include "game/Scenes.h"
#include "game/SurvivingInstance.h"
#include "sdk/TARNLocalization.h"

namespace ghost::game {

namespace {

using Tarn::TARNLocalization;

constexpr int COLUMNS = 6;
constexpr float TILE_W = 104.0f; ///< [Units: px at the reference size]
constexpr float TILE_H = 84.0f;
constexpr float GAP = 8.0f;

} // namespace

void buildMap(Engine& engine) {
    makeTopDownCamera(engine, {10.0f, 10.0f});
    auto& canvas = engine.createObject("Map");
    // Kept inactive until the end of the function, so that DayMap has its references before the
    // canvas goes live.
    canvas.setActive(false);
    looks::panel(canvas, UiLayout::fill(), Color::hex(0x1B2233));

    auto& title = engine.createObject("Round", &canvas);
    auto& titleLabel =
        looks::label(title, "", UiLayout::at({0.5f, 0.0f}, {560, 56}, {0, 16}, {0.5f, 0}), 34.0f);
    auto& previous = looks::buttonObject(canvas, "Round Previous", "<",
                                         UiLayout::at({0.5f, 0.0f}, {64, 56}, {-330, 16}, {0.5f, 0}));
    auto& next = looks::buttonObject(canvas, "Round Next", ">",
                                     UiLayout::at({0.5f, 0.0f}, {64, 56}, {330, 16}, {0.5f, 0}));

    const size_t days = shippedLevels().size();
    // Rounds up, so a last row that is only partly filled still counts: 13 days give (13 + 5) / 6
    // = 3 rows.
    const size_t rows = (days + COLUMNS - 1) / COLUMNS;
    // For 13 days this is 6 * 104 + 5 * 8 = 664 wide and 3 * 84 + 2 * 8 = 268 high. The check on
    // rows keeps the unsigned rows - 1 from wrapping when there are no days.
    const Vec2 gridSize{COLUMNS * TILE_W + (COLUMNS - 1) * GAP,
                        static_cast<float>(rows) * TILE_H +
                            static_cast<float>(rows > 0 ? rows - 1 : 0) * GAP};
    auto& grid = engine.createObject("Days", &canvas);
    looks::panel(grid, UiLayout::at({0.5f, 0.0f}, gridSize, {0, 88}, {0.5f, 0}), Color::clear());
    looks::portrait(grid, UiLayout::at({0.5f, 0.5f}, gridSize, {0, 0}));

    auto& map = canvas.addComponent<DayMap>();
    map.days = days;
    map.roundLabel = refOf(titleLabel);
    map.previousRound = previous.ref();
    map.nextRound = next.ref();
    for (size_t i = 0; i < days; ++i) {
        // Index 7 falls in column 1 of row 1, so its tile lies at x 112, y 92 within the grid.
        const float x = static_cast<float>(i % COLUMNS) * (TILE_W + GAP);
        const size_t row = i / COLUMNS;
        const float y = static_cast<float>(row) * (TILE_H + GAP);
        auto& tile = looks::buttonObject(grid, "Day " + std::to_string(i + 1), "",
                                         UiLayout::at({0.0f, 0.0f}, {TILE_W, TILE_H}, {x, y}, {0, 0}));
        // The caption that looks::button created; it is moved from filling the tile to its top,
        // which leaves the bottom for the detail line.
        auto* number = tile.child(0);
        auto* numberRect = number->getComponent<UiRect>();
        numberRect->landscape = UiLayout::at({0.5f, 0.0f}, {TILE_W, 40}, {0, 4}, {0.5f, 0});
        numberRect->fontSize = 32.0f;
        auto& detail = engine.createObject(tile.name() + " detail", &tile);
        auto& detailLabel =
            looks::label(detail, "", UiLayout::at({0.5f, 1.0f}, {TILE_W, 34}, {0, -4}, {0.5f, 1}), 22.0f);
        // Pushed in day order, so a tile's place in the list equals the index its click passes to
        // open. That index counts from 0, while the object's name counts from 1.
        map.tiles.push_back({tile.ref(), refOf(*number->getComponent<TextLabel>()), refOf(detailLabel)});
        tile.getComponent<Button>()->addClickHandler([ref = refOf(map), i] {
            if (auto* m = ref.get()) m->open(i);
        });
    }
    // Makes one handler per arrow from a step of -1 or 1.
    auto turn = [ref = refOf(map)](int step) {
        return [ref, step] {
            if (auto* m = ref.get()) m->turnRound(step);
        };
    };
    previous.getComponent<Button>()->addClickHandler(turn(-1));
    next.getComponent<Button>()->addClickHandler(turn(1));

    auto& back = looks::buttonObject(canvas, "Map Back", TARNLocalization::getString("back"),
                                     UiLayout::at({0.0f, 1.0f}, {200, 64}, {24, -16}, {0, 1}));
    looks::portrait(back, UiLayout::at({0.5f, 1.0f}, {240, 68}, {0, -24}, {0.5f, 1}));
    bind(*back.getComponent<Button>(), map, &DayMap::Back);
    canvas.setActive(true);
}

} // namespace ghost::game
