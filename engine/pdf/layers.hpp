#pragma once
// Optional content (ISO 32000 8.11): which layers a document hides, and removing what they hold.

#include <optional>
#include <span>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/content.hpp"
#include "pdf/objects.hpp"

namespace qv {

// Object ids of optional-content groups (OCG dictionaries) that are off.
using HiddenGroups = ObjectIdSet;

// The groups that the default configuration (/OCProperties /D) turns off: with /BaseState /OFF every
// group of /OCGs that /ON does not list, otherwise those /OFF lists. Empty without usable /OCProperties.
HiddenGroups hidden_layer_groups(QPDF& doc);

// Whether content marked with this /OC value (an OCG, or a membership dictionary with /OCGs and /P or a
// visibility expression /VE) shows when the hidden groups are off. Anything that is neither, and
// membership dictionaries without groups, show.
bool oc_visible(QPDF& doc, QPDFObjectHandle oc, const HiddenGroups& hidden);

// The next entry of a page's /Annots that is not hidden, consuming entries from the front of rest; none
// when rest runs out. An entry is hidden when it resolves to a dictionary whose /OC is not visible;
// entries that do not resolve, are not dictionaries or have no /OC pass.
std::optional<QPDFObjectHandle> next_visible_annotation(std::span<const QPDFObjectHandle>& rest, QPDF& doc,
                                                        const HiddenGroups& hidden);

struct StrippedContent {
    std::vector<Operation> operations;
    bool changed = false;
};

// Form XObjects nested deeper than this are left as they are.
inline constexpr int kMaxFormDepth = 32;

// Removes what hidden layers paint: inside marked content whose /OC (inline or through resources'
// /Properties) is not visible, the painting operators go and the state operators stay, as a viewer
// would run them; Do of an XObject whose /OC is not visible goes. A string shown inside hidden content
// goes without its advance (its font's widths are not known here), so visible text that follows it in
// the same text object without a new position moves back by that width. Form XObjects that the content paints
// are stripped too, in place: call this on a document you own (the output, never a source). visited
// holds the forms already seen, so shared forms are stripped once and cycles end.
StrippedContent strip_hidden_layers(QPDF& doc, std::vector<Operation> operations,
                                    const QPDFObjectHandle& resources, const HiddenGroups& hidden,
                                    ObjectIdSet& visited, int depth = 0);

}  // namespace qv
