#pragma once
// The content-stream operators (ISO 32000 8.2, table 50), declared once. Every walker of content
// (the state tracker, layers, redaction, page text, grayscale, inspection) switches on `Operator`
// instead of comparing operator names, and asks `operands_fit` before it reads operands.
//
// To walk every operator, expand the list:
//     #define CASE(name, text, shape, group) case Operator::name: ...
//     QV_CONTENT_OPERATORS(CASE)

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include <qpdf/QPDFObjectHandle.hh>

namespace qv {

// What an operator takes, in order. A word names the operand kinds: N a number, Name, String, Array,
// Properties a name or a dictionary.
enum class OperandShape : std::uint8_t {
    None,
    N1,
    N2,
    N3,
    N4,
    N6,
    Name,
    NameN1,          // Tf
    NameProperties,  // BDC, DP
    String,          // Tj, '
    N2String,        // "
    Array,           // TJ
    ArrayN1,         // d
    Components,      // sc, SC: one to four numbers
    Pattern,         // scn, SCN: numbers, then an optional pattern name; at least one of them
    InlineImage,     // BI: the image dictionary and its data, as the parser makes them
};

// The groups of ISO 32000 table 51; a walker that treats a whole group alike tests the group.
enum class OperatorGroup : std::uint8_t {
    GeneralState,
    SpecialState,
    PathConstruction,
    PathPainting,
    Clipping,
    TextObject,
    TextState,
    TextPositioning,
    TextShowing,
    Type3,
    Colour,
    Shading,
    InlineImage,
    XObject,
    MarkedContent,
    Compatibility,
};

// X(enumerator, text, shape, group), in the order of table 51.
#define QV_CONTENT_OPERATORS(X)                                    \
    X(SetLineWidth, "w", N1, GeneralState)                         \
    X(SetLineCap, "J", N1, GeneralState)                           \
    X(SetLineJoin, "j", N1, GeneralState)                          \
    X(SetMiterLimit, "M", N1, GeneralState)                        \
    X(SetDash, "d", ArrayN1, GeneralState)                         \
    X(SetRenderingIntent, "ri", Name, GeneralState)                \
    X(SetFlatness, "i", N1, GeneralState)                          \
    X(SetExtGState, "gs", Name, GeneralState)                      \
    X(Save, "q", None, SpecialState)                               \
    X(Restore, "Q", None, SpecialState)                            \
    X(ConcatMatrix, "cm", N6, SpecialState)                        \
    X(MoveTo, "m", N2, PathConstruction)                           \
    X(LineTo, "l", N2, PathConstruction)                           \
    X(CurveTo, "c", N6, PathConstruction)                          \
    X(CurveToV, "v", N4, PathConstruction)                         \
    X(CurveToY, "y", N4, PathConstruction)                         \
    X(ClosePath, "h", None, PathConstruction)                      \
    X(Rectangle, "re", N4, PathConstruction)                       \
    X(Stroke, "S", None, PathPainting)                             \
    X(CloseStroke, "s", None, PathPainting)                        \
    X(Fill, "f", None, PathPainting)                               \
    X(FillObsolete, "F", None, PathPainting)                       \
    X(FillEvenOdd, "f*", None, PathPainting)                       \
    X(FillStroke, "B", None, PathPainting)                         \
    X(FillStrokeEvenOdd, "B*", None, PathPainting)                 \
    X(CloseFillStroke, "b", None, PathPainting)                    \
    X(CloseFillStrokeEvenOdd, "b*", None, PathPainting)            \
    X(EndPath, "n", None, PathPainting)                            \
    X(Clip, "W", None, Clipping)                                   \
    X(ClipEvenOdd, "W*", None, Clipping)                           \
    X(BeginText, "BT", None, TextObject)                           \
    X(EndText, "ET", None, TextObject)                             \
    X(SetCharSpacing, "Tc", N1, TextState)                         \
    X(SetWordSpacing, "Tw", N1, TextState)                         \
    X(SetHorizontalScale, "Tz", N1, TextState)                     \
    X(SetLeading, "TL", N1, TextState)                             \
    X(SetFont, "Tf", NameN1, TextState)                            \
    X(SetRenderMode, "Tr", N1, TextState)                          \
    X(SetRise, "Ts", N1, TextState)                                \
    X(MoveText, "Td", N2, TextPositioning)                         \
    X(MoveTextSetLeading, "TD", N2, TextPositioning)               \
    X(SetTextMatrix, "Tm", N6, TextPositioning)                    \
    X(NextLine, "T*", None, TextPositioning)                       \
    X(ShowText, "Tj", String, TextShowing)                         \
    X(ShowTextAdjusted, "TJ", Array, TextShowing)                  \
    X(NextLineShowText, "'", String, TextShowing)                  \
    X(NextLineSpacingShowText, "\"", N2String, TextShowing)        \
    X(SetGlyphWidth, "d0", N2, Type3)                              \
    X(SetGlyphWidthAndBox, "d1", N6, Type3)                        \
    X(SetStrokeColourSpace, "CS", Name, Colour)                    \
    X(SetFillColourSpace, "cs", Name, Colour)                      \
    X(SetStrokeColour, "SC", Components, Colour)                   \
    X(SetStrokeColourPattern, "SCN", Pattern, Colour)              \
    X(SetFillColour, "sc", Components, Colour)                     \
    X(SetFillColourPattern, "scn", Pattern, Colour)                \
    X(SetStrokeGray, "G", N1, Colour)                              \
    X(SetFillGray, "g", N1, Colour)                                \
    X(SetStrokeRgb, "RG", N3, Colour)                              \
    X(SetFillRgb, "rg", N3, Colour)                                \
    X(SetStrokeCmyk, "K", N4, Colour)                              \
    X(SetFillCmyk, "k", N4, Colour)                                \
    X(PaintShading, "sh", Name, Shading)                           \
    X(InlineImage, "BI", InlineImage, InlineImage)                 \
    X(PaintXObject, "Do", Name, XObject)                           \
    X(MarkPoint, "MP", Name, MarkedContent)                        \
    X(MarkPointProperties, "DP", NameProperties, MarkedContent)    \
    X(BeginMarked, "BMC", Name, MarkedContent)                     \
    X(BeginMarkedProperties, "BDC", NameProperties, MarkedContent) \
    X(EndMarked, "EMC", None, MarkedContent)                       \
    X(BeginCompatibility, "BX", None, Compatibility)               \
    X(EndCompatibility, "EX", None, Compatibility)

enum class Operator : std::uint8_t {
#define QV_OPERATOR_ENUMERATOR(name, text, shape, group) name,
    QV_CONTENT_OPERATORS(QV_OPERATOR_ENUMERATOR)
#undef QV_OPERATOR_ENUMERATOR
    // A word that is no operator of the list; the operation keeps it as written.
    Unknown,
};

// The operator a word names; none for a word that is not in the list.
std::optional<Operator> operator_named(std::string_view word);

// The operator as written in content; empty for Unknown.
std::string_view operator_text(Operator op);
OperandShape operand_shape(Operator op);
// Unknown belongs to Compatibility: a viewer skips what it does not know.
OperatorGroup operator_group(Operator op);

// Whether the operands are what the operator takes. Operations whose operands do not fit are
// malformed; walkers leave them without effect, as viewers do. Unknown fits anything.
bool operands_fit(Operator op, std::span<const QPDFObjectHandle> operands);

// How readers take the operands of an operation that has more than its operator takes. pdf.js,
// Poppler and Ghostscript take the last ones (`1 0 0 1 0 0 0 cm` is `0 0 1 0 0 0 cm`, and
// `(x) (y) Tj` shows y); MuPDF takes the first ones. Operators whose count of operands varies (sc,
// scn, BI) are read as written.
enum class OperandReading : std::uint8_t {
    AsWritten,  // what the operator takes, too few, or nothing anyone reads
    Last,       // more than it takes, and the last of them fit: the viewers' reading
    Disputed,   // more than it takes, the last do not fit and the first do: readers draw different things
};

struct ReadOperands {
    std::span<const QPDFObjectHandle> operands;  // those a viewer reads; all of them unless Last
    OperandReading reading = OperandReading::AsWritten;
};

ReadOperands read_operands(Operator op, std::span<const QPDFObjectHandle> operands);

}  // namespace qv
