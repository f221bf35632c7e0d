#include "source/page_table.hpp"
#include "source/page_objects.hpp"

#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFTokenizer.hh>
#include <qpdf/QPDFXRefEntry.hh>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <variant>

#include "source/pdf_open.hpp"

namespace qv::detail {
namespace {

// US Letter, what readers assume for a page whose media box is missing or unusable.
constexpr PageBox kDefaultMediaBox{0, 0, 612, 792};

// The objects of the page tree, read without resolving whole object streams: to reach one object in
// an object stream qpdf parses every object in it, and in a long document the pages are spread over
// most of its streams, so a walk through qpdf parsed nearly the whole file. Here each object stream
// is decoded once and only the objects asked for are parsed, by qpdf's parser at the offset the
// stream's header gives, as qpdf reads them. Whatever does not read plainly (an object outside the
// streams, a damaged stream or header, a number the header lists twice, an empty object, one that
// fails to parse) is left to qpdf, with the rest of its stream, and qpdf answers as it always does.
// The one difference: qpdf gives up on the rest of a stream when one of its objects cannot be parsed
// at all, so a page read here may be null to qpdf; its export then draws a blank page of its size.
class TreeObjects {
  public:
    explicit TreeObjects(QPDF& pdf) : pdf_(pdf), xref_(pdf.getXRefTable()) {}

    // What `value` refers to, or `value` itself when it is a direct object.
    QPDFObjectHandle resolve(const QPDFObjectHandle& value) {
        if (!value.isIndirect()) return value;
        const QPDFObjGen id = value.getObjGen();
        if (std::optional<QPDFObjectHandle> read = from_stream(id)) return *read;
        return pdf_.getObject(id);
    }

    QPDFObjectHandle key(QPDFObjectHandle dict, const std::string& name) {
        return resolve(dict.getKey(name));
    }

  private:
    struct ObjectStream {
        std::shared_ptr<Buffer> data;
        std::shared_ptr<InputSource> input;
        std::unordered_map<int, qpdf_offset_t> offsets;  // object number → offset; -1 when listed twice
    };

    std::optional<QPDFObjectHandle> from_stream(QPDFObjGen id) {
        const auto entry = xref_.find(id);
        if (entry == xref_.end() || entry->second.getType() != 2) return std::nullopt;
        const int number = entry->second.getObjStreamNumber();
        auto [found, added] = streams_.try_emplace(number);
        if (added) found->second = read_object_stream(number);
        if (!found->second) return std::nullopt;
        ObjectStream& stream = *found->second;
        const auto offset = stream.offsets.find(id.getObj());
        if (offset == stream.offsets.end() || offset->second < 0) return std::nullopt;
        if (std::optional<QPDFObjectHandle> object = parse_at(stream, offset->second)) return object;
        found->second.reset();  // qpdf reads the stream's objects from here on
        return std::nullopt;
    }

    // The object at `offset`, or none when it is empty or does not parse.
    std::optional<QPDFObjectHandle> parse_at(ObjectStream& stream, qpdf_offset_t offset) try {
        stream.input->seek(offset, SEEK_SET);
        bool empty = false;
        QPDFObjectHandle object =
            QPDFObjectHandle::parse(stream.input, "page tree", tokenizer_, empty, nullptr, &pdf_);
        if (empty) return std::nullopt;
        return object;
    } catch (const std::exception&) {
        return std::nullopt;
    }

    // The decoded stream and its header, or none when qpdf must read its objects itself.
    std::optional<ObjectStream> read_object_stream(int number) try {
        QPDFObjectHandle stream = pdf_.getObject(number, 0);
        if (!stream.isStream()) return std::nullopt;
        QPDFObjectHandle dict = stream.getDict();
        QPDFObjectHandle count = dict.getKey("/N");
        QPDFObjectHandle first = dict.getKey("/First");
        if (!dict.isDictionaryOfType("/ObjStm") || !count.isInteger() || !first.isInteger())
            return std::nullopt;
        ObjectStream read;
        read.data = stream.getStreamData(qpdf_dl_specialized);
        read.input = std::make_shared<BufferInputSource>("object stream", read.data.get());
        const auto size = static_cast<long long>(read.data->getSize());
        const long long n = count.getIntValue();
        const long long start = first.getIntValue();
        if (n < 0 || start < 0 || start > size) return std::nullopt;
        for (long long i = 0; i < n; ++i) {
            const QPDFTokenizer::Token number_token = tokenizer_.readToken(read.input, "object stream", true);
            const QPDFTokenizer::Token offset_token = tokenizer_.readToken(read.input, "object stream", true);
            if (!number_token.isInteger() || !offset_token.isInteger()) return std::nullopt;
            const auto object = parse_integer(number_token.getValue());
            const auto offset = parse_integer(offset_token.getValue());
            if (!object || !offset || *object < 0 || *object > INT_MAX || *offset < 0 ||
                *offset >= size - start)
                return std::nullopt;
            auto [listed, fresh] = read.offsets.try_emplace(static_cast<int>(*object), start + *offset);
            if (!fresh) listed->second = -1;
        }
        return read;
    } catch (const std::exception&) {
        return std::nullopt;
    }

    static std::optional<long long> parse_integer(const std::string& text) {
        long long value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
        return value;
    }

