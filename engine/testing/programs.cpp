/*
 * Runs outside PDF tools through the shell and turns their standard output into JSON, words, boxes
 * or pixels. Everything goes through run_command, and except in qpdf_accepts its exit status is
 * not looked at: a tool that fails shows up as empty or discarded output. Calls that take bytes
 * first write them to written.pdf in the test's scratch folder, each replacing the one before.
 * Pages count from 0 here and from 1 on the command lines.
 */
#include "testing/programs.hpp"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>

#include "base/utf8.hpp"
#include "testing/files.hpp"

namespace qv::test {

CommandOutput run_command(const std::string& command) {
    CommandOutput result;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>/dev/null").c_str(), "r"), pclose);
    // When no process could be started the status stays -1 and the output empty. A program that is
    // not installed is different: the shell starts and exits with 127.
    if (!pipe) return result;
    std::array<char, 65536> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get()))
        result.out.append(buffer.data(), n);
    // Released from the pointer so that the pipe is closed once and its status can be read; the
    // deleter would throw the status away.
    const int code = pclose(pipe.release());
    result.status = WIFEXITED(code) ? WEXITSTATUS(code) : -1;
    return result;
}

std::string quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

bool qpdf_accepts(const std::filesystem::path& path) {
    // qpdf exits with 3 for warnings and 2 for errors, so comparing with 0 turns both down.
    return run_command("qpdf --check " + quoted(path)).status == 0;
}

nlohmann::json qpdf_json(const std::filesystem::path& path, const std::string& keys) {
    std::string command = "qpdf --json=2 --json-stream-data=none";
    // Each name becomes its own option. For "pages,outlines" the first ends at 5, the next runs
    // from 6 to the size, 14, and at = 15 ends the loop; an empty string adds no option.
    for (std::size_t at = 0; at < keys.size();) {
        const std::size_t end = std::min(keys.find(',', at), keys.size());
        command += " --json-key=" + keys.substr(at, end - at);
        at = end + 1;
    }
    // With exceptions off, output that is not JSON gives a discarded value, which the caller can
    // test for.
    return nlohmann::json::parse(run_command(command + " " + quoted(path)).out, nullptr, false);
}

nlohmann::json qpdf_json(const Bytes& bytes, const std::string& keys) {
    return qpdf_json(scratch_file("written.pdf", bytes), keys);
}

const nlohmann::json& QpdfView::object(const std::string& reference) const {
    // at() throws for a reference the file has no object for, so a dangling reference ends the
    // test instead of reading as null.
    const nlohmann::json& entry = objects.at("obj:" + reference);
    return entry.contains("stream") ? entry.at("stream").at("dict") : entry.at("value");
}

nlohmann::json QpdfView::follow(const nlohmann::json& value) const {
    // Follows one step and answers a copy; any other value comes back as it is.
    if (value.is_string() && value.get<std::string>().ends_with(" R"))
        return object(value.get<std::string>());
    return value;
}

QpdfView qpdf_view(const std::filesystem::path& path) {
    const nlohmann::json json = nlohmann::json::parse(
        run_command("qpdf --json --json-key=pages --json-key=qpdf " + quoted(path)).out, nullptr, false);
    QpdfView view;
    // An unreadable file gives a view without pages, on which page(0) throws.
    if (json.is_discarded()) return view;
    view.objects = json.at("qpdf").at(1);
    for (const auto& page : json.at("pages")) view.pages.push_back(page.at("object").get<std::string>());
    return view;
}

std::string uncompressed_text(const Bytes& bytes) {
    const std::filesystem::path path = scratch_file("written.pdf", bytes);
    // Object streams are taken apart because dictionaries and strings inside them would otherwise
    // stay compressed; the last "-" sends the file to standard output.
    return run_command("qpdf --qdf --object-streams=disable --decode-level=all " + quoted(path) + " -").out;
}

