/*
 * Builds PDF pages out of image files and clears the paper from signature pictures. images_to_pdf
 * takes the images one page's group at a time: add_image puts each into the document as an
 * XObject, a cell is worked out for it, and add_page writes the content that draws it there. A
 * JPEG stored unchanged keeps its pixels unturned, so the matrix from placement turns it when
 * drawn, and stored and upright sizes must be kept apart. The qpdf work runs inside guard_pdf,
 * which gives its outcome as a Status or Result.
 */
#include "source/image_pdf.hpp"

#include <libdeflate.h>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>

#include "imgcodec/decode.hpp"
#include "imgcodec/encode.hpp"
#include "imgcodec/transform.hpp"
#include "source/pdf_open.hpp"

namespace qv {
namespace {

struct DeflateFree {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// Deflates with the zlib wrapper, which is the form FlateDecode expects. The buffer is first sized
// for the worst case and then cut to the length really written.
Bytes zlib_compress(ByteView data) {
    std::unique_ptr<libdeflate_compressor, DeflateFree> compressor(libdeflate_alloc_compressor(6));
    Bytes out(libdeflate_zlib_compress_bound(compressor.get(), data.size()));
    out.resize(libdeflate_zlib_compress(compressor.get(), data.data(), data.size(), out.data(), out.size()));
    return out;
}

// The data must already be encoded as the filter names, with 8 bits per component. The stream
// belongs to pdf as an indirect object, which is why callers can keep just its object number.
QPDFObjectHandle image_stream(QPDF& pdf, std::uint32_t width, std::uint32_t height, const char* color_space,
                              Bytes data, const char* filter) {
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf);
    QPDFObjectHandle dict = stream.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(width));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(height));
    dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(color_space));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    std::string text(as_chars(data));
    stream.replaceStreamData(text, QPDFObjectHandle::newName(filter), QPDFObjectHandle::newNull());
    return stream;
}

// The samples of one colour plane set (gray or RGB) and, apart, the alpha plane.
struct Planes {
    Bytes color;
    Bytes alpha;  // empty when every pixel is opaque
};

// Gray and RGB pixels pass through whole. RGBA is taken apart, since PDF keeps alpha in a separate
// mask image: 2 pixels of 8 bytes become 6 bytes of colour and 2 of alpha.
Planes split_alpha(const Image& image) {
    if (!image.has_alpha()) return {image.pixels, {}};
    // Widened before multiplying, so a large picture does not overflow 32 bits.
    const std::size_t count = std::size_t{image.width} * image.height;
    Planes planes{Bytes(count * 3), Bytes(count)};
    bool opaque = true;
    for (std::size_t i = 0; i < count; ++i) {
        std::copy_n(&image.pixels[i * 4], 3, &planes.color[i * 3]);
        planes.alpha[i] = image.pixels[i * 4 + 3];
        opaque = opaque && planes.alpha[i] == 0xFF;
    }
    // A fully opaque alpha plane is dropped, which spares the file a mask that would change
    // nothing.
    if (opaque) planes.alpha.clear();
    return planes;
}

Result<ImageXObject> decoded_xobject(QPDF& pdf, const Image& image) {
    Planes planes = split_alpha(image);
    const char* space = image.format == PixelFormat::Gray ? "/DeviceGray" : "/DeviceRGB";
    return guard_pdf([&] {
        QPDFObjectHandle stream =
            image_stream(pdf, image.width, image.height, space, zlib_compress(planes.color), "/FlateDecode");
        if (!planes.alpha.empty()) {
            QPDFObjectHandle mask = image_stream(pdf, image.width, image.height, "/DeviceGray",
                                                 zlib_compress(planes.alpha), "/FlateDecode");
            stream.getDict().replaceKey("/SMask", mask);
        }
        return ImageXObject{stream.getObjGen(), image.width, image.height};
    });
}

