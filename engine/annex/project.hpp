#pragma once
// An annex project as the commands carry it: rows in bundle order, the settings, and the edited
// documents the rows name. Nothing is checked across records here: a row naming no document,
// repeated row ids or an empty project read fine and are left to the preflight and the builder.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "annex/settings.hpp"
#include "base/json_record.hpp"
#include "model/document.hpp"
#include "model/model_json.hpp"

namespace qv {

enum class AnnexRowKind {
    File,   // pages come from the document `doc_id`
    Toc,    // where the table of contents stands
    Group,  // a heading over the rows below it; its title is the group's name
};

struct AnnexRow {
    std::string id;
    AnnexRowKind kind = AnnexRowKind::File;
    std::string title;
    bool include = true;
    bool in_toc = true;
    bool numbered = true;
    std::optional<std::string> doc_id;
    std::string page_ranges;     // blank: every page
    std::string label_override;  // blank: the computed label
    std::optional<bool> cover;   // none: the bundle's `covers`
    std::optional<bool> stamp;   // none: the bundle's `stamp`
};

struct AnnexProject {
    std::string name;
    std::vector<AnnexRow> rows;
    AnnexSettings settings;
};

using AnnexDocuments = std::map<std::string, DocumentModel>;

struct AnnexInput {
    AnnexProject project;
    AnnexDocuments docs;
};

template <>
struct json::Enum<AnnexRowKind> {
    static constexpr std::array values = {std::pair{AnnexRowKind::File, "file"},
                                          std::pair{AnnexRowKind::Toc, "toc"},
                                          std::pair{AnnexRowKind::Group, "group"}};
};

template <>
struct json::Record<AnnexRow> {
    static constexpr std::string_view name = "AnnexRow";
    static constexpr auto fields =
        std::tuple(json::required("id", &AnnexRow::id), json::required("kind", &AnnexRow::kind),
                   json::field("title", &AnnexRow::title), json::field("include", &AnnexRow::include),
                   json::field("inToc", &AnnexRow::in_toc), json::field("numbered", &AnnexRow::numbered),
                   json::field("docId", &AnnexRow::doc_id), json::field("pageRanges", &AnnexRow::page_ranges),
                   json::field("labelOverride", &AnnexRow::label_override),
                   json::field("cover", &AnnexRow::cover), json::field("stamp", &AnnexRow::stamp));
};

template <>
struct json::Record<AnnexProject> {
    static constexpr std::string_view name = "AnnexProject";
    static constexpr auto fields =
        std::tuple(json::field("name", &AnnexProject::name), json::required("rows", &AnnexProject::rows),
                   json::field("settings", &AnnexProject::settings));
};

template <>
struct json::Record<AnnexInput> {
    static constexpr std::string_view name = "AnnexInput";
    static constexpr auto fields = std::tuple(json::required("project", &AnnexInput::project),
                                              json::required("docs", &AnnexInput::docs));
};

}  // namespace qv
