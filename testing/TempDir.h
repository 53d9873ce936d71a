#pragma once

#include <filesystem>
#include <string_view>

namespace ghost::testing {

/// A folder of its own under the system's temporary folder, removed with everything in it
/// when the object goes.
class TempDir {
public:
    /// Makes the folder, "ghost-test-" and six random characters.
    TempDir();
    /// Removes the folder and everything in it.
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    /// The folder's absolute path.
    const std::filesystem::path& path() const { return m_path; }
    /// Writes bytes to a file below the folder, creating the folders on the way.
    void write(const std::filesystem::path& relative, std::string_view bytes) const;

private:
    std::filesystem::path m_path;
};

} // namespace ghost::testing
