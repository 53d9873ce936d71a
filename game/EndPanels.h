#pragma once

namespace ghost {
class Button;
class Engine;
class GameObject;
class TextLabel;
} // namespace ghost

namespace ghost::game {

class WinPanel;

/// The panels that end a level, built hidden under the HUD's canvas. Their button objects
/// keep the names "GameWinUI Primary", "GameWinUI Menu", "GameWinUI Shop", "GameWinUI
/// Double", "GameOverUI Primary" and "GameOverUI Menu".
struct WinPanelParts {
    GameObject* panel = nullptr;
    WinPanel* reward = nullptr;
    TextLabel* next = nullptr;
    TextLabel* menu = nullptr;
    Button* nextButton = nullptr;
    Button* menuButton = nullptr;
    Button* shopButton = nullptr;
};

struct LosePanelParts {
    GameObject* panel = nullptr;
    TextLabel* reason = nullptr;
    TextLabel* tip = nullptr;
    TextLabel* retry = nullptr;
    TextLabel* menu = nullptr;
    Button* retryButton = nullptr;
    Button* menuButton = nullptr;
};

WinPanelParts buildWinPanel(Engine& engine, GameObject& canvas);
LosePanelParts buildLosePanel(Engine& engine, GameObject& canvas);

} // namespace ghost::game
