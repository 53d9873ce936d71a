#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Bridge.h"
#include "sdk/BridgeClassName.h"
#include "sdk/TarnTypes.h"
#include "sdk/bridge/EventStore.h"
#include "sdk/bridge/EventUploader.h"

namespace Tarn::bridge {

/// Serves the platform bridge class on the desktop: analytics events go to the event store
/// and the log, share and mail open a mailto: address with the system's handler, "Quit" ends
/// the frame loop, and the global configuration and launch count it receives are kept. With a
/// collector and a write key set, stored events are uploaded from a thread of the bridge's own.
/// Owned by the engine's bridge registry; main thread only.
class DesktopBridge : public ghost::BridgeClass {
public:
    static inline const std::string CLASS_NAME = BRIDGE_CLASS_NAME;
    static inline const std::string TAG = "DesktopBridge";

    DesktopBridge();
    ~DesktopBridge() override;

    void callStatic(std::string_view method, const ghost::BridgeArgs& args) override;

    /// The last text "setGBConfig" received (none before the first).
    const OptString& gbConfig() const { return m_gbConfig; }
    /// The last count "setAppRunCount" received.
    std::optional<int32_t> appRunCount() const { return m_appRunCount; }
    /// Opened in the current engine's data folder on the first event.
    EventStore& eventStore();

    /// Starts the uploader when a collector and a write key are set (SdkSettings, then the
    /// global configuration's "analytics_service"); nothing happens without them. Also done on
    /// the first event. Once more after a new global configuration, which may name another.
    void startUploads();
    /// Asked before each batch, on the uploader's thread (so it must be safe there): false
    /// keeps every row local. Until set: the player's analytics answer (Consent).
    void setUploadsAllowed(std::function<bool()> allowed);
    /// Stops the uploader, first sending what it can for at most drainSeconds of real time.
    /// True when nothing was left waiting (or nothing is uploaded at all).
    bool finishUploads(double drainSeconds);
    bool isUploading() const { return m_uploader != nullptr; }

    /// Exactly one "@" with text on both sides, and none of "?", "&", "#", "/", ":" or white
    /// space anywhere, so the address cannot add recipients or header fields.
    static bool isPlainAddress(std::string_view address);
    /// "mailto:" + address + "?subject=...&body=..." with every part encoded; an absent
    /// subject or body is left out. The address must be plain (or absent for sharing).
    static std::string buildMailto(const OptString& address, const OptString& subject, const OptString& body);

private:
    void reportEvent(const ghost::BridgeArgs& args);
    void openMail(const OptString& address, const OptString& subject, const OptString& body);

    OptString m_gbConfig;
    std::optional<int32_t> m_appRunCount;
    std::unique_ptr<EventStore> m_store;
    std::unique_ptr<EventUploader> m_uploader;
    std::string m_uploadService; ///< the address m_uploader sends to
    bool m_uploadsChecked = false;
    std::function<bool()> m_uploadsAllowed;
};

/// A handle on className in the current engine. When nothing is registered under the desktop
/// bridge's class name yet, the desktop bridge is registered first, so the game, studios and
/// tests get it without wiring (a test registers its own fake before).
ghost::BridgeHandle openHandle(const std::string& className);
/// Calls through handle, registering the desktop bridge as openHandle does (a new engine
/// starts with an empty registry while the handle is kept for the run).
void callHandle(const ghost::BridgeHandle& handle, std::string_view method, const ghost::BridgeArgs& args);

} // namespace Tarn::bridge
