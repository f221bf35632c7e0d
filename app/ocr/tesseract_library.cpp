/*
 * Opens libtesseract.so.5 at run time and hands out one table of function pointers for calling it.
 * The load looks up the names in turn and gives either a table or an error text. The accessor
 * keeps that outcome in a static, so callers share one read-only table that they must not free.
 */
#include "ocr/tesseract_library.hpp"

#include "base/shared_library.hpp"

namespace qv {

namespace {

std::expected<TesseractLibrary, std::string> load_tesseract() {
    auto library = SharedLibrary::load("libtesseract.so.5");
    if (!library)
        return std::unexpected("the text recogniser could not be loaded: " + library.error().detail);
    // The lookups share this string and it is read once, after the last of them, so one absent
    // function is enough to refuse the whole table.
    std::string missing;
    TesseractLibrary t{};
    library->bind(t.create, "TessBaseAPICreate", missing);
    library->bind(t.destroy, "TessBaseAPIDelete", missing);
    library->bind(t.set_variable, "TessBaseAPISetVariable", missing);
    library->bind(t.init, "TessBaseAPIInit2", missing);
    library->bind(t.set_page_seg_mode, "TessBaseAPISetPageSegMode", missing);
    library->bind(t.set_image, "TessBaseAPISetImage", missing);
    library->bind(t.set_source_resolution, "TessBaseAPISetSourceResolution", missing);
    library->bind(t.recognize, "TessBaseAPIRecognize", missing);
    library->bind(t.iterator, "TessBaseAPIGetIterator", missing);
    library->bind(t.delete_iterator, "TessResultIteratorDelete", missing);
    library->bind(t.next, "TessResultIteratorNext", missing);
    library->bind(t.utf8_text, "TessResultIteratorGetUTF8Text", missing);
    library->bind(t.delete_text, "TessDeleteText", missing);
    library->bind(t.page_iterator, "TessResultIteratorGetPageIteratorConst", missing);
    library->bind(t.bounding_box, "TessPageIteratorBoundingBox", missing);
    library->bind(t.detect_orientation_script, "TessBaseAPIDetectOrientationScript", missing);
    library->bind(t.set_max_active_levels, "omp_set_max_active_levels", missing);
    if (!missing.empty()) return std::unexpected("the text recogniser lacks " + missing);
    return t;
}

}  // namespace

std::expected<const TesseractLibrary*, std::string> tesseract_library() {
    // The language runs this initialiser once, even when threads race here. A failure is kept too,
    // so a library installed later is not found until the program starts again.
    static const std::expected<TesseractLibrary, std::string> loaded = load_tesseract();
    if (!loaded) return std::unexpected(loaded.error());
    return &*loaded;
}

}  // namespace qv
