/*
 * Gathers the values compiled in as macros and the caller's download folder into one
 * UpdaterOptions; options not set here keep their defaults.
 */
#include "update/build_settings.hpp"

namespace qv::update {

UpdaterOptions built_options(std::filesystem::path download_folder) {
    UpdaterOptions options;
    options.manifest_url = QV_UPDATE_URL;
    options.public_key = QV_UPDATE_PUBKEY;
    options.current_version = QV_VERSION;
    options.architecture = QV_DEB_ARCH;
    options.download_folder = std::move(download_folder);
    return options;
}

}  // namespace qv::update
