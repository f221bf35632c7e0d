#pragma once
// Tesseract's C interface, loaded when recognition is first asked for, so that the program does not
// load the recogniser and everything it links (Leptonica and its image libraries, libarchive,
// libcurl and theirs) at every start.

#include <tesseract/capi.h>

#include <expected>
#include <string>

namespace qv {

struct TesseractLibrary {
    TessBaseAPI* (*create)();
    void (*destroy)(TessBaseAPI*);
    BOOL (*set_variable)(TessBaseAPI*, const char* name, const char* value);
    int (*init)(TessBaseAPI*, const char* datapath, const char* language, TessOcrEngineMode);
    void (*set_page_seg_mode)(TessBaseAPI*, TessPageSegMode);
    void (*set_image)(TessBaseAPI*, const unsigned char* data, int width, int height, int bytes_per_pixel,
                      int bytes_per_line);
    void (*set_source_resolution)(TessBaseAPI*, int ppi);
    int (*recognize)(TessBaseAPI*, ETEXT_DESC* monitor);
    TessResultIterator* (*iterator)(TessBaseAPI*);
    void (*delete_iterator)(TessResultIterator*);
    BOOL (*next)(TessResultIterator*, TessPageIteratorLevel);
    char* (*utf8_text)(const TessResultIterator*, TessPageIteratorLevel);
    void (*delete_text)(const char*);
    const TessPageIterator* (*page_iterator)(const TessResultIterator*);
    using BoundingBox = BOOL(const TessPageIterator*, TessPageIteratorLevel, int* left, int* top, int* right,
                             int* bottom);
    BoundingBox* bounding_box;
    // The script name it gives points into the loaded model: it is not ours to free.
    using DetectOrientation = BOOL(TessBaseAPI*, int* degrees, float* confidence, const char** script,
                                   float* script_confidence);
    DetectOrientation* detect_orientation_script;
    // From the OpenMP runtime that Tesseract is built with.
    void (*set_max_active_levels)(int levels);
};

// Loaded on the first call, from any thread; every later call answers the same. The error names
// what is missing.
std::expected<const TesseractLibrary*, std::string> tesseract_library();

}  // namespace qv
