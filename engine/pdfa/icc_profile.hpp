#pragma once
// The sRGB profile of a PDF/A output intent, built in code: an ICC 2.1 display profile with a D65
// white point, D50-adapted primaries and one gamma of about 2.2 for the three channels.

#include "base/bytes.hpp"

namespace qv {

// Always the same 512 bytes.
Bytes build_srgb_icc_profile();

// One XYZType tag: its signature, four zero bytes, then X, Y and Z as s15Fixed16.
Bytes write_icc_xyz(double x, double y, double z);

}  // namespace qv
