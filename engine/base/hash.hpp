#pragma once

#include <string>

#include "base/bytes.hpp"

namespace qv {

// SHA-256 of the bytes as 64 lowercase hexadecimal digits.
std::string sha256_hex(ByteView bytes);

// A fresh random version-4 UUID as 32 lowercase hexadecimal digits, without hyphens: the id of a new
// source or asset.
std::string new_random_id();

}  // namespace qv
