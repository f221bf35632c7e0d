/*
 * Writes ZIP archives through libzip into a file's descriptor and reads them from bytes in memory.
 * Writing has a fixed order: start opens an empty archive over a Sink, add registers entries, and
 * finish makes libzip compress them and push the result through Sink::callback. Reading lists the
 * entries once in open, and read then unpacks one of them by its index. Error codes of libzip
 * become EngineErrors in archive_error, while a failed system call during writing is remembered in
 * the Sink, where finish looks first.
 */
#include "storage/zip_archive.hpp"

#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <limits>

namespace qv {
namespace detail {

// zip_discard frees an archive without writing its changes, so a writer dropped before finish does
// not produce an archive on its way out.
void ZipDiscard::operator()(::zip* archive) const {
    zip_discard(archive);
}

}  // namespace detail

namespace {

constexpr zip_uint16_t dos_time_midnight = 0x0000;
// A DOS date holds the years since 1980 from bit 9, the month from bit 5 and the day from bit 0: 0
// << 9 | 1 << 5 | 1 is 0x0021.
constexpr zip_uint16_t dos_date_1980_01_01 = 0x0021;

// A zip_error_t can own message text that zip_error_fini frees, so a copied ZipError would free it
// twice.
struct ZipError {
    zip_error_t error{};
    ZipError() { zip_error_init(&error); }
    ~ZipError() { zip_error_fini(&error); }
    ZipError(const ZipError&) = delete;
    ZipError& operator=(const ZipError&) = delete;
};

std::string error_message(const zip_error_t* error) {
    // zip_error_strerror formats into the error itself, so it works on a copy.
    zip_error_t copy{};
    zip_error_init_with_code(&copy, zip_error_code_zip(error));
    // The initialisation above may take its system code from the current errno; the one recorded
    // in the given error replaces it.
    copy.sys_err = zip_error_code_system(error);
    // Copied into a string before zip_error_fini frees the text it points to.
    std::string text = zip_error_strerror(&copy);
    zip_error_fini(&copy);
    return text;
}

// Codes that are not listed take the default: ZIP_ER_NOZIP for bytes that are no archive, or
// ZIP_ER_EXISTS for a name added twice.
EngineError archive_error(const zip_error_t* error) {
    switch (zip_error_code_zip(error)) {
    case ZIP_ER_NOENT: return EngineError::project("specified file not found in archive");
    case ZIP_ER_COMPNOTSUPP:
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
    case ZIP_ER_MULTIDISK:
    case ZIP_ER_OPNOTSUPP: return EngineError::project("unsupported Zip archive: " + error_message(error));
    case ZIP_ER_READ:
    case ZIP_ER_WRITE:
    case ZIP_ER_SEEK:
    case ZIP_ER_OPEN:
    case ZIP_ER_CLOSE:
    case ZIP_ER_TMPOPEN:
    case ZIP_ER_RENAME:
    case ZIP_ER_REMOVE:
    case ZIP_ER_MEMORY: return EngineError::project("i/o error: " + error_message(error));
    default: return EngineError::project("invalid Zip archive: " + error_message(error));
    }
}

}  // namespace

// The archive's output: libzip writes, seeks back to complete each local header, and asks for the
// position, all on the temporary file's descriptor.
struct ZipWriter::Sink {
    AtomicFile* file = nullptr;
    ZipError error;
    std::error_code os_error;  // the first failure of the system, reported as the file's own

    // Call it straight after the failing system call, before anything else can change errno. The
    // -1 tells libzip that the command failed, and it then asks for the details with
    // ZIP_SOURCE_ERROR.
    zip_int64_t failed(int zip_code) {
        if (!os_error) os_error = last_os_error();
        zip_error_set(&error.error, zip_code, errno);
        return -1;
    }

    // One ::write may take fewer bytes than offered, so the rest is offered again: of 10 bytes, a
    // first call that takes 6 is followed by one for the last 4. A call interrupted by a signal is
    // simply repeated.
    zip_int64_t write(const void* data, zip_uint64_t length) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        for (zip_uint64_t done = 0; done < length;) {
            const ssize_t n = ::write(file->descriptor(), bytes + done, length - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // A write of zero bytes sets no errno, so without this the failure would carry
                // whatever an earlier call left there.
                if (n == 0) errno = EIO;
                return failed(ZIP_ER_WRITE);
            }
            done += static_cast<zip_uint64_t>(n);
        }
        return static_cast<zip_int64_t>(length);
    }

