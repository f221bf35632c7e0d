// The document model's records; their JSON readers are declared with the record framework.
#include "model/compression.hpp"
#include "model/decorations.hpp"
#include "model/document.hpp"
#include "model/export_options.hpp"
#include "model/geometry.hpp"
#include "model/page_object.hpp"
#include "model/text_props.hpp"
