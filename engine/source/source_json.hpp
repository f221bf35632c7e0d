#pragma once
// The JSON forms of the source records, for the generic writer of "base/json_record.hpp".

#include "base/json_record.hpp"
#include "source/image_pdf.hpp"
#include "source/source.hpp"

namespace qv {

template <>
struct json::Record<SourceInfo::Page> {
    static constexpr std::string_view name = "Page";
    static constexpr auto fields = std::tuple(json::field("width", &SourceInfo::Page::width),
                                              json::field("height", &SourceInfo::Page::height),
                                              json::field("rotation", &SourceInfo::Page::rotation));
};

// Written only: `pageCount` is the length of `pages`.
template <>
struct json::Codec<SourceInfo> {
    static void write(Writer& writer, const SourceInfo& info);
};

// Read as an object or as an array in this order; every member may be left out.
template <>
struct json::Record<ImagePdfOptions> {
    static constexpr std::string_view name = "ImagePdfOptions";
    static constexpr auto fields = std::tuple(
        json::field("mode", &ImagePdfOptions::mode), json::field("pageWidth", &ImagePdfOptions::page_width),
        json::field("pageHeight", &ImagePdfOptions::page_height),
        json::field("margin", &ImagePdfOptions::margin), json::field("perPage", &ImagePdfOptions::per_page),
        json::field("autoOrient", &ImagePdfOptions::auto_orient));
};

}  // namespace qv
