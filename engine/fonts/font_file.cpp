/*
 * Puts a font's bytes, from disk or memory, behind one shared read-only handle.
 */
#include "fonts/font_file.hpp"

#include "base/files.hpp"

namespace qv {

Result<SharedFontFile> FontFile::read(const std::filesystem::path& path) {
    Bytes bytes = QV_TRY(read_whole_file(path, max_font_file_size));
    return hold(std::move(bytes));
}

SharedFontFile FontFile::hold(Bytes bytes) {
    // make_shared could not reach the private constructor.
    return std::shared_ptr<const FontFile>(new FontFile(std::move(bytes)));
}

}  // namespace qv
