#pragma once
// A font file's bytes, mapped read-only rather than read, so that a desktop with a gigabyte of fonts
// costs the scan only the pages of the tables it looks at. Shared by every face loaded from the file.

#include <filesystem>
#include <memory>

#include "base/bytes.hpp"
#include "base/result.hpp"

namespace qv {

class FontFile {
  public:
    // Maps a regular file; an empty file maps to no bytes.
    static Result<std::shared_ptr<const FontFile>> map(const std::filesystem::path& path);
    // Bytes held in memory, for fonts that come from elsewhere than a file.
    static std::shared_ptr<const FontFile> hold(Bytes bytes);

    FontFile(const FontFile&) = delete;
    FontFile& operator=(const FontFile&) = delete;
    ~FontFile();

    ByteView bytes() const { return {data_, size_}; }

  private:
    FontFile() = default;
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
    Bytes owned_;
};

using SharedFontFile = std::shared_ptr<const FontFile>;

}  // namespace qv
