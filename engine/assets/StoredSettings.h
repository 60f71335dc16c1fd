#pragma once
// Stored settings: integer values by key, kept in an SQLite file in the user's data directory.
// Writes go into an open transaction; Flush() commits it without waiting for the disk, so a value
// survives the process being killed right after a flush (a power cut may lose the last flushes),
// and a clean exit commits too. A file that SQLite finds damaged (corrupt, or not a database) is
// moved aside with a warning and a fresh one is started; one that another process keeps from
// being read is waited for (5 s at most); on any other failure the file is left as it is, the
// settings live in memory for the run (with one warning) and the file is tried again at the next
// open. A failed save (another process writing for longer than 100 ms, say) is reported once and
// retried at the next Flush. Nothing here throws.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
    // Every key and its value, by key (what a recorded run starts from).
    [[nodiscard]] static std::vector<std::pair<std::string, std::int32_t>> GetAll();
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    // Commits every write so far (kept through a kill of the process, see above).
    static void Flush();
    // Commits and closes the file (the next access reopens it).
    static void Close();
};

}  // namespace engine
