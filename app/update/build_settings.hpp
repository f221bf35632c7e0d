#pragma once
// The updater's settings as the build gave them (the CMake cache's QV_UPDATE_URL and QV_UPDATE_PUBKEY,
// both empty unless a release sets them), with the program's version and package architecture.

#include <filesystem>

#include "update/updater.hpp"

namespace qv::update {

UpdaterOptions built_options(std::filesystem::path download_folder);

}  // namespace qv::update
