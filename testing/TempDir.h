#pragma once

#include <filesystem>
#include <string_view>

namespace ghost::testing {

/// A folder of its own under the system's temporary folder, removed with everything in it
/// when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    /// Writes bytes to a file below the folder, creating the folders on the way.
    void write(const std::filesystem::path& relative, std::string_view bytes) const;

private:
    std::filesystem::path m_path;
};

} // namespace ghost::testing