    QPDF& pdf_;
    std::map<QPDFObjGen, QPDFXRefEntry> xref_;
    std::unordered_map<int, std::optional<ObjectStream>> streams_;
    QPDFTokenizer tokenizer_;
};

// ISO 32000-1 7.7.3.4: MediaBox, CropBox and Rotate are inherited down the page tree. The nearest
// dictionary that has the key decides, even when its value is unusable, as the interface's renderer
// reads it: an unusable media box is US Letter, an unusable crop box none, an unusable rotation 0.
struct Inherited {
    PageBox media = kDefaultMediaBox;
    std::optional<PageBox> crop;
    std::int32_t rotate = 0;
};

std::optional<PageBox> read_box(TreeObjects& objects, QPDFObjectHandle value) {
    if (!value.isArray() || value.getArrayNItems() != 4) return std::nullopt;
    double n[4];
    for (int i = 0; i < 4; ++i) {
        QPDFObjectHandle item = objects.resolve(value.getArrayItem(i));
        if (!item.isNumber()) return std::nullopt;
        n[i] = item.getNumericValue();
        if (!std::isfinite(n[i])) return std::nullopt;
    }
    const PageBox box{static_cast<float>(std::min(n[0], n[2])), static_cast<float>(std::min(n[1], n[3])),
                      static_cast<float>(std::max(n[0], n[2])), static_cast<float>(std::max(n[1], n[3]))};
    if (!(box.width() > 0 && box.height() > 0)) return std::nullopt;
    return box;
}

// 0, 90, 180 or 270; a value that is not a multiple of 90 counts as 0.
std::int32_t read_rotate(QPDFObjectHandle value) {
    if (!value.isNumber()) return 0;
    const double degrees = value.getNumericValue();
    if (!std::isfinite(degrees) || std::abs(degrees) > 1e9 || std::fmod(degrees, 90.0) != 0) return 0;
    const auto quarter = static_cast<long long>(degrees / 90.0);
    return static_cast<std::int32_t>(((quarter % 4) + 4) % 4 * 90);
}

// A key set to null counts as absent, as qpdf's hasKey has it.
Inherited inherit(TreeObjects& objects, const QPDFObjectHandle& node, Inherited from) {
    if (QPDFObjectHandle media = objects.key(node, "/MediaBox"); !media.isNull())
        from.media = read_box(objects, media).value_or(kDefaultMediaBox);
    if (QPDFObjectHandle crop = objects.key(node, "/CropBox"); !crop.isNull())
        from.crop = read_box(objects, crop);
    if (QPDFObjectHandle rotate = objects.key(node, "/Rotate"); !rotate.isNull())
        from.rotate = read_rotate(rotate);
    return from;
}

// The visible box: the crop box clipped to the media box, or the media box when there is no crop box
// or clipping would leave less than 1 point either way.
PageBox visible_box(const PageBox& media, const std::optional<PageBox>& crop) {
    if (!crop) return media;
    const PageBox clipped{std::max(media.x0, crop->x0), std::max(media.y0, crop->y0),
                          std::min(media.x1, crop->x1), std::min(media.y1, crop->y1)};
    if (clipped.width() < 1 || clipped.height() < 1) return media;
    return clipped;
}

struct NotIndirect {};

// The pages under the root in order. Each node is entered once, so a tree that loops ends.
std::variant<std::vector<SourcePage>, NotIndirect> walk(TreeObjects& objects, QPDFObjectHandle root) {
    std::vector<SourcePage> pages;
    std::set<QPDFObjGen> seen;
    struct Pending {
        QPDFObjectHandle node;  // as the parent names it: a reference, or a direct dictionary
        Inherited inherited;
    };
    std::vector<Pending> stack{{root, {}}};
    while (!stack.empty()) {
        Pending next = std::move(stack.back());
        stack.pop_back();
        const bool indirect = next.node.isIndirect();
        if (indirect && !seen.insert(next.node.getObjGen()).second) continue;
        QPDFObjectHandle node = objects.resolve(next.node);
        if (!node.isDictionary()) continue;
        const Inherited here = inherit(objects, node, next.inherited);
        QPDFObjectHandle kids = objects.key(node, "/Kids");
        if (!kids.isArray()) {
            if (!indirect) return NotIndirect{};
            pages.push_back(
                {next.node.getObjGen(), here.media, visible_box(here.media, here.crop), here.rotate});
            continue;
        }
        for (int i = kids.getArrayNItems() - 1; i >= 0; --i) stack.push_back({kids.getArrayItem(i), here});
    }
    return pages;
}

}  // namespace

Result<std::optional<std::vector<SourcePage>>> record_page_table(QPDF& pdf) {
    using Table = std::optional<std::vector<SourcePage>>;
    auto walked = QV_TRY(guard_pdf([&] {
        TreeObjects objects(pdf);
        return walk(objects, pdf.getRoot().getKey("/Pages"));
    }));
    if (std::holds_alternative<NotIndirect>(walked)) return Table();
    return Table(std::get<std::vector<SourcePage>>(std::move(walked)));
}

}  // namespace qv::detail

namespace qv {

Result<std::optional<std::vector<SourcePage>>> read_page_objects(QPDF& pdf) {
    return detail::record_page_table(pdf);
}

}  // namespace qv
