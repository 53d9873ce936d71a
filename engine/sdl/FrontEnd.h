#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/PlatformServices.h"
#include "engine/sdl/PicturePacing.h"
#include "engine/sdl/WindowSettings.h"

union SDL_Event;
struct SDL_KeyboardEvent;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Window;
struct SDL_WindowEvent;

namespace ghost {
class Engine;
}

namespace ghost::sdl {

class ArtCache;
class GamePads;
class Painter;
class SceneRenderer;
class SdlAdSurface;
class SdlAudio;
class SdlHaptics;
class TextPanelOverlay;
class TextRenderer;

struct FrontEndOptions {
    int width = 1280;
    int height = 720;
    /// Face for text; none: GHOST_FONT, then the system's face.
    std::optional<std::filesystem::path> font;
    /// The window's title, the program's own.
    std::string title;
    bool vsync = true;
    /// Seconds an interstitial's close button stays inactive.
    double adCloseDelay = 2.0;
    /// A window opens where and as large as it was last left, and fullscreen when it was
    /// (WindowSettings); off when the size was asked for.
    bool restoreWindow = true;
    /// Scenes whose picture, while nobody plays, moves only for decoration (PicturePacing):
    /// in a window left alone it is then drawn a few times a second.
    std::vector<std::string> calmScenes;
};

/// The desktop front end of one engine: draws its scenes, turns mouse, touch and keys into
/// its input, and serves the platform (PlatformServices): in a window all of it (audio
/// through SdlAudio when a device opens, haptics through SdlHaptics, the window's
/// clipboard, sandbox ads through SdlAdSurface); off screen the ads only, the rest staying
/// headless. Off screen it draws with the software renderer into a picture and needs no
/// display. One at a time; main thread only.
class FrontEnd {
public:
    /// A window; null (one error line) when no display can be opened.
    static std::unique_ptr<FrontEnd> openWindow(Engine& engine, const FrontEndOptions& options);
    /// An off-screen picture of width x height; null (one error line) when it cannot be made.
    static std::unique_ptr<FrontEnd> openOffscreen(Engine& engine, const FrontEndOptions& options);
    ~FrontEnd();
    FrontEnd(const FrontEnd&) = delete;
    FrontEnd& operator=(const FrontEnd&) = delete;

    /// Applies pending window events to the engine's input; false once the window was closed
    /// (the engine is then asked to quit).
    bool pumpEvents();
    /// One window, key or pad event as pumpEvents takes it (tests feed it events headless);
    /// false when it closes the window.
    bool handleEvent(const SDL_Event& e);
    /// One frame: events, the engine's frame, the ads' clock, drawing. False when closed.
    bool step();
    /// The same, drawn and shown only when the pacing wants a picture (run's frames).
    bool stepPaced();
    /// Frames until the engine quits, the window closes or that many frames ran; in a
    /// window, no faster than the display refreshes, sleeping out the rest of a frame where
    /// vsync does not.
    void run(std::optional<uint64_t> frames = std::nullopt);
    /// Draws the engine's current state (and shows it in a window).
    void draw();
    /// Pictures drawn in the window so far.
    uint64_t pictures() const { return m_pictures; }

    /// A press, move or release at pixel, routed as a click would be: to a full-screen ad
    /// when one is up, else to the engine's input.
    void pointerDown(Vec2 pixel);
    void pointerMove(Vec2 pixel);
    void pointerUp(Vec2 pixel);

    /// F11: fills the display, or back to the window; kept for the next run.
    void setFullscreen(bool on);
    bool fullscreen() const { return m_settings.fullscreen; }
    const WindowSettings& windowSettings() const { return m_settings; }

    bool savePng(const std::filesystem::path& file) const;
    /// The last drawn picture, one 0xAARRGGBB value per pixel, row by row.
    std::vector<uint32_t> pixels() const;
    Vec2 screenSize() const;
    bool hasFont() const;

    /// A panel drawn over everything, opened and closed with F12; null removes it.
    void setOverlay(std::unique_ptr<TextPanelOverlay> overlay);
    TextPanelOverlay* overlay() const { return m_overlay.get(); }

    SdlAdSurface& adSurface() { return *m_ads; }
    Painter& painter() { return *m_painter; }
    /// The drawings, for tests and tools that point it at another folder.
    ArtCache& art() { return *m_art; }
    SceneRenderer& scene() { return *m_scene; }
    Engine& engine() { return m_engine; }
    /// Null off screen.
    SDL_Window* window() const { return m_window; }

private:
    FrontEnd(Engine& engine, const FrontEndOptions& options);
    void finishSetup();
    bool frame(bool paced);
    void resized();
    void handleWindowEvent(const SDL_WindowEvent& e);
    /// True when the open inspector took the key, so the game does not see it.
    bool handleKey(const SDL_KeyboardEvent& e);
    void keepGeometry();
    double refreshRate() const;
    /// Whether the player did or began to see something since the last frame.
    bool pictureWoken();

    Engine& m_engine;
    FrontEndOptions m_options;
    SDL_Window* m_window = nullptr;
    SDL_Surface* m_surface = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    bool m_videoInit = false;
    bool m_padsInit = false;
    bool m_pointerToAd = false;
    int m_adClockHook = -1;
    int m_effectsHook = -1;
    Vec2 m_windowToPixels{1.0f, 1.0f};
    WindowSettings m_settings;
    std::unique_ptr<Painter> m_painter;
    std::unique_ptr<TextRenderer> m_text;
    std::unique_ptr<ArtCache> m_art;
    std::unique_ptr<SceneRenderer> m_scene;
    std::shared_ptr<SdlAdSurface> m_ads;
    std::shared_ptr<SdlAudio> m_audio;
    std::shared_ptr<SdlHaptics> m_haptics;
    std::unique_ptr<TextPanelOverlay> m_overlay;
    std::unique_ptr<GamePads> m_pads;
    PlatformServices m_platform; ///< what it serves, put in force at set-up, taken back at the end
    PicturePacing m_pacing;
    bool m_inputSeen = false; ///< an event since the last paced frame
    std::string m_pacedScene; ///< the scene of the last paced frame
    bool m_calm = false;      ///< that scene is one of FrontEndOptions::calmScenes
    size_t m_shownRects = 0;  ///< which rects the last paced frame showed, as one number
    uint64_t m_pictures = 0;
    Vec2 m_drawnSize{}; ///< the size the last picture was drawn at [Units: px]
};

} // namespace ghost::sdl
