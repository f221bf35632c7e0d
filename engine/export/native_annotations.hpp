#pragma once
// Page objects kept editable in other PDF programs: each becomes an annotation of its kind (free
// text, square, circle, line, ink, stamp, text markup, text note) whose normal appearance is the
// form the object was drawn into, and a note's replies become reply annotations to it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/geometry.hpp"
#include "export/page_objects.hpp"
#include "model/page_object.hpp"

namespace qv {

struct OutputDocument;

// The placement maps the object's local space onto the page's user space; the appearance form's
// /Matrix becomes it. Answers the new annotation's id, named "qvale-" and the object's id.
ObjectId write_annotation(OutputDocument& output, const Obj& object, const ObjectAppearance& appearance,
                          const Matrix& placement);

// One reply annotation per reply, in order, sharing the note annotation's /Rect and one empty
// appearance; none when the note has no replies.
std::vector<ObjectId> write_note_replies(OutputDocument& output, ObjectId note_annotation,
                                         const NoteObject& note);

// A reply's date as the interface writes it ("2024-05-01T10:20:30+03:00") as a PDF date string
// ("D:20240501102030+03'00'"); none when it holds fewer than eight digits of date.
std::optional<std::string> reply_date(std::string_view date);

}  // namespace qv
