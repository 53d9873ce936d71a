/*
 * Loads a scene's JSON object and reads typed fields from it. Each failure in load() yields an
 * empty object, so the getters need no error state: they find no key and return the caller's
 * fallback. A field of the wrong type also gives the fallback, without a log line.
 */
#include "game/SceneData.h"

#include <cmath>
#include <cstdint>

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/Json.h"
#include "engine/Log.h"

namespace ghost::game {

SceneData SceneData::load(const std::string& sceneName) {
    auto file = Engine::current().app().streamingAssetsPath() / "scenes" / (sceneName + ".json");
    auto text = readTextFile(file);
    if (!text) {
        Log::error("SceneData no data for scene " + sceneName + "; using defaults");
        return SceneData();
    }
    auto parsed = parseJson(*text, "scene " + sceneName);
    if (!parsed) return SceneData();
    auto& root = *parsed;
    // Text such as [1, 2] is valid JSON but has no named fields, so it is turned away here.
    if (root.is_discarded() || !root.is_object()) {
        Log::error("SceneData data of scene " + sceneName + " is not a JSON object; using defaults");
        return SceneData();
    }
    return SceneData(std::move(root));
}

SceneData::SceneData(nlohmann::ordered_json root) : m_root(std::move(root)) {}

int SceneData::getInt(const std::string& key, int fallback) const {
    auto it = m_root.find(key);
    // A number written as 3.0 is not an integer to the parser and gives the fallback.
    if (it == m_root.end() || !it->is_number_integer()) return fallback;
    auto v = it->get<int64_t>();
    // Checked in 64 bits before narrowing: 3000000000 gives the fallback instead of a wrapped
    // value.
    return v < INT32_MIN || v > INT32_MAX ? fallback : static_cast<int>(v);
}

float SceneData::getFloat(const std::string& key, float fallback) const {
    auto it = m_root.find(key);
    if (it == m_root.end() || !it->is_number()) return fallback;
    double v = it->get<double>();
    return std::isfinite(v) ? static_cast<float>(v) : fallback;
}

std::string SceneData::getString(const std::string& key, const std::string& fallback) const {
    auto it = m_root.find(key);
    return it != m_root.end() && it->is_string() ? it->get<std::string>() : fallback;
}

Vec3 SceneData::getVec3(const std::string& key, Vec3 fallback) const {
    auto it = m_root.find(key);
    // With two entries z stays 0, so [1.5, 2] reads as (1.5, 2, 0). One entry that is not a number
    // drops the whole vector, never just a part.
    if (it == m_root.end() || !it->is_array() || it->size() < 2 || it->size() > 3) return fallback;
    float c[3] = {0, 0, 0};
    for (size_t i = 0; i < it->size(); ++i) {
        if (!(*it)[i].is_number()) return fallback;
        c[i] = static_cast<float>((*it)[i].get<double>());
    }
    return {c[0], c[1], c[2]};
}

} // namespace ghost::game
