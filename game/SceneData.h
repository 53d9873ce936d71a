#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "engine/Math.h"

namespace ghost::game {

/// The tuning data of one scene, "scenes/<name>.json" in the raw asset folder: a JSON object
/// of component fields. A missing or malformed file is one error line and an empty object, so
/// every field keeps its built-in default.
class SceneData {
public:
    static SceneData load(const std::string& sceneName);
    explicit SceneData(nlohmann::ordered_json root = nlohmann::ordered_json::object());

    int getInt(const std::string& key, int fallback) const;
    float getFloat(const std::string& key, float fallback) const;
    std::string getString(const std::string& key, const std::string& fallback) const;
    /// [x, y, z] or [x, y]; fallback otherwise.
    Vec3 getVec3(const std::string& key, Vec3 fallback) const;

private:
    nlohmann::ordered_json m_root;
};

} // namespace ghost::game
