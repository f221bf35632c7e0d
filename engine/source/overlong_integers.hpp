#pragma once
// Integers beyond 64 bits in a file's objects. qpdf cannot read them: the whole object holding one
// reads as null, so a page whose /MediaBox holds one drops out of the document. Other readers take
// such a number as a real; here it is rewritten in place as the largest real of as many characters
// (-123456789012345678901 becomes -9999999999999999999.), so every offset of the file still holds.
// Strings, comments and stream data are left alone; objects inside object streams are not reached.

#include "base/bytes.hpp"

namespace qv {

// The bytes themselves when they hold no such integer, else a rewritten copy.
SharedBytes rewrite_overlong_integers(SharedBytes bytes);

}  // namespace qv