    zip_int64_t seek(void* data, zip_uint64_t length) {
        const auto* args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &error.error);
        // The macro has already recorded the error for an argument block that is too short. No
        // system call failed, so os_error stays unset and finish reports libzip's error.
        if (args == nullptr) return -1;
        if (::lseek(file->descriptor(), args->offset, args->whence) < 0) return failed(ZIP_ER_SEEK);
        return 0;
    }

    zip_int64_t tell() {
        const off_t at = ::lseek(file->descriptor(), 0, SEEK_CUR);
        return at < 0 ? failed(ZIP_ER_TELL) : static_cast<zip_int64_t>(at);
    }

    // Reports size 0 whatever the descriptor holds, which presents the target as empty. The answer
    // is the number of bytes filled in, as libzip expects of this command.
    zip_int64_t stat(void* data, zip_uint64_t length) {
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error.error);
        if (st == nullptr) return -1;
        zip_stat_init(st);
        st->size = 0;
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }

    static zip_int64_t callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
        auto& sink = *static_cast<Sink*>(state);
        switch (command) {
        case ZIP_SOURCE_SUPPORTS: return ZIP_SOURCE_SUPPORTS_WRITABLE;
        case ZIP_SOURCE_STAT: return sink.stat(data, length);
        case ZIP_SOURCE_ERROR: return zip_error_to_data(&sink.error.error, data, length);
        case ZIP_SOURCE_BEGIN_WRITE:
            // Both calls are needed: ftruncate leaves the file position alone, so writing on from
            // position 100 would start the archive with 100 zero bytes.
            if (::ftruncate(sink.file->descriptor(), 0) != 0 ||
                ::lseek(sink.file->descriptor(), 0, SEEK_SET) < 0)
                return sink.failed(ZIP_ER_WRITE);
            return 0;
        case ZIP_SOURCE_WRITE: return sink.write(data, length);
        case ZIP_SOURCE_SEEK_WRITE: return sink.seek(data, length);
        case ZIP_SOURCE_TELL_WRITE: return sink.tell();
        // The archive is new: there is nothing to read back, and the AtomicFile keeps or drops the file.
        case ZIP_SOURCE_OPEN:
        case ZIP_SOURCE_READ:
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_SEEK:
        case ZIP_SOURCE_TELL:
        case ZIP_SOURCE_COMMIT_WRITE:
        case ZIP_SOURCE_ROLLBACK_WRITE:
        case ZIP_SOURCE_REMOVE:
        case ZIP_SOURCE_FREE: return 0;
        default: zip_error_set(&sink.error.error, ZIP_ER_OPNOTSUPP, 0); return -1;
        }
    }
};

ZipWriter::ZipWriter(std::unique_ptr<Sink> sink, detail::ZipHandle archive)
    : sink_(std::move(sink)), archive_(std::move(archive)) {}
ZipWriter::ZipWriter(ZipWriter&&) noexcept = default;
// Members are destroyed in reverse order of declaration, so archive_ goes before sink_. Discarding
// the archive can still run the callback, whose state is the Sink, so the two members must keep
// their order.
ZipWriter::~ZipWriter() = default;

Result<ZipWriter> ZipWriter::start(AtomicFile& file) {
    auto sink = std::make_unique<Sink>();
    sink->file = &file;
    ZipError error;
    // The callback's state is the Sink's heap address, which stays the same when the unique_ptr,
    // and later the ZipWriter, is moved. The Sink in turn points to the AtomicFile, which must
    // outlive the writer.
    zip_source_t* source = zip_source_function_create(&Sink::callback, sink.get(), &error.error);
    if (source == nullptr) return fail(archive_error(&error.error));
    detail::ZipHandle archive(zip_open_from_source(source, ZIP_CREATE | ZIP_TRUNCATE, &error.error));
    if (!archive) {
        // The archive takes over the source only when the opening succeeds; until then it has to
        // be freed here.
        zip_source_free(source);
        return fail(archive_error(&error.error));
    }
    return ZipWriter(std::move(sink), std::move(archive));
}

