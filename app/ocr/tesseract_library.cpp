#include "ocr/tesseract_library.hpp"

#include "base/shared_library.hpp"

namespace qv {

namespace {

std::expected<TesseractLibrary, std::string> load_tesseract() {
    auto library = SharedLibrary::load("libtesseract.so.5");
    if (!library) return std::unexpected("the text recogniser could not be loaded: " + library.error());
    std::string missing;
    const auto find = [&]<class Function>(Function*& slot, const char* name) {
        slot = library->function<Function>(name);
        if (slot == nullptr) missing += missing.empty() ? name : std::string(", ") + name;
    };
    TesseractLibrary t{};
    find(t.create, "TessBaseAPICreate");
    find(t.destroy, "TessBaseAPIDelete");
    find(t.set_variable, "TessBaseAPISetVariable");
    find(t.init, "TessBaseAPIInit2");
    find(t.set_page_seg_mode, "TessBaseAPISetPageSegMode");
    find(t.set_image, "TessBaseAPISetImage");
    find(t.set_source_resolution, "TessBaseAPISetSourceResolution");
    find(t.recognize, "TessBaseAPIRecognize");
    find(t.iterator, "TessBaseAPIGetIterator");
    find(t.delete_iterator, "TessResultIteratorDelete");
    find(t.next, "TessResultIteratorNext");
    find(t.utf8_text, "TessResultIteratorGetUTF8Text");
    find(t.delete_text, "TessDeleteText");
    find(t.page_iterator, "TessResultIteratorGetPageIteratorConst");
    find(t.bounding_box, "TessPageIteratorBoundingBox");
    find(t.set_max_active_levels, "omp_set_max_active_levels");
    if (!missing.empty()) return std::unexpected("the text recogniser lacks " + missing);
    return t;
}

}  // namespace

std::expected<const TesseractLibrary*, std::string> tesseract_library() {
    static const std::expected<TesseractLibrary, std::string> loaded = load_tesseract();
    if (!loaded) return std::unexpected(loaded.error());
    return &*loaded;
}

}  // namespace qv
