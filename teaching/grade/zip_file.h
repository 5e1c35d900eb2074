// ---------------------------------------------------------------------------
// A zip written with libzip: Moodle's feedback zip, and the tests' classes.
// ---------------------------------------------------------------------------
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace grade {

struct ZipEntry {
    std::string name; // UTF-8, folders apart by "/"
    std::string data;
    // Its Unix mode; none for an entry as Windows' tools write it, with no mode.
    std::optional<unsigned> mode = 0644;
};

// Writes the zip, stored as is (the pages in it are small); throws
// std::runtime_error, saying why, if it cannot.
void writeZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries);

} // namespace grade
