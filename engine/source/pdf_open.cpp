/*
 * Lets qpdf read a document straight from shared memory and sorts the failures of opening it into
 * engine errors. The input source keeps one read position over the bytes, which qpdf moves by
 * seeking, reading and stepping back. It owns a handle to the bytes, and the QPDF owns the input
 * source, so later reads of objects still find their data.
 */
#include "source/pdf_open.hpp"

#include <qpdf/InputSource.hh>
#include <qpdf/QPDFExc.hh>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace qv {
namespace {

// An input source over shared bytes that holds them for as long as the QPDF reads from it.
class SharedBytesInput final : public InputSource {
  public:
    SharedBytesInput(SharedBytes bytes, std::string name)
        : bytes_(std::move(bytes)), name_(std::move(name)) {}

    // Returns where the line ending starts and leaves the position after the whole run of CR and
    // LF: in "ab\r\ncd", from 0, it returns 2 and moves to 4. Without a line ending both are the
    // end.
    qpdf_offset_t findAndSkipNextEOL() override {
        const auto end = size();
        if (offset_ >= end) {
            offset_ = end;
            return end;
        }
        const char* data = reinterpret_cast<const char*>(bytes_->data());
        const char* found =
            std::find_if(data + offset_, data + end, [](char c) { return c == '\r' || c == '\n'; });
        const qpdf_offset_t result = found - data;
        offset_ = result;
        while (offset_ < end && (data[offset_] == '\r' || data[offset_] == '\n')) ++offset_;
        return result;
    }

    const std::string& getName() const override { return name_; }
    qpdf_offset_t tell() override { return offset_; }

    void seek(qpdf_offset_t offset, int whence) override {
        const qpdf_offset_t base = whence == SEEK_END ? size() : whence == SEEK_CUR ? offset_ : 0;
        if (base + offset < 0) throw std::runtime_error(name_ + ": seek before the start of the file");
        // A position beyond the end is accepted here; reading from it then gives 0 bytes.
        offset_ = base + offset;
    }

    void rewind() override { offset_ = 0; }

    size_t read(char* into, size_t length) override {
        const auto end = size();
        if (offset_ >= end) {
            last_offset = end;
            return 0;
        }
        // last_offset belongs to qpdf's base class and must hold where this read began, so it is
        // set before the position moves.
        last_offset = offset_;
        const auto count = std::min<size_t>(length, static_cast<size_t>(end - offset_));
        std::memcpy(into, bytes_->data() + offset_, count);
        offset_ += static_cast<qpdf_offset_t>(count);
        return count;
    }

    // The character is ignored because the bytes never change; stepping back is enough to read it
    // again.
    void unreadCh(char) override {
        if (offset_ > 0) --offset_;
    }

  private:
    qpdf_offset_t size() const { return static_cast<qpdf_offset_t>(bytes_->size()); }

    SharedBytes bytes_;
    std::string name_;
    qpdf_offset_t offset_ = 0;
};

}  // namespace

Result<std::unique_ptr<QPDF>> open_pdf(SharedBytes bytes, const std::string& name,
                                       const std::optional<std::string>& password) {
    try {
        auto pdf = std::make_unique<QPDF>();
        pdf->setSuppressWarnings(true);
        pdf->processInputSource(std::make_shared<SharedBytesInput>(std::move(bytes), name),
                                password ? password->c_str() : nullptr);
        return pdf;
    } catch (const QPDFExc& e) {
        // An empty password still counts as given, so it answers wrong_password. QPDFExc is itself
        // a std::exception, so this handler must stay ahead of the general one.
        if (e.getErrorCode() == qpdf_e_password)
            return fail(password ? EngineError::wrong_password() : EngineError::password_protected());
        return fail(EngineError::pdf(e.what()));
    } catch (const std::exception& e) {
        return fail(EngineError::pdf(e.what()));
    }
}

}  // namespace qv
