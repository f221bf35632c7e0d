/*
 * Pins down which rows of an annex project take an exhibit number, how that number is written and
 * which pages a row contributes. Small builders make the rows and a one-document set, and the
 * tests pass both to compute_exhibit_labels, directly or through full_labels, which keeps just the
 * full strings so that a whole project compares at once. Results come back one per row in row
 * order, so an index into the labels is an index into project.rows.
 */
#include <gtest/gtest.h>

#include "annex/labels.hpp"

namespace qv {
namespace {

// The default doc matches the one document docs_of makes, and empty ranges take all of its pages.
AnnexRow file(std::string id, std::string doc = "d", std::string ranges = "") {
    AnnexRow row;
    row.id = std::move(id);
    row.doc_id = std::move(doc);
    row.page_ranges = std::move(ranges);
    return row;
}

AnnexRow group(std::string id, bool include = true) {
    AnnexRow row;
    row.id = std::move(id);
    row.kind = AnnexRowKind::Group;
    row.include = include;
    return row;
}

AnnexDocuments docs_of(std::size_t pages) {
    DocumentModel doc;
    doc.id = "d";
    doc.pages.resize(pages);
    AnnexDocuments docs;
    docs.emplace("d", std::move(doc));
    return docs;
}

std::vector<std::string> full_labels(const AnnexProject& project, const AnnexDocuments& docs) {
    std::vector<std::string> labels;
    for (const ExhibitLabel& label : compute_exhibit_labels(project, docs))
        labels.push_back(label.full_label);
    return labels;
}

TEST(ExhibitLabels, NumbersIncludedExhibitsOnly) {
    AnnexProject project;
    AnnexRow unnumbered = file("u");
    unnumbered.numbered = false;
    AnnexRow excluded = file("x");
    excluded.include = false;
    AnnexRow override_row = file("o");
    override_row.label_override = " 7א ";
    AnnexRow toc;
    toc.kind = AnnexRowKind::Toc;
    // Counting runs a = 1, o = 2, b = 3: the override hides its number but still uses it up, while
    // the contents, unnumbered, excluded and missing-document rows use none.
    project.rows = {file("a"), toc, unnumbered, excluded, file("empty", "missing"), override_row, file("b")};
    const auto labels = compute_exhibit_labels(project, docs_of(2));
    EXPECT_EQ(full_labels(project, docs_of(2)),
              (std::vector<std::string>{"נספח 1", "", "", "", "", "נספח 7א", "נספח 3"}));
    EXPECT_EQ(labels[2].pages, (std::vector<std::uint64_t>{0, 1}));  // unnumbered files keep their pages
    EXPECT_TRUE(labels[3].pages.empty());
    EXPECT_TRUE(labels[4].pages.empty());

    project.settings.label_prefix = "";
    project.settings.number_style = NumberStyle::Hebrew;
    // From 14 the same count gives 14, 15 (hidden by the override) and 16, so the last row reads
    // 16 in Hebrew and then xvi in Roman.
    project.settings.start_number = 14;
    EXPECT_EQ(full_labels(project, docs_of(2)),
              (std::vector<std::string>{"י״ד", "", "", "", "", "7א", "ט״ז"}));
    project.settings.hebrew_punctuation = false;
    project.settings.number_style = NumberStyle::RomanLower;
    EXPECT_EQ(compute_exhibit_labels(project, docs_of(2))[6].label, "xvi");
}

TEST(ExhibitLabels, HierarchicalNumbersWithinGroups) {
    AnnexProject project;
    project.settings.hierarchical = true;
    project.rows = {file("a"),           group("g1"), file("b"),   file("c"),
                    group("off", false), file("d"),   group("g2"), file("e")};
    EXPECT_EQ(
        full_labels(project, docs_of(1)),
        (std::vector<std::string>{"נספח 1", "", "נספח א/1", "נספח א/2", "", "נספח א/3", "", "נספח ב/1"}));
    const auto labels = compute_exhibit_labels(project, docs_of(1));
    EXPECT_FALSE(labels[0].group);
    EXPECT_EQ(labels[5].group, std::optional<std::size_t>(0));  // an excluded group starts nothing
    EXPECT_EQ(labels[7].group, std::optional<std::size_t>(1));

    project.settings.number_style = NumberStyle::RomanUpper;
    // The start applies to the exhibits and again inside each group, hence 5, 6, 7 and then 5; the
    // groups themselves still count from I.
    project.settings.start_number = 5;
    EXPECT_EQ(
        full_labels(project, docs_of(1)),
        (std::vector<std::string>{"נספח 5", "", "נספח I/5", "נספח I/6", "", "נספח I/7", "", "נספח II/5"}));
}

TEST(ExhibitLabels, PageRangesChooseAndOrderPages) {
    AnnexProject project;
    // Ranges count from 1 and the results from 0. The written order is kept, spaces are ignored,
    // and "2-" runs to the last page.
    project.rows = {file("a", "d", " 3, 1-2 "), file("b", "d", "9"), file("c", "d", "2-")};
    const auto labels = compute_exhibit_labels(project, docs_of(3));
    EXPECT_EQ(labels[0].pages, (std::vector<std::uint64_t>{2, 0, 1}));
    EXPECT_TRUE(labels[1].pages.empty());  // a page past the end selects nothing, and numbers nothing
    EXPECT_EQ(labels[2].pages, (std::vector<std::uint64_t>{1, 2}));
    EXPECT_EQ(labels[2].full_label, "נספח 2");
}

}  // namespace
}  // namespace qv
