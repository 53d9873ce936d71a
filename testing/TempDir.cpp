/*
 * Creates a uniquely named folder when the object is built and deletes the whole tree when it
 * goes, so that each test writes to disk without meeting another's files.
 */
#include "testing/TempDir.h"

#include <stdlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <system_error>

namespace ghost::testing {

TempDir::TempDir() {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = ".";
    std::string pattern = (base / "ghost-test-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so pattern holds the real name afterwards.
    if (!mkdtemp(pattern.data())) {
        // Fall back to a name of our own; collisions are as unlikely as the failure itself.
        pattern = (base / ("ghost-test-" + std::to_string(reinterpret_cast<uintptr_t>(this)))).string();
        std::filesystem::create_directories(pattern, ec);
    }
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_path, ec);
}

void TempDir::write(const std::filesystem::path& relative, std::string_view bytes) const {
    const auto file = m_path / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

} // namespace ghost::testing
