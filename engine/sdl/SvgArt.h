#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

struct SDL_Surface;

namespace ghost::sdl {

/// One SVG drawing read from a file, rendered to pixels at any size. The only code that
/// includes librsvg. A file that is missing or does not parse as SVG gives no drawing and
/// one error line; rendering never throws. render() may run on any thread, at the same time as other
/// renders (it reads only the drawing's own text); the rest is main thread only.
class SvgArt {
public:
    /// The drawing in file; none (one "art: ..." error line) when it cannot be read or parsed.
    static std::optional<SvgArt> load(const std::filesystem::path& file);

    /// A new ARGB8888 surface of w x h pixels (1..8192) with the drawing stretched over it,
    /// straight (not premultiplied) alpha; null when librsvg refuses. css is a user style
    /// sheet laid over the file's own (declarations marked !important win over the file's),
    /// so one file can show several colours and poses. mirrored flips it left to right.
    SDL_Surface* render(int w, int h, const std::string& css = {}, bool mirrored = false) const;

    /// Width over height of the drawing's own size (1 when it has none).
    float aspect() const { return m_aspect; }
    const std::string& name() const { return m_name; }

private:
    SvgArt(std::string name, std::string data, float aspect);

    std::string m_name;
    std::string m_data;
    float m_aspect = 1.0f;
};

} // namespace ghost::sdl
