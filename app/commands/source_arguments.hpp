#pragma once
// The arguments of the source commands that are records: `options` of images_to_source.

#include "base/json_record.hpp"
#include "source/image_pdf.hpp"

namespace qv {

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
