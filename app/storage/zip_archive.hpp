#pragma once
// ZIP archives over libzip, the only file that includes it: a writer into an AtomicFile and a
// reader over bytes in memory.
//
// The ZIP library's failures become Project errors whose text begins with one of four fixed
// phrases: "invalid Zip archive: {}", "unsupported Zip archive: {}" (a compression method or an
// encryption it does not read), "specified file not found in archive" and "i/o error: {}". Damaged
// entry data (a CRC-32 that does not match, data shorter or longer than declared) is Io.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/atomic_file.hpp"
#include "base/bytes.hpp"
#include "base/result.hpp"

struct zip;
struct zip_source;

namespace qv {

enum class ZipMethod { Store, Deflate };

namespace detail {
struct ZipDiscard {
    void operator()(::zip* archive) const;
};
using ZipHandle = std::unique_ptr<::zip, ZipDiscard>;
}  // namespace detail

// Every entry is dated 1980-01-01 00:00:00 and carries no extra field, comment or encryption.
class ZipWriter {
  public:
    // Writes into the file's descriptor; the caller commits the file after `finish`.
    static Result<ZipWriter> start(AtomicFile& file);

    ZipWriter(ZipWriter&&) noexcept;
    ZipWriter& operator=(ZipWriter&&) = delete;
    ~ZipWriter();

    // The bytes are read only in `finish`: they must stay alive and unchanged until then. An entry
    // may hold at most 2^32 - 1 bytes; a name given twice is an invalid archive.
    Status add(std::string_view name, ByteView bytes, ZipMethod method);

    // Writes the entries and the central directory.
    Status finish();

    struct Sink;

  private:
    ZipWriter(std::unique_ptr<Sink> sink, detail::ZipHandle archive);

    std::unique_ptr<Sink> sink_;
    detail::ZipHandle archive_;
};

struct ZipEntry {
    std::string name;  // its bytes as stored, however they are encoded
    std::uint64_t index = 0;
    std::uint64_t size = 0;  // as the central directory declares it
    bool compressed = false;
};

class ZipReader {
  public:
    // The bytes must outlive the reader. The local headers are checked against the central directory.
    static Result<ZipReader> open(ByteView archive);

    // In the order of the central directory.
    const std::vector<ZipEntry>& entries() const { return entries_; }
    // The first entry of exactly this name.
    const ZipEntry* find(std::string_view name) const;

    // The whole entry, never more than its declared size in memory.
    Result<Bytes> read(const ZipEntry& entry) const;

  private:
    ZipReader(detail::ZipHandle archive, std::vector<ZipEntry> entries);

    detail::ZipHandle archive_;
    std::vector<ZipEntry> entries_;
};

}  // namespace qv
