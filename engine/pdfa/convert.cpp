#include "pdfa/convert.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <exception>
#include <set>
#include <string>
#include <vector>

#include <qpdf/QPDFPageDocumentHelper.hh>

#include "base/clock.hpp"
#include "base/hash.hpp"
#include "pdf/qpdf_guard.hpp"
#include "pdf/streams.hpp"
#include "pdfa/device_colour.hpp"
#include "pdfa/font_check.hpp"
#include "pdfa/font_embedding.hpp"
#include "pdfa/icc_profile.hpp"
#include "pdfa/repairs.hpp"
#include "pdfa/xmp.hpp"
#include "writer/page_access.hpp"

namespace qv {
namespace {

constexpr long long kInvisible = 1, kHidden = 2, kPrint = 4, kNoZoom = 8, kNoRotate = 16, kNoView = 32,
                    kToggleNoView = 256;

QPDFObjectHandle name(const char* text) {
    return QPDFObjectHandle::newName(text);
}

QPDFObjectHandle add_stream(QPDF& doc, const std::string& data,
                            const QPDFObjectHandle& filter = QPDFObjectHandle::newNull()) {
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&doc);
    stream.replaceStreamData(data, filter, QPDFObjectHandle::newNull());
    return stream;
}

// Characters XML cannot hold (controls but tab and line feed) and a carriage return, which an XML
// reader turns into a line feed, would make the metadata's text differ from the Info entry's.
std::string xml_safe(std::string_view text) {
    std::string kept;
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n') kept += c;
    return kept;
}

// "D:YYYYMMDDHHmmSS" with its offset as +HH'mm', from the XMP form of the date: the one spelling of
// a date that both readings agree on ("Z" and the offsets some writers add after it do not).
std::string info_date(std::string_view xmp) {
    std::string date = "D:";
    for (std::size_t at = 0; at < std::min<std::size_t>(xmp.size(), 19); ++at)
        if (xmp[at] >= '0' && xmp[at] <= '9') date += xmp[at];
    const std::string_view zone = xmp.size() > 19 ? xmp.substr(19) : std::string_view();
    if (zone == "Z")
        date += "+00'00'";
    else if (zone.size() == 6)
        date += std::string(zone.substr(0, 3)) + "'" + std::string(zone.substr(4, 2)) + "'";
    return date;
}

// The Info entries as the metadata will repeat them: texts without what XML cannot carry, dates in
// one spelling, and a date that does not read at all left out of both.
void agree_with_metadata(QPDFObjectHandle info) {
    for (const char* key : {"/Title", "/Author", "/Subject", "/Keywords", "/Producer", "/Creator"}) {
        QPDFObjectHandle value = info.getKey(key);
        if (value.isIndirect() || !value.isString()) continue;
        const std::string text = value.getUTF8Value();
        if (const std::string safe = xml_safe(text); safe != text)
            info.replaceKey(key, QPDFObjectHandle::newUnicodeString(safe));
    }
    for (const char* key : {"/CreationDate", "/ModDate"}) {
        if (!info.hasKey(key)) continue;
        QPDFObjectHandle value = info.getKey(key);
        const std::optional<std::string> xmp =
            value.isString() ? pdf_date_to_xmp(value.getUTF8Value()) : std::nullopt;
        if (xmp)
            info.replaceKey(key, QPDFObjectHandle::newString(info_date(*xmp)));
        else
            info.removeKey(key);
    }
}

QPDFObjectHandle metadata_stream(QPDF& doc, ObjectId info_id) {
    QPDFObjectHandle info = doc.getObject(info_id);
    if (info.isDictionary()) agree_with_metadata(info);
    const std::string packet =
        build_xmp_packet(info.isDictionary() ? info : QPDFObjectHandle::newDictionary());
    QPDFObjectHandle stream = add_stream(doc, packet);
    stream.getDict().replaceKey("/Type", name("/Metadata"));
    stream.getDict().replaceKey("/Subtype", name("/XML"));
    return stream;
}

QPDFObjectHandle output_intent(QPDF& doc) {
    const Bytes profile = build_srgb_icc_profile();
    QPDFObjectHandle stream;
    if (auto compressed = flate_compress(profile))
        stream = add_stream(doc, std::string(compressed->begin(), compressed->end()), name("/FlateDecode"));
    else
        stream = add_stream(doc, std::string(profile.begin(), profile.end()));
    stream.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(3));
    QPDFObjectHandle intent = QPDFObjectHandle::newDictionary();
    intent.replaceKey("/Type", name("/OutputIntent"));
    intent.replaceKey("/S", name("/GTS_PDFA1"));
    intent.replaceKey("/OutputConditionIdentifier", QPDFObjectHandle::newString("sRGB IEC61966-2.1"));
    intent.replaceKey("/Info", QPDFObjectHandle::newString("sRGB IEC61966-2.1"));
    intent.replaceKey("/DestOutputProfile", stream);
    return doc.makeIndirectObject(intent);
}

