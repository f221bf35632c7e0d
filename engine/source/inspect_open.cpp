#include "source/inspect_open.hpp"

#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <cmath>
#include <set>

namespace qv::detail {
namespace {

// US Letter, what readers assume for a page whose media box is missing or unusable.
constexpr PageBox kDefaultMediaBox{0, 0, 612, 792};

// ISO 32000-1 7.7.3.4: MediaBox, CropBox and Rotate are inherited from the page tree.
QPDFObjectHandle inherited(QPDFObjectHandle page, const std::string& key) {
    std::set<QPDFObjGen> seen;
    while (page.isDictionary()) {
        if (page.hasKey(key)) return page.getKey(key);
        if (page.isIndirect() && !seen.insert(page.getObjGen()).second) break;
        page = page.getKey("/Parent");
    }
    return QPDFObjectHandle::newNull();
}

std::optional<PageBox> read_box(QPDFObjectHandle value) {
    if (!value.isArray() || value.getArrayNItems() != 4) return std::nullopt;
    double n[4];
    for (int i = 0; i < 4; ++i) {
        QPDFObjectHandle item = value.getArrayItem(i);
        if (!item.isNumber()) return std::nullopt;
        n[i] = item.getNumericValue();
        if (!std::isfinite(n[i])) return std::nullopt;
    }
    PageBox box{static_cast<float>(std::min(n[0], n[2])), static_cast<float>(std::min(n[1], n[3])),
                static_cast<float>(std::max(n[0], n[2])), static_cast<float>(std::max(n[1], n[3]))};
    return box;
}

PageBox visible_box(const PageBox& media, std::optional<PageBox> crop) {
    if (!crop) return media;
    const PageBox clipped{std::max(media.x0, crop->x0), std::max(media.y0, crop->y0), std::min(media.x1, crop->x1),
                          std::min(media.y1, crop->y1)};
    if (clipped.width() < 1 || clipped.height() < 1) return media;
    return clipped;
}

std::int32_t read_rotate(QPDFObjectHandle value) {
    if (!value.isNumber()) return 0;
    const double degrees = value.getNumericValue();
    if (!std::isfinite(degrees)) return 0;
    // Only multiples of 90 are valid; others are taken to the nearest one below, as readers do.
    const long quarter = std::lround(std::floor(degrees / 90.0));
    return static_cast<std::int32_t>(((quarter % 4) + 4) % 4 * 90);
}

// Walks the field tree of the AcroForm; `visit` answers true to stop.
template <typename Visit>
bool any_field(QPDF& pdf, Visit visit) {
    QPDFObjectHandle form = pdf.getRoot().getKey("/AcroForm");
    if (!form.isDictionary()) return false;
    std::vector<QPDFObjectHandle> pending;
    QPDFObjectHandle fields = form.getKey("/Fields");
    if (fields.isArray())
        for (auto& field : fields.aitems()) pending.push_back(field);
    std::set<QPDFObjGen> seen;
    while (!pending.empty()) {
        QPDFObjectHandle field = pending.back();
        pending.pop_back();
        if (!field.isDictionary()) continue;
        if (field.isIndirect() && !seen.insert(field.getObjGen()).second) continue;
        if (visit(field)) return true;
        QPDFObjectHandle kids = field.getKey("/Kids");
        if (kids.isArray())
            for (auto& kid : kids.aitems()) pending.push_back(kid);
    }
    return false;
}

// A field's type may be inherited from its parent field.
std::string field_type(QPDFObjectHandle field) {
    std::set<QPDFObjGen> seen;
    while (field.isDictionary()) {
        QPDFObjectHandle type = field.getKey("/FT");
        if (type.isName()) return type.getName();
        if (field.isIndirect() && !seen.insert(field.getObjGen()).second) break;
        field = field.getKey("/Parent");
    }
    return {};
}

}  // namespace

std::vector<SourcePage> record_pages(QPDF& pdf) {
    const std::vector<QPDFObjectHandle>& pages = pdf.getAllPages();
    std::vector<SourcePage> table;
    table.reserve(pages.size());
    for (const QPDFObjectHandle& page : pages) {
        SourcePage entry;
        entry.object = page.getObjGen();
        const std::optional<PageBox> media = read_box(inherited(page, "/MediaBox"));
        entry.media_box = media && media->width() > 0 && media->height() > 0 ? *media : kDefaultMediaBox;
        entry.crop_box = visible_box(entry.media_box, read_box(inherited(page, "/CropBox")));
        entry.rotate = read_rotate(inherited(page, "/Rotate"));
        table.push_back(entry);
    }
    return table;
}

bool has_signatures(QPDF& pdf) {
    return any_field(pdf, [](QPDFObjectHandle field) {
        return field_type(field) == "/Sig" && field.getKey("/V").isDictionary();
    });
}

bool has_forms(QPDF& pdf) {
    return any_field(pdf, [](QPDFObjectHandle) { return true; });
}

std::string document_title(QPDF& pdf) {
    QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
    if (!info.isDictionary()) return {};
    QPDFObjectHandle title = info.getKey("/Title");
    return title.isString() ? title.getUTF8Value() : std::string();
}

}  // namespace qv::detail
