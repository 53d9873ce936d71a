// The checks that several commands' options share; main.cpp and the commands both use them.
#include <CLI/CLI.hpp>

#include <charconv>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/Commands.h"

namespace ghost::app {

std::uint64_t parseWholeNumber(const std::string& option, const std::string& text) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    // from_chars takes no sign and no blank, and reports a value past the type's range.
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end)
        throw CLI::ValidationError(option, "expected a whole number from 0 to 18446744073709551615, got \"" +
                                               text + "\"");
    return value;
}

const CLI::Validator& writableFileInExistingFolder() {
    static const CLI::Validator validator(
        [](const std::string& text) -> std::string {
            const std::filesystem::path file(text);
            std::error_code ec;
            const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
            if (text.empty()) return "the file name is empty";
            if (!std::filesystem::is_directory(folder, ec))
                return "folder " + folder.string() + " does not exist";
            if (std::filesystem::exists(file, ec) && !std::filesystem::is_regular_file(file, ec))
                return text + " is not a regular file";
            return {};
        },
        "FILE");
    return validator;
}

} // namespace ghost::app
