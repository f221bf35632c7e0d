#pragma once
// What the export tests share: sources made from fixture files, and readers of written files that
// are not ours (qpdf, Poppler's pdftotext, pdfinfo and pdftoppm, run as programs).

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "export/tests/fixture_pdf.hpp"
#include "model/document.hpp"
#include "source/registry.hpp"
#include "source/source.hpp"

namespace qv::testing {

// A file in a folder of the running test's own, since CTest runs tests side by side.
inline std::filesystem::path scratch(const std::string& name) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::filesystem::path dir = std::filesystem::path(QV_TEST_TMP) / "export" /
                                      (std::string(test->test_suite_name()) + "." + test->name());
    std::filesystem::create_directories(dir);
    return dir / name;
}

// The program's standard output; its exit status in `status` when asked for.
inline std::string run(const std::string& command, int* status = nullptr) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>/dev/null").c_str(), "r"), pclose);
    std::string out;
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get()))
        out.append(buffer.data(), n);
    const int code = pclose(pipe.release());
    if (status) *status = WIFEXITED(code) ? WEXITSTATUS(code) : -1;
    return out;
}

inline std::string quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

inline void write_file(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// qpdf --check passes without warnings.
inline bool qpdf_accepts(const std::filesystem::path& path) {
    int status = -1;
    run("qpdf --check " + quoted(path), &status);
    return status == 0;
}

// The file's objects as qpdf's JSON describes them ("obj:N G R" → value or stream dictionary), and
// its pages in order as object keys.
struct QpdfView {
    nlohmann::json objects;
    std::vector<std::string> pages;

    const nlohmann::json& object(const std::string& reference) const {
        const nlohmann::json& entry = objects.at("obj:" + reference);
        return entry.contains("stream") ? entry.at("stream").at("dict") : entry.at("value");
    }
    const nlohmann::json& page(std::size_t index) const { return object(pages.at(index)); }
    // A value that may be a reference ("5 0 R"), followed.
    const nlohmann::json& follow(const nlohmann::json& value) const {
        if (value.is_string() && value.get<std::string>().ends_with(" R"))
            return object(value.get<std::string>());
        return value;
    }
};

inline QpdfView qpdf_view(const std::filesystem::path& path) {
    const nlohmann::json json = nlohmann::json::parse(
        run("qpdf --json --json-key=pages --json-key=qpdf " + quoted(path)), nullptr, false);
    QpdfView view;
    if (json.is_discarded()) return view;
    view.objects = json.at("qpdf").at(1);
    for (const auto& page : json.at("pages")) view.pages.push_back(page.at("object").get<std::string>());
    return view;
}

inline std::string page_text(const std::filesystem::path& path, std::size_t page) {
    const std::string n = std::to_string(page + 1);
    return run("pdftotext -layout -f " + n + " -l " + n + " " + quoted(path) + " -");
}

inline std::string pdfinfo(const std::filesystem::path& path, std::size_t page) {
    const std::string n = std::to_string(page + 1);
    return run("pdfinfo -box -f " + n + " -l " + n + " " + quoted(path));
}

// The page drawn by Poppler as grey pixels, rows from the top, `dpi` dots per inch.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    int at(int x, int y) const { return pixels.at(static_cast<std::size_t>(y) * width + x); }
};

inline Picture picture(const std::filesystem::path& path, std::size_t page, int dpi) {
    const std::string n = std::to_string(page + 1);
    const std::string pgm =
        run("pdftoppm -gray -r " + std::to_string(dpi) + " -f " + n + " -l " + n + " " + quoted(path));
    Picture p;
    int max = 0, consumed = 0;
    if (std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &p.width, &p.height, &max, &consumed) != 3) return {};
    p.pixels.assign(pgm.begin() + consumed + 1, pgm.end());
    return p;
}

// One page per text, each drawing its text in Helvetica 72 points from the top left of a w × h page.
inline std::vector<std::string> text_page_objects(const std::vector<std::string>& texts, float w = 612,
                                                  float h = 792) {
    std::string kids;
    for (std::size_t i = 0; i < texts.size(); ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(texts.size()) + " >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(w) + " " +
                          std::to_string(h) + "] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                          std::to_string(5 + 2 * i) + " 0 R >>");
        objects.push_back(fixture::stream(
            "", "BT /F1 24 Tf 72 " + std::to_string(h - 72) + " Td (" + texts[i] + ") Tj ET"));
    }
    return objects;
}

// Registers the file as a source and answers its id.
inline std::string add_source(SourceRegistry& registry, Bytes bytes, const std::string& id = "src") {
    Result<Source> source = load_source({id, id + ".pdf", std::nullopt, std::move(bytes), std::nullopt});
    EXPECT_TRUE(source.has_value()) << source.error();
    source_registry_insert(registry, std::move(*source));
    return id;
}

inline PageModel source_page(const std::string& source, std::uint64_t index) {
    PageModel page;
    page.id = "p" + std::to_string(index);
    page.source = PdfPageRef{source, index};
    return page;
}

inline PageModel blank_page(float width, float height) {
    PageModel page;
    page.id = "blank";
    page.source = BlankPage{width, height};
    return page;
}

inline DocumentModel document_of(std::vector<PageModel> pages) {
    DocumentModel document;
    document.id = document.name = "d";
    document.pages = std::move(pages);
    return document;
}

}  // namespace qv::testing
