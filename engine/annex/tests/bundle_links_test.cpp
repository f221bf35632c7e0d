// A Hebrew bundle with groups, an unnumbered document that mentions exhibits and an exhibit with a
// redaction, exported whole and cut into parts, then read back with qpdf and Poppler: every link
// of the contents, every bookmark and every cross-reference must lead to the page it names, and
// the printed numbers, the page labels and the index must agree.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <random>
#include <set>
#include <sstream>

#include "annex/export.hpp"
#include "fonts/registry.hpp"
#include "testing/documents.hpp"
#include "testing/files.hpp"
#include "testing/pdf_file.hpp"
#include "testing/programs.hpp"

namespace qv {
namespace {

constexpr std::string_view kHelvetica =
    "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >>";

// A page of 200 × 200 points showing its word over 200 kB of noise, which no compression shrinks,
// so that a few such pages fill a part.
Bytes heavy_page(std::string_view words, unsigned seed) {
    std::mt19937 random(seed);
    std::string samples(200 * 1000, '\0');
    for (char& c : samples) c = static_cast<char>(random() & 0xFF);
    return test::pdf_file(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /XObject << /Im 5 0 R >> " +
             std::string(kHelvetica) + " >> /Contents 4 0 R >>",
         test::stream_body(
             "", "q 200 0 0 20 0 0 cm /Im Do Q BT /F1 12 Tf 60 100 Td (" + std::string(words) + ") Tj ET"),
         test::stream_body("/Type /XObject /Subtype /Image /Width 1000 /Height 200 "
                           "/ColorSpace /DeviceGray /BitsPerComponent 8",
                           samples)});
}

// A link's or a bookmark's destination page, counted from 0.
std::size_t destination_page(const test::QpdfView& view, const nlohmann::json& annotation) {
    const nlohmann::json dest = annotation.contains("/Dest")
                                    ? view.follow(annotation["/Dest"])
                                    : view.follow(view.follow(annotation["/A"])["/D"]);
    for (std::size_t i = 0; i < view.pages.size(); ++i)
        if (view.pages[i] == dest[0].get<std::string>()) return i;
    return SIZE_MAX;
}

std::vector<std::size_t> link_targets(const test::QpdfView& view, std::size_t page) {
    std::vector<std::size_t> targets;
    if (!view.page(page).contains("/Annots")) return targets;
    for (const auto& annotation : view.follow(view.page(page)["/Annots"]))
        targets.push_back(destination_page(view, view.follow(annotation)));
    std::sort(targets.begin(), targets.end());
    return targets;
}

// The page's label as a viewer shows it: the range's prefix and, in a numbered range, its number.
std::string page_label(const nlohmann::json& ranges, std::size_t page) {
    std::string label;
    for (const auto& range : ranges) {
        const std::size_t start = range["index"];
        if (start > page) break;
        const nlohmann::json& dict = range["label"];
        label = dict.contains("/P") ? dict["/P"].get<std::string>().substr(2) : "";
        if (dict.contains("/S")) label += std::to_string(dict.value("/St", 1) + (page - start));
    }
    return label;
}

// The number printed at the bottom of the page, if any.
std::string printed_number(const std::filesystem::path& path, std::size_t page) {
    for (const test::PageWord& word : test::page_words(path, page))
        if (word.y1 < 40 && !word.text.empty() && std::isdigit(static_cast<unsigned char>(word.text[0])))
            return word.text;
    return "";
}

struct Outline {
    std::string title;
    std::size_t page;
    std::vector<Outline> kids;
};

std::vector<Outline> outline_of(const nlohmann::json& items) {
    std::vector<Outline> read;
    for (const auto& item : items)
        read.push_back(
            {item["title"], item["destpageposfrom1"].get<std::size_t>() - 1, outline_of(item["kids"])});
    return read;
}

class BundleLinks : public ::testing::Test {
  protected:
    SourceRegistry sources;
    AssetStore assets;
    AnnexProject project;
    AnnexDocuments docs;
    unsigned seed_ = 0;

    // A document of one heavy page per word; its row is numbered unless told otherwise.
    void add_document(const std::string& id, const std::vector<std::string>& words, std::string title,
                      bool numbered = true) {
        DocumentModel doc;
        doc.id = id;
        doc.name = id + ".pdf";
        for (const std::string& word : words) {
            test::add_source(sources, heavy_page(word, seed_++), word);
            PageModel page;
            page.id = word;
            page.source = PdfPageRef{word, 0};
            doc.pages.push_back(std::move(page));
        }
        docs.emplace(id, std::move(doc));
        AnnexRow row;
        row.id = "r-" + id;
        row.doc_id = id;
        row.title = std::move(title);
        row.numbered = numbered;
        project.rows.push_back(std::move(row));
    }

