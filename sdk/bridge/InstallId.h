#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace Tarn::bridge {

/// The random id of this install, made once per data folder and kept in "install_id" there:
/// 32 lowercase hex characters, never derived from the device identifier, so analytics can
/// tell installs apart without naming the machine. Any thread; the data folder's file is
/// written only by the run that holds the folder.
class InstallId {
public:
    static inline const std::string FILE_NAME = "install_id";

    /// The id kept in dataDir. A missing file is made; a malformed one is replaced, with one
    /// warning line. When the file cannot be written the new id still serves this run.
    static std::string load(const std::filesystem::path& dataDir);

    static bool isWellFormed(std::string_view text);
};

} // namespace Tarn::bridge