// The placement of an image turned by its EXIF orientation (1 to 8) into the box at (x, y) of size
// (w, h): the PDF matrix that takes the image's unit square there upright.
std::array<double, 6> placement(int orientation, double x, double y, double w, double h) {
    // For each orientation: the upright fractions U (right) and V (down) as au*u + av*v + a0 and
    // bu*u + bv*v + b0 of the image space's (u, v).
    static constexpr double kMaps[8][6] = {
        {1, 0, 0, 0, -1, 1}, {-1, 0, 1, 0, -1, 1}, {-1, 0, 1, 0, 1, 0}, {1, 0, 0, 0, 1, 0},
        {0, -1, 1, 1, 0, 0}, {0, 1, 0, 1, 0, 0},   {0, 1, 0, -1, 0, 1}, {0, -1, 1, -1, 0, 1},
    };
    // V counts down while PDF's y counts up, hence the minus signs and the y + h. Orientation 6
    // uses row {0, 1, 0, 1, 0, 0} and gives [0 -h w 0 x y+h]: the image's top left corner (0, 1)
    // lands at (x + w, y + h), the top right of the box. Values outside 1 to 8 are clamped to the
    // nearest.
    const double* m = kMaps[std::clamp(orientation, 1, 8) - 1];
    return {w * m[0], -h * m[3], w * m[1], -h * m[4], x + w * m[2], y + h - h * m[5]};
}

// Writes a number for a content stream, where exponents are not allowed. The fixed four decimals
// ensure a point, so trimming zeros cannot eat into the whole part: 100.0000 becomes 100 and
// 12.5000 becomes 12.5. A tiny negative value such as -0.00001 ends as -0 and is written as 0.
std::string number(double value) {
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4).ptr;
    std::string text(buffer, end);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text == "-0" ? "0" : text;
}

// An image ready to place: its XObject in the document and its upright size in pixels.
struct PlacedImage {
    ImageXObject xobject;
    int orientation = 1;
    double upright_width = 0;
    double upright_height = 0;
};

Result<PlacedImage> add_image(QPDF& pdf, ByteView bytes, bool auto_orient) {
    PlacedImage placed;
    placed.xobject = QV_TRY(image_xobject_from_bytes(pdf, bytes));
    placed.orientation = auto_orient ? stored_orientation(bytes) : 1;
    // Orientations 5 to 8 include a quarter turn, so width and height change places: 4000 x 3000
    // stored with orientation 6 is 3000 x 4000 upright. Layout must use the upright pair.
    const bool sideways = placed.orientation >= 5;
    placed.upright_width = sideways ? placed.xobject.height : placed.xobject.width;
    placed.upright_height = sideways ? placed.xobject.width : placed.xobject.height;
    return placed;
}

struct Cell {
    double x = 0, y = 0, w = 0, h = 0;
};

// The image fitted into the cell, keeping its proportions, centred.
Cell fit(const PlacedImage& image, const Cell& cell) {
    // The smaller ratio makes both sides fit, and small images are enlarged too. A 400 x 200 image
    // in a 100 x 100 cell gets scale 0.25, so it is 100 x 50 and sits 25 above the cell's bottom.
    const double scale = std::min(cell.w / image.upright_width, cell.h / image.upright_height);
    const double w = image.upright_width * scale, h = image.upright_height * scale;
    return {cell.x + (cell.w - w) / 2, cell.y + (cell.h - h) / 2, w, h};
}

struct PageLayout {
    double width = 0, height = 0;
    std::uint32_t columns = 1, rows = 1;
};

// A page of the options' size, turned to landscape for a single landscape image when asked; several
// images share it in a grid with more rows than columns on a portrait page.
PageLayout fitted_layout(const ImagePdfOptions& options, std::uint32_t per_page, const PlacedImage& first) {
    PageLayout layout{options.page_width, options.page_height, 1, 1};
    const bool landscape_image = first.upright_width > first.upright_height;
    // A square image counts as portrait, so it also turns a landscape page upright.
    if (options.auto_orient && per_page == 1 && landscape_image != (layout.width > layout.height))
        std::swap(layout.width, layout.height);
    const auto narrow = static_cast<std::uint32_t>(std::max(1.0, std::floor(std::sqrt(double(per_page)))));
    // Rounded up so that the grid has room for every image: 5 per page gives narrow 2 and wide 3,
    // six cells with one left empty.
    const std::uint32_t wide = (per_page + narrow - 1) / narrow;
    const bool portrait = layout.height >= layout.width;
    layout.columns = portrait ? narrow : wide;
    layout.rows = portrait ? wide : narrow;
    return layout;
}

