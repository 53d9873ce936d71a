#include "engine/sdl/FrontEnd.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/FrameStats.h"
#include "engine/Log.h"
#include "engine/ads/AdSurface.h"
#include "engine/audio/Audio.h"
#include "engine/haptics/Haptics.h"
#include "engine/input/Input.h"
#include "engine/sdl/ArtCache.h"
#include "engine/sdl/GamePads.h"
#include "engine/sdl/Painter.h"
#include "engine/sdl/SceneRenderer.h"
#include "engine/sdl/ScreenEffects.h"
#include "engine/sdl/SdlAdSurface.h"
#include "engine/sdl/SdlAudio.h"
#include "engine/sdl/SdlHaptics.h"
#include "engine/sdl/TextPanelOverlay.h"
#include "engine/sdl/TextRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Clipboard.h"
#include "engine/ui/Fullscreen.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"

namespace ghost::sdl {

namespace {

/// The display's refresh rate when it tells none. [Units: Hz]
constexpr double DEFAULT_REFRESH_HZ = 60.0;
/// Share of a refresh a paced frame lasts at least. [Limit: > 0, < 1] Under one, so a
/// frame vsync already paces is never held past its refresh.
constexpr double PACED_SHARE = 0.95;

/// Whether an event is the player's or the window's, after which the picture follows every
/// frame; a device that comes or goes, or a stick resting in its dead zone, is neither.
bool wakesPicture(const SDL_Event& e) {
    constexpr int RESTING_AXIS = static_cast<int>(GamePads::DEAD_ZONE * 32767.0f);
    switch (e.type) {
    case SDL_AUDIODEVICEADDED:
    case SDL_AUDIODEVICEREMOVED:
    case SDL_SENSORUPDATE:
    case SDL_CONTROLLERSENSORUPDATE:
    case SDL_CLIPBOARDUPDATE:
    case SDL_KEYMAPCHANGED:
    case SDL_POLLSENTINEL:
        return false;
    case SDL_JOYAXISMOTION:
        return std::abs(static_cast<int>(e.jaxis.value)) > RESTING_AXIS;
    case SDL_CONTROLLERAXISMOTION:
        return std::abs(static_cast<int>(e.caxis.value)) > RESTING_AXIS;
    default:
        return true;
    }
}

} // namespace

FrontEnd::FrontEnd(Engine& engine, const FrontEndOptions& options) : m_engine(engine), m_options(options) {}

std::unique_ptr<FrontEnd> FrontEnd::openWindow(Engine& engine, const FrontEndOptions& options) {
    std::unique_ptr<FrontEnd> fe(new FrontEnd(engine, options));
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log::error(std::string("window: no display (") + SDL_GetError() + ")");
        return nullptr;
    }
    fe->m_videoInit = true;
    // SDL falls back to a driver that draws nowhere when there is no display; a window
    // nobody sees is no window, unless that driver was asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    std::string name = driver != nullptr ? driver : "";
    if ((name == "offscreen" || name == "dummy") && (asked == nullptr || name != asked)) {
        Log::error("window: no display (only the " + name + " video driver is available)");
        return nullptr;
    }
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    fe->m_settings = WindowSettings::load(engine.preferences());
    int width = options.width, height = options.height;
    int x = static_cast<int>(SDL_WINDOWPOS_CENTERED), y = static_cast<int>(SDL_WINDOWPOS_CENTERED);
    if (options.restoreWindow && fe->m_settings.geometry) {
        const WindowSettings::Geometry& g = *fe->m_settings.geometry;
        width = g.width;
        height = g.height;
        // Only where a display still is: a monitor unplugged since must not hide the window.
        SDL_Point corner{g.x, g.y};
        for (int d = 0; d < SDL_GetNumVideoDisplays(); ++d) {
            SDL_Rect bounds{};
            if (SDL_GetDisplayBounds(d, &bounds) == 0 && SDL_PointInRect(&corner, &bounds)) {
                x = g.x;
                y = g.y;
                break;
            }
        }
    }
    // A portrait phone shape is taller than many desktops: shrink it, keeping its shape, to
    // fit the usable part of the display.
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        double fit = std::min({1.0, 0.95 * usable.w / width, 0.95 * usable.h / height});
        width = std::max(1, static_cast<int>(width * fit));
        height = std::max(1, static_cast<int>(height * fit));
    }
    Uint32 windowFlags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (!options.restoreWindow) fe->m_settings.fullscreen = false;
    if (fe->m_settings.fullscreen) windowFlags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    fe->m_window = SDL_CreateWindow(options.title.c_str(), x, y, width, height, windowFlags);
    if (fe->m_window == nullptr) {
        Log::error(std::string("window: cannot open a window (") + SDL_GetError() + ")");
        return nullptr;
    }
    if (!fe->m_settings.fullscreen) fe->keepGeometry();
    Uint32 flags = SDL_RENDERER_ACCELERATED;
    if (options.vsync) flags |= SDL_RENDERER_PRESENTVSYNC;
    fe->m_renderer = SDL_CreateRenderer(fe->m_window, -1, flags);
    if (fe->m_renderer == nullptr) {
        Log::warning(std::string("window: no accelerated renderer (") + SDL_GetError() +
                     "); drawing in software");
        fe->m_renderer = SDL_CreateRenderer(fe->m_window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (fe->m_renderer == nullptr) {
        Log::error(std::string("window: cannot draw into the window (") + SDL_GetError() + ")");
        return nullptr;
    }
    fe->m_audio = SdlAudio::open();
    fe->m_platform.audio = fe->m_audio;
    fe->m_haptics = std::make_shared<SdlHaptics>();
    fe->m_platform.haptics = fe->m_haptics;
    // Pads are a nicety: a machine without the subsystem still plays by mouse and keys.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0)
        fe->m_padsInit = true;
    else
        Log::warning(std::string("window: no game pads (") + SDL_GetError() + ")");
    FrontEnd* self = fe.get();
    fe->m_platform.fullscreen = {[self] { return self->fullscreen(); },
                                 [self](bool on) { self->setFullscreen(on); }};
    fe->m_platform.clipboard = [](const std::string& text) {
        if (SDL_SetClipboardText(text.c_str()) == 0) return true;
        Log::warning(std::string("window: cannot use the clipboard (") + SDL_GetError() + ")");
        return false;
    };
    fe->finishSetup();
    // A resize shows its first picture at once, the new sizes' art following from workers.
    fe->m_art->setMadeOnWorkers(true);
    return fe;
}

std::unique_ptr<FrontEnd> FrontEnd::openOffscreen(Engine& engine, const FrontEndOptions& options) {
    std::unique_ptr<FrontEnd> fe(new FrontEnd(engine, options));
    // A surface with the software renderer needs no video driver at all, so pictures can be
    // made on a machine without a display.
    fe->m_surface = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, options.width), std::max(1, options.height),
                                                   32, SDL_PIXELFORMAT_ARGB8888);
    if (fe->m_surface == nullptr) {
        Log::error(std::string("screenshot: cannot make a picture (") + SDL_GetError() + ")");
        return nullptr;
    }
    fe->m_renderer = SDL_CreateSoftwareRenderer(fe->m_surface);
    if (fe->m_renderer == nullptr) {
        Log::error(std::string("screenshot: no software renderer (") + SDL_GetError() + ")");
        return nullptr;
    }
    fe->finishSetup();
    fe->m_painter->setSoftwareSurface(fe->m_surface);
    return fe;
}

