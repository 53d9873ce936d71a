/*
 * Keeps one id per data folder: a well-formed stored id is returned as it is, otherwise a new one
 * is made, stored and returned. A failed write costs only a warning, so the caller gets an id
 * either way.
 */
#include "sdk/bridge/InstallId.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <random>
#include <system_error>

#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Random.h"

namespace Tarn::bridge {

bool InstallId::isWellFormed(std::string_view text) {
    return ghost::isRandomHexId(text);
}

std::string InstallId::load(const std::filesystem::path& dataDir) {
    const std::filesystem::path file = dataDir / FILE_NAME;
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
        std::string id = ghost::readTextFile(file, 256).value_or(std::string());
        // The id is stored with a newline after it, so whitespace at the end is cut before the
        // check; whitespace in front stays.
        while (!id.empty() && std::isspace(static_cast<unsigned char>(id.back())))
            id.pop_back();
        if (isWellFormed(id)) return id;
        ghost::Log::warning("analytics: the install id file " + file.string() +
                            " is malformed; making a new one");
    }
    std::string id = ghost::makeRandomHexId();
    if (!ghost::writeFileAtomically(file, id + "\n"))
        ghost::Log::warning("analytics: could not store the install id in " + file.string() +
                            "; this run's events carry one of its own");
    return id;
}

} // namespace Tarn::bridge
