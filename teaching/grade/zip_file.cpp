// ---------------------------------------------------------------------------
// Writing a zip with libzip (zip_file.h).
// ---------------------------------------------------------------------------
#include "zip_file.h"

#include <zip.h>

#include <stdexcept>

namespace grade {

void writeZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries)
{
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (zip == nullptr) {
        zip_error_t said;
        zip_error_init_with_code(&said, error);
        const std::string why = zip_error_strerror(&said);
        zip_error_fini(&said);
        throw std::runtime_error("cannot write " + path.string() + ": " + why);
    }
    const auto fail = [&](const std::string& what) {
        const std::string why = zip_strerror(zip);
        zip_discard(zip);
        throw std::runtime_error("cannot write " + path.string() + ": " + what + ": " + why);
    };
    for (const ZipEntry& entry : entries) {
        zip_source_t* source = zip_source_buffer(zip, entry.data.data(), entry.data.size(), 0);
        const zip_int64_t index =
            source == nullptr ? -1 : zip_file_add(zip, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            if (source != nullptr) {
                zip_source_free(source);
            }
            fail(entry.name);
        }
        const auto at = static_cast<zip_uint64_t>(index);
        if (zip_set_file_compression(zip, at, ZIP_CM_STORE, 0) != 0 ||
            zip_file_set_external_attributes(zip, at, 0, entry.mode ? ZIP_OPSYS_UNIX : ZIP_OPSYS_DOS,
                                             entry.mode ? (0100000U | *entry.mode) << 16 : 0) != 0) {
            fail(entry.name);
        }
    }
    if (zip_close(zip) != 0) {
        fail("closing it");
    }
}

} // namespace grade