// PDF/A-2 wants an appearance for what is shown (pop-ups and links need none) and nothing hidden.
bool annotation_allowed(QPDFObjectHandle entry) {
    if (!entry.isIndirect() || !entry.isDictionary()) return false;
    QPDFObjectHandle subtype = entry.getKey("/Subtype");
    const bool needs_no_appearance = subtype.isNameAndEquals("/Popup") || subtype.isNameAndEquals("/Link");
    if (!entry.hasKey("/AP") && !needs_no_appearance) return false;
    QPDFObjectHandle flags = entry.getKey("/F");
    return !(flags.isInteger() && (flags.getIntValue() & (kInvisible | kHidden | kNoView)) != 0);
}

// A note's icon keeps its size and its upright stance, as archival readers want it and as viewers
// draw it anyway.
void mark_for_printing(QPDFObjectHandle annotation) {
    QPDFObjectHandle flags = annotation.getKey("/F");
    const long long old = flags.isInteger() ? flags.getIntValue() : 0;
    const long long cleared = old & ~(kInvisible | kHidden | kPrint | kNoView | kToggleNoView);
    const long long icon = annotation.getKey("/Subtype").isNameAndEquals("/Text") ? kNoZoom | kNoRotate : 0;
    annotation.replaceKey("/F", QPDFObjectHandle::newInteger(cleared | kPrint | icon));
}

void keep_allowed_annotations(QPDF& doc) {
    std::set<QPDFObjGen> kept_annotations;
    std::vector<QPDFObjectHandle> with_popups;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(doc).getAllPages()) {
        QPDFObjectHandle dict = page.getObjectHandle();
        if (!dict.isDictionary()) continue;
        QPDFObjectHandle kept = QPDFObjectHandle::newArray();
        for (QPDFObjectHandle entry : page_annotation_refs(doc, dict.getObjGen())) {
            if (!annotation_allowed(entry)) continue;
            mark_for_printing(entry);
            kept.appendItem(entry);
            kept_annotations.insert(entry.getObjGen());
            if (entry.hasKey("/Popup")) with_popups.push_back(entry);
        }
        if (kept.getArrayNItems() == 0)
            dict.removeKey("/Annots");
        else
            dict.replaceKey("/Annots", kept);
    }
    // A pop-up left out of the pages would still be reached, with the flags that left it out.
    for (QPDFObjectHandle annotation : with_popups) {
        QPDFObjectHandle popup = annotation.getKey("/Popup");
        if (!popup.isIndirect() || !kept_annotations.contains(popup.getObjGen()))
            annotation.removeKey("/Popup");
    }
}

// RFC 3339 with the local offset, as "2026-03-01T10:20:30.123456700+02:00".
std::string local_rfc3339_now() {
    const auto now = std::chrono::system_clock::now();
    const auto nanos =
        std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count() % 1'000'000'000;
    std::string text = format_local_time(now, "%Y-%m-%dT%H:%M:%S");
    if (nanos != 0) {
        std::string fraction = std::to_string(1'000'000'000 + nanos).substr(1);
        while (fraction.size() > 3 && fraction.ends_with("000")) fraction.resize(fraction.size() - 3);
        text += "." + fraction;
    }
    std::string zone = format_local_time(now, "%z");  // +0200
    if (zone.size() == 5) zone.insert(3, ":");
    return text + zone;
}

// Two equal halves of a fresh value: the file is new, so nothing earlier has to be matched.
QPDFObjectHandle document_id(ObjectId catalog) {
    const std::string seed = "(" + std::to_string(catalog.getObj()) + ", 0)" + local_rfc3339_now();
    const std::string hex = sha256_hex(to_bytes(seed));
    std::string id;
    for (std::size_t i = 0; i < 32; i += 2) id += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    QPDFObjectHandle pair = QPDFObjectHandle::newArray();
    pair.appendItem(QPDFObjectHandle::newString(id));
    pair.appendItem(QPDFObjectHandle::newString(id));
    return pair;
}

}  // namespace

std::optional<PdfaObstacles> convert_pdfa(QPDF& doc, ObjectId catalog_id, ObjectId info_id) {
    const auto convert = [&] {
        repair_for_archive(doc);
        embed_missing_fonts(doc, system_fonts());
        embed_stand_in_fonts(doc, system_fonts());
        map_embedded_truetype_codes(doc);
        PdfaObstacles obstacles = paint_cmyk_in_rgb(doc);
        QPDFObjectHandle metadata = metadata_stream(doc, info_id);
        QPDFObjectHandle intent = output_intent(doc);
        QPDFObjectHandle catalog = doc.getObject(catalog_id);
        if (catalog.isDictionary()) {
            catalog.replaceKey("/Metadata", metadata);
            QPDFObjectHandle intents = QPDFObjectHandle::newArray();
            intents.appendItem(intent);
            catalog.replaceKey("/OutputIntents", intents);
            QPDFObjectHandle form = catalog.getKey("/AcroForm");
            if (form.isDictionary() && !form.isIndirect()) form.removeKey("/NeedAppearances");
        }
        keep_allowed_annotations(doc);
        for (std::string& fault : archive_font_faults(doc)) obstacles.push_back(std::move(fault));
        doc.getTrailer().replaceKey("/ID", document_id(catalog_id));
        return obstacles;
    };
    Result<PdfaObstacles> converted = guarded(convert);
    if (!converted) return std::nullopt;
    return std::move(*converted);
}

}  // namespace qv
