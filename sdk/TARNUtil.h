#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/Http.h"
#include "engine/Task.h"
#include "sdk/TarnTypes.h"

namespace ghost {
class TextLabel;
}

namespace Tarn {

/// The SDK's static toolbox: the one log function every SDK line passes through, typed
/// preference access, the launch counter, the device identifier, the readers of packaged
/// text files, the request form and download of the remote refresh, and filling text
/// labels from localized identifiers. Static members only; main thread only.
class TARNUtil {
public:
    static inline const std::string TAG = "TARNUtil";

    static constexpr int LOG_TYPE_DEBUG = 1;
    static constexpr int LOG_TYPE_WARNING = 2;
    static constexpr int LOG_TYPE_ERROR = 3;
    static constexpr int LOG_TYPE_INFO = 5;

    static inline const std::string PREFERENCE_TAG_ADCONFIG = "adconfig";
    static inline const std::string PREFERENCE_TAG_GBCONFIG = "gbconfig";
    static inline const std::string PREFERENCE_TAG_LASTSHOWINDEX = "last_show_index_";
    static inline const std::string PREFERENCE_TAG_APPRUNCOUNT = "appruncount";

    /// Writes "TARNMSG " + tag + " " + message; type 3 is an error, 2 a warning, any other
    /// type a plain message. An absent tag or message contributes nothing; never gated.
    static void TARNLog(int type, const OptString& tag, const OptString& message);

    static bool isNullorEmptyString(const OptString& s);

    /// No value when the key is absent.
    static OptString getPreferenceString(const std::string& key);
    /// -1 when the key is absent.
    static int32_t getPreferenceInt(const std::string& key);
    /// An absent value is stored as empty text (callers read both alike).
    static void setPreferenceString(const std::string& key, const OptString& value);
    static void setPreferenceInt(const std::string& key, int32_t value);
    static void delPreference(const std::string& key);

    /// The launch counter under "appruncount"; absent or negative reads as 0.
    static int32_t AppRunCount();
    /// Stores the value unchanged.
    static void AppRunCount(int32_t value);

    /// The platform's unique device identifier, as the engine reports it.
    static std::string DeviceID();

    /// Whole text of a file in the raw asset folder. On the desktop a missing file gives no
    /// value; on an Android-kind platform the file is fetched with a GET request and the
    /// calling thread waits for it (start-up only); a failed request gives no value.
    static OptString getStringFromStreamingAssets(const std::string& fileName);

    /// Text of a text resource ("localizations/string", no extension); no value, after an
    /// error line, when it is missing or empty.
    static OptString getStringFromAssets(const std::string& resourcePath);

    /// Label and localization identifier pairs, filled in this order.
    using TextBindings = std::vector<std::pair<ghost::TextLabel*, std::string>>;
    /// Sets each label's text to TARNLocalization::getString of its identifier; a null label
    /// is skipped, an absent set does nothing.
    static void setString(const TextBindings* texts);
    static void setString(const TextBindings& texts) { setString(&texts); }

    /// The form of the remote configuration requests: "did", "package_name", "channel", "os",
    /// in this order; writes one debug line.
    static ghost::FormFields getWebRequestParam(const OptString& channel);

    /// Downloads url and writes the body to the file at filename (replacing it whole); a
    /// failed request writes no file.
    static ghost::Task netRequest(std::string url, std::string filename);
};

} // namespace Tarn
