#pragma once
// Images turned into PDF: whole documents made from image files, image XObjects added to an output,
// and signature images with their paper made transparent.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjGen.hh>

#include <cstdint>
#include <span>
#include <string>

#include "base/bytes.hpp"
#include "base/result.hpp"

namespace qv {

// How images are laid out on pages. Read from JSON as an object or as an array in this order.
struct ImagePdfOptions {
    std::string mode = "fitPage";  // "imageSize": each page takes its image's size; anything else
                                   // fits the images into pages of page_width x page_height
    float page_width = 595.276F;
    float page_height = 841.89F;
    float margin = 28.35F;
    std::uint32_t per_page = 1;  // images on one fitted page, in a grid; 0 counts as 1
    bool auto_orient = true;     // photos turned upright by their EXIF data, pages turned to the image
};

// One PDF of the images in order, or Image for bytes that do not decode and InvalidInput for a page
// size under a point. No images give a PDF without pages, which load_source refuses.
Result<Bytes> images_to_pdf(std::span<const Bytes> images, const ImagePdfOptions& options);

struct ImageXObject {
    QPDFObjGen object;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Adds a new image XObject made from an image file to `pdf`. A baseline or progressive JPEG of one
// or three components is stored unchanged as DCTDecode; any other image is decoded and stored
// deflated, its alpha as an /SMask. Image errors for bytes the codecs cannot read.
Result<ImageXObject> image_xobject_from_bytes(QPDF& pdf, ByteView bytes);

// A PNG of the same picture whose near-white background is transparent, with a soft edge so ink
// keeps its antialiasing.
Result<Bytes> make_signature_transparent(ByteView bytes);

}  // namespace qv
