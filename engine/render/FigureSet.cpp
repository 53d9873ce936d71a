#include "engine/render/FigureSet.h"

#include <algorithm>

namespace ghost {

Color FigureDraw::paint(Color c) const {
    Color t = c.modulate(tint.withAlpha(255));
    t.a = static_cast<uint8_t>(std::clamp(static_cast<float>(t.a) * opacity, 0.0f, 255.0f));
    return t;
}

void FigureSets::add(std::shared_ptr<FigureSet> set) {
    if (set) m_sets.push_back(std::move(set));
}

FigureSet* FigureSets::find(const std::string& id) const {
    for (const auto& s : m_sets)
        if (s->draws(id)) return s.get();
    return nullptr;
}

} // namespace ghost