// Draws the items in order on a new last page. The q and Q around each image keep its matrix from
// acting on the next one. The names /Im1, /Im2 need to be unique only within the page, as each
// page has its own resources.
void add_page(QPDF& pdf, double width, double height,
              const std::vector<std::pair<PlacedImage, Cell>>& items) {
    std::string content;
    QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& [image, box] = items[i];
        const std::string name = "/Im" + std::to_string(i + 1);
        xobjects.replaceKey(name, pdf.getObject(image.xobject.object));
        const auto m = placement(image.orientation, box.x, box.y, box.w, box.h);
        content += "q " + number(m[0]) + " " + number(m[1]) + " " + number(m[2]) + " " + number(m[3]) + " " +
                   number(m[4]) + " " + number(m[5]) + " cm " + name + " Do Q\n";
    }
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/XObject", xobjects);
    QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
    page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    page.replaceKey("/MediaBox",
                    QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                        QPDFObjectHandle::newInteger(0), QPDFObjectHandle::newInteger(0),
                        QPDFObjectHandle::newReal(width, 4), QPDFObjectHandle::newReal(height, 4)}));
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
    QPDFPageDocumentHelper(pdf).addPage(pdf.makeIndirectObject(page), false);
}

// The finite tests keep NaN and infinity out of the layout arithmetic. A negative margin passes
// here and is raised to 0 in images_to_pdf.
Status check_page_size(const ImagePdfOptions& options) {
    const bool usable = std::isfinite(options.page_width) && std::isfinite(options.page_height) &&
                        std::isfinite(options.margin) && options.page_width >= 1 && options.page_height >= 1;
    if (!usable) return fail(EngineError::invalid_input("the page size must be at least 1 point"));
    return {};
}

Result<Bytes> save(QPDF& pdf) {
    return guard_pdf([&] {
        QPDFWriter writer(pdf);
        writer.setOutputMemory();
        writer.setCompressStreams(true);
        writer.setObjectStreamMode(qpdf_o_generate);
        writer.write();
        // The buffer exists only after write(); its contents are copied out, so the result does
        // not depend on the writer.
        std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        return Bytes(buffer->getBuffer(), buffer->getBuffer() + buffer->getSize());
    });
}

}  // namespace

Result<ImageXObject> image_xobject_from_bytes(QPDF& pdf, ByteView bytes) {
    // A decoder would draw a scan that holds nothing as a grey picture and call it an image.
    if (const std::optional<JpegFrame> frame = read_jpeg_frame(bytes); frame && !frame->has_scan)
        return fail(EngineError::image("the JPEG file holds no image data"));
    // Storing the file's own bytes avoids a second lossy compression. The size is the frame's,
    // without any EXIF turn. A JPEG with four components, or of another coding process, goes on to
    // the decoder below.
    if (const std::optional<JpegFrame> frame = read_jpeg_frame(bytes);
        frame && frame->baseline_or_progressive && frame->has_scan &&
        (frame->components == 1 || frame->components == 3) && frame->width > 0 && frame->height > 0) {
        return guard_pdf([&] {
            QPDFObjectHandle stream = image_stream(pdf, frame->width, frame->height,
                                                   frame->components == 1 ? "/DeviceGray" : "/DeviceRGB",
                                                   Bytes(bytes.begin(), bytes.end()), "/DCTDecode");
            return ImageXObject{stream.getObjGen(), frame->width, frame->height};
        });
    }
    const Image image = QV_TRY(decode_image(bytes));
    return decoded_xobject(pdf, image);
}

