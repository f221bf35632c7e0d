#include "fonts/font_file.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

Result<SharedFontFile> FontFile::map(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(EngineError::system(last_os_error(), path.string()));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const std::error_code code =
            S_ISREG(info.st_mode) ? last_os_error() : std::make_error_code(std::errc::invalid_argument);
        ::close(fd);
        return fail(EngineError::system(code, path.string()));
    }
    std::shared_ptr<FontFile> file(new FontFile());
    if (info.st_size > 0) {
        void* base = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (base == MAP_FAILED) {
            const std::error_code code = last_os_error();
            ::close(fd);
            return fail(EngineError::system(code, path.string()));
        }
        file->data_ = static_cast<const std::uint8_t*>(base);
        file->size_ = static_cast<std::size_t>(info.st_size);
        file->mapped_ = true;
    }
    ::close(fd);  // the mapping stays valid without the descriptor
    return file;
}

SharedFontFile FontFile::hold(Bytes bytes) {
    std::shared_ptr<FontFile> file(new FontFile());
    file->owned_ = std::move(bytes);
    file->data_ = file->owned_.data();
    file->size_ = file->owned_.size();
    return file;
}

FontFile::~FontFile() {
    if (mapped_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
}

}  // namespace qv
