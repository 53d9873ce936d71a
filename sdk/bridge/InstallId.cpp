#include "sdk/bridge/InstallId.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <random>
#include <system_error>

#include "engine/Application.h"
#include "engine/Log.h"

namespace Tarn::bridge {

namespace {

std::string makeId() {
    std::random_device rd;
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    out.reserve(32);
    for (int i = 0; i < 4; ++i) {
        uint32_t word = rd();
        for (int nibble = 0; nibble < 8; ++nibble) {
            out += HEX[word & 0xF];
            word >>= 4;
        }
    }
    return out;
}

} // namespace

bool InstallId::isWellFormed(std::string_view text) {
    return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::string InstallId::load(const std::filesystem::path& dataDir) {
    const std::filesystem::path file = dataDir / FILE_NAME;
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
        std::string id = ghost::readTextFile(file, 256).value_or(std::string());
        while (!id.empty() && std::isspace(static_cast<unsigned char>(id.back())))
            id.pop_back();
        if (isWellFormed(id)) return id;
        ghost::Log::warning("analytics: the install id file " + file.string() +
                            " is malformed; making a new one");
    }
    std::string id = makeId();
    if (!ghost::writeFileAtomically(file, id + "\n"))
        ghost::Log::warning("analytics: could not store the install id in " + file.string() +
                            "; this run's events carry one of its own");
    return id;
}

} // namespace Tarn::bridge
