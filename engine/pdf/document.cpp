/*
 * Creates qpdf documents from memory, either from a tiny built-in file or from the caller's bytes.
 * In both cases warnings are silenced before parsing, since parsing is what raises them.
 */
#include "pdf/document.hpp"

#include <string>

#include <qpdf/QPDFExc.hh>

#include "pdf/qpdf_guard.hpp"

namespace qv {

namespace {

// A complete file without objects: qpdf then numbers the first new object 1.
constexpr std::string_view kEmptyPdf =
    "%PDF-1.7\nxref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 1 >>\nstartxref\n9\n%%EOF\n";

}  // namespace

std::unique_ptr<QPDF> new_document_v17() {
    auto doc = std::make_unique<QPDF>();
    doc->setSuppressWarnings(true);
    // The document goes on reading from this buffer, which is fine for a constant that lives as
    // long as the program.
    doc->processMemoryFile("new document", kEmptyPdf.data(), kEmptyPdf.size());
    doc->getTrailer().removeKey("/Size");
    return doc;
}

Result<std::unique_ptr<QPDF>> open_document(ByteView bytes, std::string_view description,
                                            std::string_view password) {
    auto doc = std::make_unique<QPDF>();
    doc->setSuppressWarnings(true);
    // qpdf takes C strings, and a string_view need not end in a null byte, hence the copies.
    const std::string name(description);
    const std::string pass(password);
    try {
        doc->processMemoryFile(name.c_str(), reinterpret_cast<const char*>(bytes.data()), bytes.size(),
                               pass.empty() ? nullptr : pass.c_str());
    } catch (const QPDFExc& e) {
        // QPDFExc derives from std::exception, so its handler must come first for the password
        // code to be seen. The same code means "needs a password" when none was given and "wrong
        // password" otherwise.
        if (e.getErrorCode() == qpdf_e_password)
            return fail(pass.empty() ? EngineError::password_protected() : EngineError::wrong_password());
        return fail(EngineError::pdf(e.what()));
    } catch (const std::exception& e) {
        return fail(EngineError::pdf(e.what()));
    }
    return doc;
}

}  // namespace qv