void FrontEnd::finishSetup() {
    m_painter = std::make_unique<Painter>(m_renderer);
    m_text = std::make_unique<TextRenderer>(m_renderer, resolveFontPath(m_options.font));
    m_art = std::make_unique<ArtCache>(m_renderer, m_engine.app().streamingAssetsPath() / "art");
    m_scene = std::make_unique<SceneRenderer>(*m_painter, *m_text, m_art.get());
    m_pads = std::make_unique<GamePads>(Input::of(m_engine));
    m_ads = std::make_shared<SdlAdSurface>(m_options.adCloseDelay);
    m_platform.ads = m_ads;
    m_platform.install();
    // The ads keep the engine's frame time, however the frames are driven.
    m_adClockHook = m_engine.addFrameHook([this] {
        m_ads->tick(m_engine.time().time);
        Audio::update();
    });
    // The screen effects run on the engine's frames, drawn or not, so every run of the same frames looks the
    // same.
    m_effectsHook = m_engine.addFrameHook([this] { m_scene->observe(m_engine, screenSize()); });
    resized();
}

FrontEnd::~FrontEnd() {
    if (m_adClockHook >= 0) m_engine.removeFrameHook(m_adClockHook);
    if (m_effectsHook >= 0) m_engine.removeFrameHook(m_effectsHook);
    m_platform.uninstall();
    // The device's last buffer plays out while the window goes.
    if (m_audio) m_audio->beginClose();
    m_pads.reset();
    if (m_padsInit) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    m_audio.reset();
    m_haptics.reset();
    m_scene.reset();
    m_art.reset();
    m_text.reset();
    m_painter.reset();
    if (m_renderer != nullptr) SDL_DestroyRenderer(m_renderer);
    if (m_surface != nullptr) SDL_FreeSurface(m_surface);
    if (m_window != nullptr) SDL_DestroyWindow(m_window);
    if (m_videoInit) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

Vec2 FrontEnd::screenSize() const {
    int w = 0, h = 0;
    if (m_renderer != nullptr) SDL_GetRendererOutputSize(m_renderer, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

bool FrontEnd::hasFont() const {
    return m_text && m_text->hasFont();
}

void FrontEnd::resized() {
    Vec2 size = screenSize();
    if (m_window != nullptr) {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(m_window, &ww, &wh);
        if (ww > 0 && wh > 0)
            m_windowToPixels = {size.x / static_cast<float>(ww), size.y / static_cast<float>(wh)};
    }
    if (size.x >= 1.0f && size.y >= 1.0f) Input::of(m_engine).setScreenSize(size);
}

void FrontEnd::pointerDown(Vec2 pixel) {
    Vec2 screen = screenSize();
    if (m_ads->press(pixel, screen)) {
        // The release of a press an ad took belongs to the ad as well.
        m_pointerToAd = true;
        return;
    }
    m_pointerToAd = false;
    Input::of(m_engine).injectPointerDown(pixel);
}

void FrontEnd::pointerMove(Vec2 pixel) {
    if (!m_pointerToAd) Input::of(m_engine).injectPointerMove(pixel);
}

void FrontEnd::pointerUp(Vec2 pixel) {
    if (m_pointerToAd) {
        m_pointerToAd = false;
        return;
    }
    Input::of(m_engine).injectPointerUp(pixel);
}

bool FrontEnd::pumpEvents() {
    if (m_window == nullptr) return true;
    SDL_Event e;
    bool open = true;
    while (SDL_PollEvent(&e) != 0)
        open = handleEvent(e) && open;
    if (!open) m_engine.quit();
    return open;
}

bool FrontEnd::handleEvent(const SDL_Event& e) {
    if (wakesPicture(e)) m_inputSeen = true;
    switch (e.type) {
    case SDL_QUIT:
        return false;
    case SDL_WINDOWEVENT:
        handleWindowEvent(e.window);
        return e.window.event != SDL_WINDOWEVENT_CLOSE;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        {
            Vec2 p{static_cast<float>(e.button.x) * m_windowToPixels.x,
                   static_cast<float>(e.button.y) * m_windowToPixels.y};
            if (e.type == SDL_MOUSEBUTTONDOWN)
                pointerDown(p);
            else
                pointerUp(p);
        }
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        pointerMove({static_cast<float>(e.motion.x) * m_windowToPixels.x,
                     static_cast<float>(e.motion.y) * m_windowToPixels.y});
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // Touch positions come as shares of the window; the engine wants pixels.
        const Vec2 screen = screenSize();
        Vec2 p{e.tfinger.x * screen.x, e.tfinger.y * screen.y};
        if (e.type == SDL_FINGERDOWN)
            pointerDown(p);
        else if (e.type == SDL_FINGERUP)
            pointerUp(p);
        else
            pointerMove(p);
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // A key the open inspector takes is not the game's.
        if (!handleKey(e.key)) m_pads->handle(e);
        break;
    default:
        m_pads->handle(e);
        break;
    }
    return true;
}

void FrontEnd::handleWindowEvent(const SDL_WindowEvent& e) {
    switch (e.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
        resized();
        keepGeometry();
        break;
    case SDL_WINDOWEVENT_MOVED:
        keepGeometry();
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        Input::of(m_engine).injectFocusLost();
        break;
    default:
        break;
    }
}

bool FrontEnd::handleKey(const SDL_KeyboardEvent& e) {
    if (e.repeat != 0) return false;
    // Escape, arrows, Enter and the like are the pads' (GamePads), keys that steer and step.
    const SDL_Keycode key = e.keysym.sym;
    if (m_overlay && e.type == SDL_KEYDOWN) {
        const int32_t panelKey = key == SDLK_UP     ? TextPanelOverlay::KEY_UP
                                 : key == SDLK_DOWN ? TextPanelOverlay::KEY_DOWN
                                 : (key >= SDLK_a && key <= SDLK_z) || (key >= SDLK_0 && key <= SDLK_9)
                                     ? static_cast<int32_t>(key)
                                     : 0;
        // Escape and the pause key stay the game's: the panel claims none of them.
        if (panelKey != 0 && key != SDLK_p && m_overlay->key(panelKey)) return true;
    }
    if (e.type == SDL_KEYDOWN && key == SDLK_p) {
        Input::of(m_engine).injectPauseKey();
    } else if (e.type == SDL_KEYDOWN && key == SDLK_F11) {
        setFullscreen(!m_settings.fullscreen);
    } else if (m_overlay && e.type == SDL_KEYDOWN && key == SDLK_F12) {
        m_overlay->toggle();
    }
    return false;
}

void FrontEnd::setFullscreen(bool on) {
    if (m_window == nullptr) return;
    if (SDL_SetWindowFullscreen(m_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::warning(std::string("window: cannot change to fullscreen (") + SDL_GetError() + ")");
        return;
    }
    m_settings.fullscreen = on;
    m_settings.save(m_engine.preferences());
    resized();
}

void FrontEnd::keepGeometry() {
    // The place and size to come back to are the window's, never the fullscreen ones.
    if (m_window == nullptr || m_settings.fullscreen ||
        (SDL_GetWindowFlags(m_window) &
         (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) != 0)
        return;
    WindowSettings::Geometry g;
    SDL_GetWindowPosition(m_window, &g.x, &g.y);
    SDL_GetWindowSize(m_window, &g.width, &g.height);
    if (g.width < WindowSettings::MIN_SIDE || g.height < WindowSettings::MIN_SIDE) return;
    if (m_settings.geometry == g) return;
    m_settings.geometry = g;
    m_settings.save(m_engine.preferences());
}

bool FrontEnd::step() {
    return frame(false);
}

bool FrontEnd::stepPaced() {
    return frame(true);
}

bool FrontEnd::frame(bool paced) {
    bool open = pumpEvents();
    if (!open) return false;
    m_engine.runFrame();
    m_ads->tick(m_engine.time().time);
    if (!paced) {
        draw();
        return !m_engine.quitRequested();
    }
    const double now = m_engine.time().realTime;
    if (pictureWoken()) m_pacing.wake(now);
    const auto& calm = m_options.calmScenes;
    m_calm = std::find(calm.begin(), calm.end(), m_pacedScene) != calm.end();
    if (m_pacing.draw(now, m_calm)) draw();
    return !m_engine.quitRequested();
}

bool FrontEnd::pictureWoken() {
    bool woken = std::exchange(m_inputSeen, false);
    if (const std::string& scene = m_engine.activeSceneName(); scene != m_pacedScene) {
        m_pacedScene = scene;
        woken = true;
    }
    if (m_ads->fullScreenAdShowing() || (m_overlay && m_overlay->isOpen()) ||
        Input::of(m_engine).pointerHeld())
        woken = true;
    // The screen's own motion (a fade, a shake, what flies) is no decoration.
    const ScreenEffects& effects = m_scene->effects();
    if (effects.fade() > 0.0f || effects.particles() > 0 || effects.shake() != Vec2{}) woken = true;
    // A panel that opens or closes by itself (a toast, an offer) rises at full pace.
    size_t shown = 0;
    for (const UiRect* r : UiSystem::drawOrder(m_engine))
        if (r->gameObject().activeInHierarchy()) shown = shown * 31 + std::hash<const void*>{}(r);
    if (shown != m_shownRects) {
        m_shownRects = shown;
        woken = true;
    }
    return woken;
}

void FrontEnd::run(std::optional<uint64_t> frames) {
    using Clock = std::chrono::steady_clock;
    const auto seconds = [](double s) {
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
    };
    for (uint64_t done = 0; !m_engine.quitRequested() && (!frames || done < *frames); ++done) {
        const Clock::time_point start = Clock::now();
        if (!stepPaced()) break;
        if (m_window == nullptr || (frames && done + 1 == *frames)) continue;
        // A present that does not wait for the display (vsync off, or a driver that ignores
        // it) would spin a core on frames nobody sees. A frame that vsync held to the
        // display's pace is past this mark already, so the sleep never costs it a refresh.
        const double refresh = PACED_SHARE / refreshRate();
        const Clock::time_point before = Clock::now();
        if (!m_pacing.idle(m_engine.time().realTime, m_calm)) {
            if (before < start + seconds(refresh)) {
                std::this_thread::sleep_until(start + seconds(refresh));
                FrameStats::slept(Clock::now() - before);
            }
            continue;
        }
        // Left alone, the next frame waits longer, but no more than a refresh once an event
        // has come: the player finds every frame back at once.
        const Clock::time_point mark = start + seconds(1.0 / PicturePacing::IDLE_FRAMES_HZ);
        for (Clock::time_point now = before; now < mark; now = Clock::now()) {
            std::this_thread::sleep_until(std::min(mark, now + seconds(refresh)));
            SDL_PumpEvents();
            if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) break;
        }
        FrameStats::slept(Clock::now() - before);
    }
}

double FrontEnd::refreshRate() const {
    SDL_DisplayMode mode{};
    if (m_window != nullptr && SDL_GetWindowDisplayMode(m_window, &mode) == 0 && mode.refresh_rate > 0)
        return mode.refresh_rate;
    return DEFAULT_REFRESH_HZ;
}

void FrontEnd::draw() {
    Input& input = Input::of(m_engine);
    m_scene->setPointer(input.pointerHeld() && !m_pointerToAd, input.pointerPosition());
    Vec2 screen = screenSize();
    if (m_window != nullptr && screen != m_drawnSize) {
        // Under a software GL driver the first frame after a resize is about 8 ms sooner
        // when the renderer goes to a small texture and back before the scene's own
        // pictures of the screen are made anew at the new size.
        if (SDL_Texture* t =
                SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 1, 1)) {
            if (SDL_SetRenderTarget(m_renderer, t) == 0) {
                SDL_RenderClear(m_renderer);
                SDL_SetRenderTarget(m_renderer, nullptr);
                SDL_RenderFlush(m_renderer);
            }
            SDL_DestroyTexture(t);
        }
        // The new size's art is asked for first and waited for up to a refresh, so the
        // first picture at it is whole when the workers are quick, and scaled art otherwise.
        m_scene->askArt(m_engine, screen);
        m_art->finishJobs(std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(1.0 / refreshRate())));
        m_drawnSize = screen;
    }
    const UiRect* focus = nullptr;
    if (UiSystem* ui = m_engine.ui(); ui != nullptr && ui->focusVisible())
        if (Button* b = ui->focused(m_engine)) focus = b->gameObject().getComponent<UiRect>();
    m_scene->setFocus(focus);
    m_painter->beginFrame();
    m_scene->render(m_engine, screen);
    m_ads->draw(*m_painter, *m_text, screen);
    if (m_overlay) m_overlay->draw(*m_painter, *m_text, screen);
    m_painter->endFrame();
    if (m_window == nullptr) return;
    SDL_RenderPresent(m_renderer);
    ++m_pictures;
    FrameStats::pictureShown();
}

void FrontEnd::setOverlay(std::unique_ptr<TextPanelOverlay> overlay) {
    m_overlay = std::move(overlay);
}

namespace {

// The picture is encoded into memory and written by our own checked writer: SDL's file
// stream does not report a write that fails at its last flush, as on a full disk.
size_t appendToBuffer(SDL_RWops* rw, const void* data, size_t size, size_t count) {
    auto* out = static_cast<std::string*>(rw->hidden.unknown.data1);
    out->append(static_cast<const char*>(data), size * count);
    return count;
}

Sint64 bufferSeek(SDL_RWops* rw, Sint64 offset, int whence) {
    const auto size = static_cast<Sint64>(static_cast<std::string*>(rw->hidden.unknown.data1)->size());
    return offset == 0 && whence != RW_SEEK_SET ? size : -1;
}

int freeBuffer(SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
}

} // namespace

bool FrontEnd::savePng(const std::filesystem::path& file) const {
    if (m_surface == nullptr) {
        Log::error("screenshot: only an off-screen front end can save its picture");
        return false;
    }
    std::string bytes;
    SDL_RWops* rw = SDL_AllocRW();
    if (rw == nullptr) {
        Log::error("screenshot: cannot encode the picture (" + std::string(SDL_GetError()) + ")");
        return false;
    }
    rw->hidden.unknown.data1 = &bytes;
    rw->write = appendToBuffer;
    rw->seek = bufferSeek;
    rw->close = freeBuffer;
    if (IMG_SavePNG_RW(m_surface, rw, 1) != 0) {
        Log::error("screenshot: cannot encode the picture (" + std::string(IMG_GetError()) + ")");
        return false;
    }
    if (!writeFileAtomically(file, bytes)) {
        Log::error("screenshot: cannot write " + file.string() + " (the disk may be full)");
        return false;
    }
    return true;
}

std::vector<uint32_t> FrontEnd::pixels() const {
    std::vector<uint32_t> out;
    if (m_surface == nullptr) return out;
    out.resize(static_cast<size_t>(m_surface->w) * static_cast<size_t>(m_surface->h));
    for (int y = 0; y < m_surface->h; ++y)
        std::memcpy(out.data() + static_cast<size_t>(y) * static_cast<size_t>(m_surface->w),
                    static_cast<const uint8_t*>(m_surface->pixels) +
                        static_cast<size_t>(y) * static_cast<size_t>(m_surface->pitch),
                    static_cast<size_t>(m_surface->w) * sizeof(uint32_t));
    return out;
}

} // namespace ghost::sdl