Result<Bytes> images_to_pdf(std::span<const Bytes> images, const ImagePdfOptions& options) {
    const bool image_size = options.mode == "imageSize";
    if (!image_size) QV_TRY(check_page_size(options));
    QPDF pdf;
    QV_TRY(guard_pdf([&] { pdf.emptyPDF(); }));
    // A count of 0 would keep the loop below from ever advancing.
    const std::uint32_t per_page = image_size ? 1 : std::max<std::uint32_t>(options.per_page, 1);
    for (std::size_t first = 0; first < images.size(); first += per_page) {
        std::vector<PlacedImage> group;
        // The last group may be short: 5 images at 2 per page make groups of 2, 2 and 1. No group
        // is empty, so front() is valid below.
        for (std::size_t i = first; i < std::min<std::size_t>(images.size(), first + per_page); ++i)
            group.push_back(QV_TRY(add_image(pdf, images[i], options.auto_orient)));
        if (image_size) {
            // One point per pixel.
            const PlacedImage& only = group.front();
            const Cell box{0, 0, only.upright_width, only.upright_height};
            QV_TRY(guard_pdf([&] { add_page(pdf, box.w, box.h, {{only, box}}); }));
            continue;
        }
        // The grid follows per_page, not the group's size, so a short last page keeps cells of the
        // same size as the others.
        const PageLayout layout = fitted_layout(options, per_page, group.front());
        const double margin = std::max(0.0, double(options.margin));
        // The margin also separates the cells; a margin too large for the page leaves cells of 1 point.
        const double cell_w = std::max(1.0, (layout.width - margin * (layout.columns + 1)) / layout.columns);
        // On a 600 x 800 page with margin 20, 2 columns and 3 rows, cells are (600 - 60) / 2 = 270
        // wide and (800 - 80) / 3 = 240 high. The first row's bottom is then at 800 - 260 = 540
        // and the second's at 280, which leaves 20 between them.
        const double cell_h = std::max(1.0, (layout.height - margin * (layout.rows + 1)) / layout.rows);
        std::vector<std::pair<PlacedImage, Cell>> items;
        for (std::size_t i = 0; i < group.size(); ++i) {
            const std::size_t row_index = i / layout.columns;
            const auto column = static_cast<double>(i % layout.columns);
            const auto row = static_cast<double>(row_index);
            // PDF space grows upward; rows fill from the top of the page.
            const Cell cell{margin + column * (cell_w + margin),
                            layout.height - (margin + (row + 1) * cell_h + row * margin), cell_w, cell_h};
            items.emplace_back(group[i], fit(group[i], cell));
        }
        QV_TRY(guard_pdf([&] { add_page(pdf, layout.width, layout.height, items); }));
    }
    return save(pdf);
}

Result<Bytes> make_signature_transparent(ByteView bytes) {
    // Converting to RGBA gives four bytes per pixel whatever the input was, which the loop's step
    // and p[3] rely on.
    Image image = convert_image(QV_TRY(decode_image(bytes, Orientation::Upright)), PixelFormat::Rgba);
    // Paper lighter than kPaper vanishes, ink darker than kInk stays whole, and the range between
    // fades, which keeps the antialiased edges of the strokes smooth.
    constexpr unsigned kPaper = 235;
    constexpr unsigned kInk = 180;
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        std::uint8_t* p = &image.pixels[i];
        // The weights add up to 1000, so lightness stays within 0 to 255.
        const unsigned lightness = (299U * p[0] + 587U * p[1] + 114U * p[2]) / 1000U;
        unsigned keep = 255;
        if (lightness >= kPaper)
            keep = 0;
        else if (lightness > kInk)
            keep = 255U * (kPaper - lightness) / (kPaper - kInk);
        // Scales the alpha already there, so transparent pixels stay transparent, and leaves the
        // colour alone. Lightness 200 gives keep = 255 * 35 / 55 = 162; an opaque pixel ends at
        // 162, one with alpha 128 at 81.
        p[3] = static_cast<std::uint8_t>(p[3] * keep / 255U);
    }
    return encode_png(image);
}

}  // namespace qv
