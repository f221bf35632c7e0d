/*
 * Gets the default settings by parsing an empty JSON object.
 */
#include "annex/settings.hpp"

namespace qv {

AnnexSettings default_annex_settings() {
    // No key is required, so `value()` expects success.
    return json::read_json<AnnexSettings>(json::Value::object()).value();
}

}  // namespace qv