Status ZipWriter::add(std::string_view name, ByteView bytes, ZipMethod method) {
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max())
        return fail(EngineError::io(std::string(name) + " holds more than 4 GiB"));
    zip_t* archive = archive_.get();
    // The last argument, 0, leaves the bytes with the caller: libzip neither copies nor frees
    // them.
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    if (source == nullptr) return fail(archive_error(zip_get_error(archive)));
    // The temporary string supplies the terminating zero that a string_view need not have.
    const zip_int64_t index = zip_file_add(archive, std::string(name).c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        return fail(archive_error(zip_get_error(archive)));
    }
    const auto at = static_cast<zip_uint64_t>(index);
    const bool deflate = method == ZipMethod::Deflate;
    // Level 6 applies to Deflate alone. Without the fixed date, libzip would stamp the entry with
    // a time of its own choosing, and equal contents would give different archives.
    if (zip_set_file_compression(archive, at, deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, deflate ? 6 : 0) !=
            0 ||
        zip_file_set_dostime(archive, at, dos_time_midnight, dos_date_1980_01_01, 0) != 0)
        return fail(archive_error(zip_get_error(archive)));
    return {};
}

// A failed zip_close leaves the archive allocated, so its error can still be read and the
// destructor discards it. After a success the writer holds no archive, and neither add nor finish
// may be called again.
Status ZipWriter::finish() {
    if (zip_close(archive_.get()) != 0) {
        if (sink_->os_error) return fail(sink_->file->write_error(sink_->os_error));
        return fail(archive_error(zip_get_error(archive_.get())));
    }
    [[maybe_unused]] zip_t* closed = archive_.release();  // zip_close freed it
    return {};
}

ZipReader::ZipReader(detail::ZipHandle archive, std::vector<ZipEntry> entries)
    : archive_(std::move(archive)), entries_(std::move(entries)) {}

Result<ZipReader> ZipReader::open(ByteView bytes) {
    ZipError error;
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error.error);
    if (source == nullptr) return fail(archive_error(&error.error));
    detail::ZipHandle archive(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error.error));
    if (!archive) {
        zip_source_free(source);
        return fail(archive_error(&error.error));
    }
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    std::vector<ZipEntry> entries;
    // A negative count would turn into a huge size in the cast, so it counts as zero; the loop
    // below then does not run either.
    entries.reserve(static_cast<std::size_t>(std::max<zip_int64_t>(count, 0)));
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // ZIP_FL_ENC_RAW gives the name's bytes without converting them to UTF-8.
        if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) != 0)
            return fail(archive_error(zip_get_error(archive.get())));
        if ((st.valid & ZIP_STAT_NAME) == 0 || (st.valid & ZIP_STAT_SIZE) == 0)
            return fail(EngineError::project("invalid Zip archive: an entry without a name or size"));
        // An entry whose method libzip does not report counts as compressed.
        const bool stored = (st.valid & ZIP_STAT_COMP_METHOD) != 0 && st.comp_method == ZIP_CM_STORE;
        entries.push_back({st.name, st.index, st.size, !stored});
    }
    return ZipReader(std::move(archive), std::move(entries));
}

// The pointer leads into entries_, so it must not be used after the reader is gone.
const ZipEntry* ZipReader::find(std::string_view name) const {
    const auto found = std::ranges::find(entries_, name, &ZipEntry::name);
    return found == entries_.end() ? nullptr : &*found;
}

// The entry is looked up by its index, so it must come from this reader's own list. With a
// declared size of 10, data of 7 bytes ends the loop on a read of zero, and data of 12 fills the
// buffer and is caught by the extra read. An empty entry skips the loop but still gets that last
// read.
Result<Bytes> ZipReader::read(const ZipEntry& entry) const {
    struct FileClose {
        void operator()(zip_file_t* file) const { zip_fclose(file); }
    };
    const std::unique_ptr<zip_file_t, FileClose> file(zip_fopen_index(archive_.get(), entry.index, 0));
    if (!file) return fail(archive_error(zip_get_error(archive_.get())));
    const auto damaged = [&](const std::string& what) {
        return fail(EngineError::io(entry.name + ": " + what));
    };

    Bytes bytes(static_cast<std::size_t>(entry.size));
    for (std::size_t done = 0; done < bytes.size();) {
        const zip_int64_t n = zip_fread(file.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) return damaged(zip_file_strerror(file.get()));
        if (n == 0) return damaged("the data ends before its declared size");
        done += static_cast<std::size_t>(n);
    }
    // Reading on to the end is what checks the CRC-32, and finds data past the declared size.
    std::uint8_t extra = 0;
    const zip_int64_t more = zip_fread(file.get(), &extra, 1);
    if (more < 0) return damaged(zip_file_strerror(file.get()));
    if (more > 0) return damaged("the data goes on past its declared size");
    return bytes;
}

}  // namespace qv