std::string page_text(const std::filesystem::path& path, std::size_t page) {
    const std::string n = std::to_string(page + 1);
    return run_command("pdftotext -layout -f " + n + " -l " + n + " " + quoted(path) + " -").out;
}

// The MuPDF program writes to standard output by itself, while pdftotext needs the final "-" to do
// so.
std::vector<std::string> extracted_words(const std::filesystem::path& path, TextReader reader) {
    const std::string text = run_command((reader == TextReader::Poppler ? std::string("pdftotext -q ")
                                                                        : std::string(QV_MUPDF_TEXT " ")) +
                                         quoted(path) + (reader == TextReader::Poppler ? " -" : ""))
                                 .out;
    std::string plain;
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = decode_utf8_at(text, i);
        // U+202A to U+202E are the embedding and override marks. Replacing one by a space, not by
        // nothing, keeps a number and the word after it apart.
        if (c.value < 0x202A || c.value > 0x202E)
            plain.append(text, i, c.length);
        else
            plain += ' ';
        i += c.length;
    }
    std::vector<std::string> words;
    std::istringstream in(plain);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

std::vector<PageWord> page_words(const std::filesystem::path& path, std::size_t page) {
    const std::string n = std::to_string(page + 1);
    const std::string html =
        run_command("pdftotext -bbox -f " + n + " -l " + n + " " + quoted(path) + " -").out;
    std::vector<PageWord> words;
    double height = 0;
    // The page height turns pdftotext's y, which grows downwards, into PDF's: on a page 792 high a
    // yMax of 100 becomes y0 = 692. This is also why yMax gives y0 and yMin gives y1.
    if (const std::size_t at = html.find("<page width="); at != std::string::npos) {
        const std::size_t h = html.find("height=\"", at);
        if (h != std::string::npos) height = std::stod(html.substr(h + 8));
    }
    const auto attribute = [](const std::string& tag, const char* key) {
        const std::size_t at = tag.find(std::string(key) + "=\"");
        return at == std::string::npos ? 0.0 : std::stod(tag.substr(at + std::strlen(key) + 2));
    };
    for (std::size_t at = html.find("<word "); at != std::string::npos; at = html.find("<word ", at + 1)) {
        const std::size_t close = html.find('>', at), end = html.find("</word>", at);
        // Output cut off inside a word ends the list; the words before it are kept.
        if (close == std::string::npos || end == std::string::npos) break;
        const std::string tag = html.substr(at, close - at);
        // The text is taken as it stands between the tags, so entities such as &amp; are not
        // decoded.
        words.push_back({html.substr(close + 1, end - close - 1), attribute(tag, "xMin"),
                         height - attribute(tag, "yMax"), attribute(tag, "xMax"),
                         height - attribute(tag, "yMin")});
    }
    return words;
}

std::string pdfinfo(const std::filesystem::path& path, std::size_t page) {
    const std::string n = std::to_string(page + 1);
    return run_command("pdfinfo -box -f " + n + " -l " + n + " " + quoted(path)).out;
}

Picture picture(const std::filesystem::path& path, std::size_t page, int dpi, PageArea area) {
    const std::string n = std::to_string(page + 1);
    const std::string crop = area == PageArea::CropBox ? "-cropbox " : "";
    const std::string pgm = run_command("pdftoppm -gray " + crop + "-r " + std::to_string(dpi) + " -f " + n +
                                        " -l " + n + " " + quoted(path))
                                .out;
    Picture p;
    int max = 0, consumed = 0;
    // %n is not counted in the result, so 3 means that all the numbers were read. For "P5 200 100
    // 255" consumed is 14, and the one whitespace after it is skipped, so the pixels start at 15.
    // Without a header the picture is empty.
    if (std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &p.width, &p.height, &max, &consumed) != 3) return {};
    p.pixels.assign(pgm.begin() + consumed + 1, pgm.end());
    return p;
}

}  // namespace qv::test
