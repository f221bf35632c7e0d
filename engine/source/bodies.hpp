#pragma once
// The work of the commands that bring files into the back-end. Failures answer the text the command
// replies with: operating-system texts as "{message} (os error {code})", engine errors as error_text.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "source/image_pdf.hpp"
#include "source/registry.hpp"
#include "source/source.hpp"

namespace qv {

using TextResult = std::expected<SourceInfo, std::string>;

struct OpenResult {
    std::string path;
    std::optional<SourceInfo> source;  // set exactly when the file opened
    std::optional<std::string> error;
    bool needs_password = false;  // the failure was PasswordProtected or WrongPassword
};

// Opens and registers each file under a new id, in order; a failing path does not stop the others.
std::vector<OpenResult> open_paths_body(const std::vector<std::string>& paths,
                                        const std::optional<std::string>& password, SourceRegistry& registry);

// Reads the file again and registers it under the same id, replacing the old source; nothing is
// registered on failure.
TextResult reload_source_body(std::string id, std::string path, SourceRegistry& registry);

// Reads every image, composes them into one PDF and registers it under a new id with no path and
// from_image set. The name is `name`, else the first path's file name, else "images.pdf".
TextResult images_to_source_body(const std::vector<std::string>& paths, const ImagePdfOptions& options,
                                 std::optional<std::string> name, SourceRegistry& registry);

enum class Background { Keep, MakeTransparent };

struct AssetInfo {
    std::string id;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Stores an image file as a new asset: re-encoded as JPEG (quality 75) without alpha or PNG with it,
// the original bytes kept when re-encoding fails.
std::expected<AssetInfo, std::string> add_asset_from_path_body(const std::string& path, Background background,
                                                               AssetStore& store);

// Their JSON forms are in "source/source_json.hpp".

}  // namespace qv
