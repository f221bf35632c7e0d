#pragma once
// Colour spaces as the engine reads them (ISO 32000 8.6).

#include <cstdint>
#include <memory>
#include <optional>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "base/bytes.hpp"

namespace qv {

struct ColorSpace {
    enum class Kind { gray, rgb, cmyk, lab, indexed, separation, unsupported };

    Kind kind = Kind::unsupported;
    std::shared_ptr<const ColorSpace> base;  // indexed: the space of the lookup table; never null there
    std::uint32_t hival = 0;                 // indexed: the highest index
    Bytes lookup;                            // indexed: the table, (hival + 1) × base components bytes
    std::uint32_t colorants = 0;             // separation: 1 for Separation, N for DeviceN

    // Samples a pixel of an image in this space: 1 for indexed, the colorants (at least 1) for
    // separation, 0 for unsupported.
    std::uint32_t components() const;
};

// The colour space that object names. References are followed. Device and CIE names and arrays map to
// their kind; ICCBased takes the kind its /N implies (1 gray, 4 cmyk, otherwise rgb); any other name is
// looked up in resources' /ColorSpace (one level: what it names is read without resources). Pattern,
// malformed arrays and everything else read as unsupported. Never fails.
ColorSpace read_color_space(QPDF& doc, const QPDFObjectHandle& object,
                            const std::optional<QPDFObjectHandle>& resources = std::nullopt);

}  // namespace qv
