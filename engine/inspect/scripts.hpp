#pragma once
// Whether actions run scripts (ISO 32000 12.6): a JavaScript action itself, or one anywhere in the
// chain of actions that follow it through /Next, written directly or as references. Chains that
// loop end where they repeat; a chain is followed for kMaxChainedActions actions at most.

#include <cstddef>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

namespace qv {

inline constexpr std::size_t kMaxChainedActions = 256;

// An action dictionary (or a reference to one) that runs a script, itself or through /Next.
bool action_runs_script(QPDF& doc, const QPDFObjectHandle& action);

// An additional-actions dictionary (/AA) with an entry whose action runs a script.
bool triggers_run_script(QPDF& doc, const QPDFObjectHandle& triggers);

// An annotation whose /A, or an entry of whose /AA other than the field's own triggers, runs a script.
bool annotation_runs_script(QPDF& doc, QPDFObjectHandle annotation);

// A form field whose keystroke, format, validation or calculation action (/AA /K /F /V /C) runs a
// script. The triggers that a field shares with its widget are the annotation's, counted on its page.
bool field_runs_script(QPDF& doc, QPDFObjectHandle field);

}  // namespace qv
