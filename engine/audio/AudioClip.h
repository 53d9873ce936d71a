#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ghost {

/// A sound held in memory: mono float PCM in -1..1 at sampleRate samples per second.
/// Immutable once made; shared by whoever plays it.
struct AudioClip {
    std::string name;
    int sampleRate = 22050;
    std::vector<float> samples;

    double lengthSeconds() const {
        return sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0.0;
    }
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

} // namespace ghost
