/*
 * Makes configuration texts fit for a log line by masking TopOn app keys. configLogText parses the
 * whole text to collect the keys from its vendor list, then walks the raw text and rewrites just
 * the string literals that contain one, so layout and key order survive. The shorter maskers serve
 * lines that show a single id or secret, and all of them mask through maskSecret. Nothing is kept
 * between calls.
 */
#include "sdk/ConfigLogText.h"

#include <cctype>
#include <vector>

#include "engine/Json.h"
#include "sdk/TarnTypes.h"
#include "sdk/advertisement/AdvertManager.h"
#include "sdk/advertisement/ConfigValues.h"

namespace Tarn {

namespace {

using advertisement::AdvertManager;

/// The secret part of a TopOn app id: the key after "|", or the whole id when it has no "|".
std::string topOnKeyOf(const std::string& appId) {
    const auto parts = advertisement::TopOnAppId::split(appId);
    return parts.hasKey ? parts.key : appId;
}

/// The app keys of every TopOn vendor of an advertising configuration.
std::vector<std::string> topOnKeys(const Json& config) {
    std::vector<std::string> keys;
    if (!config.is_object()) return keys;
    const auto vendors = config.find(AdvertManager::CFG_TAG_VENDORLIST);
    if (vendors == config.end() || !vendors->is_array()) return keys;
    for (const auto& vendor : *vendors) {
        if (!vendor.is_object()) continue;
        const auto name = vendor.find(AdvertManager::CFG_TAG_NAME);
        const auto appid = vendor.find(AdvertManager::CFG_TAG_APPID);
        // A malformed vendor is skipped on its own, so the keys of the other vendors are still
        // collected.
        if (name == vendor.end() || appid == vendor.end() || !name->is_string() || !appid->is_string())
            continue;
        if (!isTopOnName(name->get<std::string>())) continue;
        std::string key = topOnKeyOf(appid->get<std::string>());
        // An empty key must stay out: maskKeys would find it at every position and never finish.
        if (!key.empty()) keys.push_back(std::move(key));
    }
    return keys;
}

/// Length of the string literal starting at text[at] (a '"'), closing quote included.
std::size_t literalLength(std::string_view text, std::size_t at) {
    bool escaped = false;
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        // The character after a backslash is passed over, so an escaped quote does not end the
        // literal: "a\"b" has length 6.
        if (escaped)
            escaped = false;
        else if (text[i] == '\\')
            escaped = true;
        else if (text[i] == '"')
            return i - at + 1;
    }
    return text.size() - at;
}

bool maskKeys(std::string& value, const std::vector<std::string>& keys) {
    bool changed = false;
    for (const auto& key : keys) {
        const std::string masked = maskSecret(key);
        // The search resumes behind the mask just written. A key such as "*" occurs in its own
        // mask and would otherwise be replaced forever.
        for (auto at = value.find(key); at != std::string::npos; at = value.find(key, at + masked.size())) {
            value.replace(at, key.size(), masked);
            changed = true;
        }
    }
    return changed;
}

} // namespace

std::string maskSecret(const std::string& secret) {
    // With four characters or fewer, the last four would be the whole secret.
    return secret.size() > 4 ? "****" + secret.substr(secret.size() - 4) : std::string("****");
}

bool isTopOnName(std::string_view name) {
    std::string folded;
    for (const char c : name) {
        if (c == ' ' || c == '\t' || c == '-' || c == '_') continue;
        folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return folded == "topon";
}

std::string maskTopOnAppId(const std::string& appId) {
    const auto parts = advertisement::TopOnAppId::split(appId);
    if (!parts.hasKey) return appId.empty() ? appId : maskSecret(appId);
    // Whatever follows the key is copied unchanged: "a1|secretkey|x" has its tail at 2 + 1 + 9 =
    // 12 and becomes "a1|****tkey|x". This relies on id and key being exact pieces of appId.
    return parts.id + "|" + maskSecret(parts.key) + appId.substr(parts.id.size() + 1 + parts.key.size());
}

std::string configLogText(std::string_view text) {
    if (text.empty()) return {};
    const ghost::JsonResult parsed = ghost::parseJsonChecked(text);
    if (parsed.refused() || parsed.value.is_discarded())
        return std::string("(")
            .append(std::to_string(text.size()))
            .append(" bytes that are not a JSON text)");
    const std::vector<std::string> keys = topOnKeys(parsed.value);
    if (keys.empty()) return std::string(text);

    // Literals are compared decoded, so an escaped spelling of a key is found as well; only the
    // literals that held a key are written anew.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // The text has parsed as JSON, so a quote met here opens a literal.
        if (text[i] != '"') {
            out += text[i++];
            continue;
        }
        const std::size_t length = literalLength(text, i);
        const std::string_view literal = text.substr(i, length);
        const Json decoded = ghost::parseJsonChecked(literal).value;
        std::string value = decoded.is_string() ? decoded.get<std::string>() : std::string();
        // The mask keeps the last four bytes, which can cut a multi-byte character in two; the
        // replace handler then writes a substitute character where dump would otherwise throw.
        if (decoded.is_string() && maskKeys(value, keys))
            out += Json(value).dump(-1, ' ', false, Json::error_handler_t::replace);
        else
            out += literal;
        i += length;
    }
    return out;
}

} // namespace Tarn
