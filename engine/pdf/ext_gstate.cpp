/*
 * Maps a pair of opacities and a blend mode to one graphics state object per distinct combination.
 * Both the cache key and the written numbers come from the same thousandths, so a cached object
 * matches its key.
 */
#include "pdf/ext_gstate.hpp"

#include <algorithm>
#include <cmath>

#include "pdf/content_build.hpp"
#include "pdf/qpdf_guard.hpp"

namespace qv {

namespace {

int milli_opacity(float opacity) {
    // Clamping would let NaN through, and lround has no defined result for it.
    if (std::isnan(opacity)) return 1000;
    return int(std::lround(std::clamp(opacity, 0.0f, 1.0f) * 1000));
}

QPDFObjectHandle opacity_number(int milli) {
    return QPDFObjectHandle::newReal(format_number(float(milli) / 1000));
}

}  // namespace

Result<ObjectId> ext_gstate_for(QPDF& doc, ExtGStateCache& cache, float fill_opacity, float stroke_opacity,
                                BlendMode mode) {
    const ExtGStateKey key{milli_opacity(fill_opacity), milli_opacity(stroke_opacity), mode};
    // Opacities 0.5 and 0.5004 both become 500 and so find the same entry. Ids belong to one
    // document, so a cache must not be used with another.
    if (auto found = cache.find(key); found != cache.end()) return found->second;
    const ObjectId id = QV_TRY(guarded([&] {
        QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
        dict.replaceKey("/Type", QPDFObjectHandle::newName("/ExtGState"));
        dict.replaceKey("/ca", opacity_number(key.fill_milli));
        dict.replaceKey("/CA", opacity_number(key.stroke_milli));
        // Normal writes no /BM, which leaves the blend mode already in force unchanged.
        if (mode == BlendMode::Multiply) dict.replaceKey("/BM", QPDFObjectHandle::newName("/Multiply"));
        if (mode == BlendMode::Saturation) dict.replaceKey("/BM", QPDFObjectHandle::newName("/Saturation"));
        return doc.makeIndirectObject(dict).getObjGen();
    }));
    cache.emplace(key, id);
    return id;
}

}  // namespace qv
