#include "source/source.hpp"

#include <qpdf/QPDFWriter.hh>

#include <future>

#include "base/hash.hpp"
#include "imgcodec/format.hpp"
#include "source/image_pdf.hpp"
#include "source/inspect_open.hpp"
#include "source/overlong_integers.hpp"
#include "source/page_table.hpp"
#include "source/pdf_open.hpp"

namespace qv {
namespace {

bool looks_like_pdf(ByteView bytes) {
    return as_chars(bytes).starts_with("%PDF");
}

// The PDF to open: the bytes themselves, or the PDF made from an image file.
struct PdfInput {
    SharedBytes bytes;
    bool from_image = false;
};

Result<PdfInput> pdf_input(const SharedBytes& bytes) {
    if (bytes->empty()) return fail(EngineError::empty_file());
    if (!looks_like_pdf(*bytes) && detect_image_format(*bytes))
        return PdfInput{share(QV_TRY(images_to_pdf({bytes.get(), 1}, ImagePdfOptions{}))), true};
    return PdfInput{rewrite_overlong_integers(bytes), false};
}

// The document saved again, without encryption, with the repairs qpdf made while reading it.
Result<Bytes> save_again(QPDF& pdf) {
    return guard_pdf([&] {
        QPDFWriter writer(pdf);
        writer.setOutputMemory();
        writer.setPreserveEncryption(false);
        writer.write();
        std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        return Bytes(buffer->getBuffer(), buffer->getBuffer() + buffer->getSize());
    });
}

// The document opened on the bytes that will be kept. An encrypted document is saved again without
// encryption and reopened, because saving renumbers its objects.
struct Opened {
    std::unique_ptr<QPDF> pdf;
    SharedBytes bytes;
    bool was_encrypted = false;
    bool editing_restricted = false;
};

Result<Opened> open_kept(SharedBytes bytes, const std::string& name,
                         const std::optional<std::string>& password) {
    std::unique_ptr<QPDF> pdf = QV_TRY(open_pdf(bytes, name, password));
    if (!pdf->isEncrypted()) return Opened{std::move(pdf), std::move(bytes), false, false};
    const bool restricted = QV_TRY(guard_pdf([&] { return !pdf->allowModifyAll(); }));
    SharedBytes plain = share(QV_TRY(save_again(*pdf)));
    std::unique_ptr<QPDF> reopened = QV_TRY(open_pdf(plain, name, std::nullopt));
    return Opened{std::move(reopened), std::move(plain), true, restricted};
}

// A page tree whose pages are not all indirect objects is repaired by qpdf and saved again, so that
// every page has an object id in the bytes kept.
Result<std::vector<SourcePage>> record_pages(Opened& opened, const std::string& name) {
    std::optional<std::vector<SourcePage>> table = QV_TRY(detail::record_page_table(*opened.pdf));
    if (table) return std::move(*table);
    QV_TRY(guard_pdf([&] { opened.pdf->getAllPages(); }));
    opened.bytes = share(QV_TRY(save_again(*opened.pdf)));
    opened.pdf = QV_TRY(open_pdf(opened.bytes, name, std::nullopt));
    table = QV_TRY(detail::record_page_table(*opened.pdf));
    if (!table) return fail(EngineError::pdf("the page tree cannot be repaired"));
    return std::move(*table);
}

std::vector<SourceInfo::Page> page_sizes(const std::vector<SourcePage>& pages) {
    std::vector<SourceInfo::Page> sizes;
    sizes.reserve(pages.size());
    for (const SourcePage& page : pages)
        sizes.push_back({page.crop_box.width(), page.crop_box.height(), page.rotate});
    return sizes;
}

}  // namespace

Result<std::unique_ptr<QPDF>> Source::open_document() const {
    return open_pdf(bytes, info.name, std::nullopt);
}

Result<Source> load_source(SourceRequest request) {
    LoadedSource loaded = QV_TRY(load_source_with_document(std::move(request)));
    return std::move(loaded.source);
}

Result<LoadedSource> load_source_with_document(SourceRequest request) {
    Source source;
    source.info.id = std::move(request.id);
    source.info.name = std::move(request.name);
    source.info.path = std::move(request.path);
    source.info.file_size = request.bytes.size();
    const SharedBytes given = share(std::move(request.bytes));
    // Hashing a long document takes as long as opening it, and needs nothing else.
    std::future<std::string> digest = std::async(std::launch::async, [given] { return sha256_hex(*given); });

    PdfInput input = QV_TRY(pdf_input(given));
    Opened opened = QV_TRY(open_kept(std::move(input.bytes), source.info.name, request.password));
    source.pages = QV_TRY(record_pages(opened, source.info.name));
    QPDF& pdf = *opened.pdf;
    if (source.pages.empty()) return fail(EngineError::invalid_input("the PDF has no pages"));

    source.info.pages = page_sizes(source.pages);
    source.info.was_encrypted = opened.was_encrypted;
    source.info.editing_restricted = opened.editing_restricted;
    source.info.from_image = input.from_image;
    // A damaged form or Info dictionary should not keep the pages from opening.
    source.info.has_signatures = guard_pdf([&] { return detail::has_signatures(pdf); }).value_or(false);
    source.info.has_forms = guard_pdf([&] { return detail::has_forms(pdf); }).value_or(false);
    source.info.title = guard_pdf([&] { return detail::document_title(pdf); }).value_or(std::string());
    source.pdf_version = guard_pdf([&] { return pdf.getPDFVersion(); }).value_or(std::string());
    source.bytes = std::move(opened.bytes);
    if (opened.was_encrypted) source.protected_bytes = given;
    source.info.sha256 = digest.get();
    return LoadedSource{std::move(source), std::move(opened.pdf)};
}

std::string source_file_name(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace qv