    void add_group(const std::string& title) {
        AnnexRow row;
        row.id = "g-" + title;
        row.kind = AnnexRowKind::Group;
        row.title = title;
        project.rows.push_back(std::move(row));
    }

    void SetUp() override {
        AnnexRow toc;
        toc.id = "toc";
        toc.kind = AnnexRowKind::Toc;
        project.rows.push_back(toc);
        add_group("קבוצה ראשונה");
        add_document("a", {"alpha1", "alpha2"}, "חוזה");
        add_document("b", {"beta1 SECRET"}, "מכתב");
        add_group("קבוצה שנייה");
        add_document("c", {"gamma1", "gamma2", "gamma3"}, "חשבונית");
        add_document("d", {"delta1"}, "תצהיר", false);
        add_document("e", {"epsilon1"}, "פרוטוקול");
        // The letter's SECRET is redacted: "beta1 " is 33.4 points wide from x 60.
        Obj redaction;
        redaction.id = "x";
        redaction.box = {90, 86, 56, 20};
        redaction.body = RedactionObject{};
        docs.at("b").pages[0].objects.push_back(redaction);
        // The unnumbered statement mentions exhibits 3 and 4 in Hebrew, as a text box of its own: one in
        // parentheses, one with a prefix letter and a comma after it.
        Obj mention;
        mention.id = "m";
        mention.box = {10, 20, 180, 30};
        TextObject text;
        text.props.text = "כאמור (ראו נספח 3) ובנספח 4, להלן";
        text.props.style.font_id = system_fonts().default_font_id();
        text.props.style.font_size = 12;
        text.props.style.direction = TextDirection::Rtl;
        mention.body = text;
        docs.at("d").pages[0].objects.push_back(mention);
        project.name = "תיק";
        project.settings.split_mb = 0.5F;
    }
};

// Where each exhibit's pages are, by the word its first page shows.
const std::vector<std::pair<std::string, std::string>> kExhibits = {
    {"נספח 1", "alpha1"}, {"נספח 2", ""}, {"נספח 3", "gamma1"}, {"נספח 4", "epsilon1"}};

TEST_F(BundleLinks, ContentsBookmarksAndCrossReferencesLeadToTheirPagesWholeAndInParts) {
    const auto output = export_annex(project, docs, sources, assets, false, nullptr);
    ASSERT_TRUE(output) << output.error().detail;
    const AnnexReport& report = output->report;
    const auto path = test::scratch_file("whole.pdf", output->pdf);
    ASSERT_TRUE(test::qpdf_accepts(path));
    const test::QpdfView view = test::qpdf_view(path);
    const nlohmann::json labels = test::qpdf_json(output->pdf, "pagelabels")["pagelabels"];

    // Contents 0; cover 1, alpha 2-3; cover 4, beta 5; cover 6, gamma 7-9; delta 10; cover 11, epsilon 12.
    ASSERT_EQ(report.page_count, 13U);
    ASSERT_EQ(report.placements.size(), 5U);
    // The index, the printed number, the page label and the placement agree on every exhibit.
    std::istringstream index(std::string(as_chars(annex_index_csv(report.placements))));
    std::string line;
    std::getline(index, line);  // the header
    for (const AnnexPlacement& placed : report.placements) {
        ASSERT_TRUE(placed.first_page && placed.display_first) << placed.row_id;
        const std::size_t first = *placed.first_page;
        EXPECT_EQ(printed_number(path, first), *placed.display_first) << placed.row_id;
        EXPECT_EQ(page_label(labels, first), *placed.display_first) << placed.row_id;
        ASSERT_TRUE(std::getline(index, line));
        EXPECT_EQ(line, "\"" + placed.full_label + "\",\"" + placed.title + "\",\"" + *placed.display_first +
                            "\"," + std::to_string(placed.page_count));
        if (placed.cover_page) {
            EXPECT_EQ(page_label(labels, *placed.cover_page), placed.full_label);
        }
    }
    EXPECT_EQ(page_label(labels, 0), "תוכן עניינים");

    // The contents' rows lead to each exhibit's first page and each group's first exhibit.
    EXPECT_EQ(link_targets(view, 0), (std::vector<std::size_t>{1, 2, 5, 6, 7, 10, 12}));
    for (const auto& [label, word] : kExhibits) {
        const auto placed = std::ranges::find(report.placements, label, &AnnexPlacement::full_label);
        ASSERT_NE(placed, report.placements.end());
        if (!word.empty()) {
            EXPECT_NE(test::page_text(path, *placed->first_page).find(word), std::string::npos);
        }
    }

    // Bookmarks: the contents, then each group holding its exhibits at their covers, the unnumbered
    // statement at its page.
    const std::vector<Outline> outline = outline_of(test::qpdf_json(output->pdf, "outlines")["outlines"]);
    ASSERT_EQ(outline.size(), 3U);
    EXPECT_EQ(outline[0].page, 0U);
    ASSERT_EQ(outline[1].kids.size(), 2U);
    EXPECT_EQ(outline[1].kids[1].title, "נספח 2 – מכתב");
    EXPECT_EQ(outline[1].kids[1].page, 4U);
    ASSERT_EQ(outline[2].kids.size(), 3U);
    EXPECT_EQ(outline[2].kids[1].title, "תצהיר");
    EXPECT_EQ(outline[2].kids[1].page, 10U);
    EXPECT_EQ(outline[2].kids[2].page, 11U);

    // The statement's mentions lead to exhibits 3 and 4, whichever order its text is stored in.
    EXPECT_EQ(report.cross_links, 2U);
    EXPECT_EQ(link_targets(view, 10), (std::vector<std::size_t>{7, 12}));

    // The redaction: SECRET is gone from the whole file, the page is listed and nothing is found.
    EXPECT_EQ(report.redacted_pages, (std::vector<std::uint64_t>{5}));
    EXPECT_TRUE(report.verify.empty());
    EXPECT_EQ(test::uncompressed_text(output->pdf).find("SECRET"), std::string::npos);

    // Parts of at most 512 kB: the contents with exhibits 1 and 2 (the redacted page became a small
    // picture); exhibit 3, alone over the limit; the statement with exhibit 4.
    ASSERT_EQ(output->parts.size(), 3U);
    std::vector<std::string> part_words;
    for (std::size_t n = 0; n < output->parts.size(); ++n) {
        const Bytes& part = output->parts[n];
        const auto part_path = test::scratch_file("part" + std::to_string(n + 1) + ".pdf", part);
        ASSERT_TRUE(test::qpdf_accepts(part_path)) << n;
        if (n != 1) {
            EXPECT_LE(part.size(), part_limit(0.5F)) << n;
        }
        const test::QpdfView part_view = test::qpdf_view(part_path);
        const nlohmann::json part_labels = test::qpdf_json(part, "pagelabels")["pagelabels"];
        // Each exhibit bookmark leads to its cover, and the page after it shows the exhibit's first
        // page, numbered as its label says.
        for (const Outline& top : outline_of(test::qpdf_json(part, "outlines")["outlines"])) {
            if (top.title == "תוכן עניינים") continue;
            const std::string full_label = top.title.substr(0, top.title.find(" \xE2\x80\x93"));
            if (top.title == "תצהיר") continue;
            EXPECT_EQ(page_label(part_labels, top.page), full_label) << n;
            EXPECT_EQ(page_label(part_labels, top.page + 1), printed_number(part_path, top.page + 1)) << n;
            const auto exhibit =
                std::ranges::find(kExhibits, full_label, &std::pair<std::string, std::string>::first);
            ASSERT_NE(exhibit, kExhibits.end()) << top.title;
            if (!exhibit->second.empty()) {
                EXPECT_NE(test::page_text(part_path, top.page + 1).find(exhibit->second), std::string::npos);
            }
            part_words.push_back(full_label);
        }
        EXPECT_EQ(test::uncompressed_text(part).find("SECRET"), std::string::npos) << n;
    }
    EXPECT_EQ(part_words, (std::vector<std::string>{"נספח 1", "נספח 2", "נספח 3", "נספח 4"}));
    // The last part: the statement (page 0) links to exhibit 4 beside it, not to exhibit 3 elsewhere.
    EXPECT_EQ(link_targets(test::qpdf_view(test::scratch("part3.pdf")), 0), (std::vector<std::size_t>{2}));
    // The contents in the first part lead only to its own exhibits, without the groups.
    EXPECT_EQ(link_targets(test::qpdf_view(test::scratch("part1.pdf")), 0), (std::vector<std::size_t>{2, 5}));
}

TEST_F(BundleLinks, CrossReferencesFollowWhereTheContentsLead) {
    project.settings.split_mb.reset();
    project.settings.toc_page_ref = TocPageRef::Cover;
    auto built = build_annex({project, docs, sources, assets, false, std::nullopt, nullptr});
    ASSERT_TRUE(built) << built.error().detail;
    const test::QpdfView view = test::qpdf_view(test::scratch_file("covers.pdf", built->bytes));
    EXPECT_EQ(link_targets(view, 10), (std::vector<std::size_t>{6, 11}));  // the covers of 3 and 4

    // Without the setting, and in the preview, nothing is linked.
    project.settings.toc_page_ref = TocPageRef::Document;
    for (const auto& [links, fast] : {std::pair{false, false}, std::pair{true, true}}) {
        project.settings.cross_links = links;
        built = build_annex({project, docs, sources, assets, fast, std::nullopt, nullptr});
        ASSERT_TRUE(built);
        EXPECT_EQ(built->report.cross_links, 0U);
        EXPECT_TRUE(link_targets(test::qpdf_view(test::scratch_file("plain.pdf", built->bytes)), 10).empty());
    }
}

}  // namespace
}  // namespace qv
