#pragma once
// Stored settings: integer values by key, kept in an SQLite file in the user's data directory.
// Writes go into an open transaction; Flush() commits it, so a value survives a kill right after
// a flush, and a clean exit commits too. A damaged or unreadable file is moved aside with a
// warning and a fresh one is started.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

class StoredSettings {
public:
    // The data directory: the one set here, else $MORVANE_DATA_DIR, else
    // $XDG_DATA_HOME/morvane-puzzle (~/.local/share/morvane-puzzle). Setting it closes the open
    // file (committing it); the next access opens "settings.sqlite3" in the new place.
    static void SetDataDirectory(std::filesystem::path directory);
    [[nodiscard]] static std::filesystem::path DataDirectory();

    [[nodiscard]] static std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0);
    static void SetInt(std::string_view key, std::int32_t value);
    [[nodiscard]] static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    // Commits every write so far to disk.
    static void Flush();
    // Commits and closes the file (the next access reopens it).
    static void Close();
};

}  // namespace engine
