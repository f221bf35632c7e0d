#pragma once
// Readers of written files that are not ours, run as programs: qpdf, and Poppler's pdftotext, pdfinfo
// and pdftoppm.

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/bytes.hpp"

namespace qv::test {

struct CommandOutput {
    std::string out;  // standard output; standard error is dropped
    int status = -1;  // the exit status, -1 when the program did not exit by itself
};

CommandOutput run_command(const std::string& command);

// The path in single quotes, for a command line.
std::string quoted(const std::filesystem::path& path);

// qpdf --check passes without warnings.
bool qpdf_accepts(const std::filesystem::path& path);

// qpdf's JSON view of a file (version 2): "qpdf"[1] holds the objects by "obj:N G R" and the trailer;
// "pages", "outlines", "acroform" are qpdf's reading of them. `keys` picks some, separated by commas,
// all when empty. The bytes are written to a scratch file first.
nlohmann::json qpdf_json(const std::filesystem::path& path, const std::string& keys = "");
nlohmann::json qpdf_json(const Bytes& bytes, const std::string& keys = "");

// The file's objects as qpdf's JSON describes them ("obj:N G R" → value or stream dictionary), and
// its pages in order as object keys.
struct QpdfView {
    nlohmann::json objects;
    std::vector<std::string> pages;

    const nlohmann::json& object(const std::string& reference) const;
    const nlohmann::json& page(std::size_t index) const { return object(pages.at(index)); }
    // A value that may be a reference ("5 0 R"), followed.
    nlohmann::json follow(const nlohmann::json& value) const;
};

QpdfView qpdf_view(const std::filesystem::path& path);

// Every stream decoded and every string in the clear, for looking for text that must not be there.
std::string uncompressed_text(const Bytes& bytes);

std::string page_text(const std::filesystem::path& path, std::size_t page);

// The words of a file's text as a reader extracts them (MuPDF's is the qv_mupdf_text program), in its
// order. Poppler puts embedding marks around the runs of a mixed line, and the space between a number
// and the Hebrew word after it inside the number's run: a mark counts as a space.
enum class TextReader { Poppler, MuPdf };
std::vector<std::string> extracted_words(const std::filesystem::path& path, TextReader reader);

// A word of a page as pdftotext -bbox reads it, its box in PDF user space (y upwards) for a page
// whose media box starts at the origin.
struct PageWord {
    std::string text;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
std::vector<PageWord> page_words(const std::filesystem::path& path, std::size_t page);
std::string pdfinfo(const std::filesystem::path& path, std::size_t page);

// A page drawn by Poppler as grey pixels, rows from the top, `dpi` dots per inch.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    int at(int x, int y) const { return pixels.at(static_cast<std::size_t>(y) * width + x); }
};

// The page drawn in gray by pdftoppm: its media box, or the crop box as viewers show it.
enum class PageArea { MediaBox, CropBox };
Picture picture(const std::filesystem::path& path, std::size_t page, int dpi,
                PageArea area = PageArea::MediaBox);

}  // namespace qv::test
