#pragma once
// A font file's bytes, read whole into memory and shared by every face loaded from the file. Never a
// mapping: a font folder is anyone's to rewrite, and `cp` over a mapped face truncates it first, which
// would turn the next glyph read into a SIGBUS.

#include <cstdint>
#include <filesystem>
#include <memory>

#include "base/bytes.hpp"
#include "base/result.hpp"

namespace qv {

// Font files larger than this are not fonts anyone draws with; the largest collections are some 100 MB.
inline constexpr std::uint64_t max_font_file_size = std::uint64_t{256} << 20;

class FontFile {
  public:
    // Reads a regular file without blocking on a pipe or device; those answer an error.
    static Result<std::shared_ptr<const FontFile>> read(const std::filesystem::path& path);
    // Bytes held in memory, for fonts that come from elsewhere than a file.
    static std::shared_ptr<const FontFile> hold(Bytes bytes);

    FontFile(const FontFile&) = delete;
    FontFile& operator=(const FontFile&) = delete;
    ~FontFile() = default;

    ByteView bytes() const { return bytes_; }

  private:
    explicit FontFile(Bytes bytes) : bytes_(std::move(bytes)) {}
    Bytes bytes_;
};

using SharedFontFile = std::shared_ptr<const FontFile>;

}  // namespace qv
