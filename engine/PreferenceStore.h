#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace ghost {

/// Persistent string and 32-bit integer values by key, kept in SQLite in the persistent
/// data folder. A value set is visible at once and reaches the disk at the end of the frame
/// in which it was set (endFrame); flush() makes it durable at once. A store file that cannot
/// be opened or read is moved aside (one error line) and replaced by a fresh store; one found
/// damaged, or deleted or replaced by another program (checked at each flush), is replaced by
/// a fresh store holding every value of the run. Main thread only.
class PreferenceStore {
public:
    explicit PreferenceStore(std::filesystem::path file);
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    bool hasKey(const std::string& key) const;
    /// No value when the key is absent or holds an integer.
    std::optional<std::string> getString(const std::string& key) const;
    std::string getString(const std::string& key, const std::string& fallback) const;
    /// fallback when the key is absent or holds a string.
    int32_t getInt(const std::string& key, int32_t fallback) const;
    void setString(const std::string& key, const std::string& value);
    void setInt(const std::string& key, int32_t value);
    void deleteKey(const std::string& key);
    void deleteAll();

    /// Writes pending changes now, in one transaction.
    void flush();
    /// Called by the engine at the end of every frame: writes what this frame changed, in
    /// one transaction. It survives the process being killed; flush() also survives a power
    /// loss.
    void endFrame();
    size_t pendingChanges() const;
    const std::filesystem::path& file() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace ghost
