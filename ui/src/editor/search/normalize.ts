// Texts compared as a reader would: without case, accents or Hebrew points and cantillation.

const HEBREW_MARKS = /[\u0591-\u05C7]/g;
const COMBINING = /[\u0300-\u036F]/g;
const PRINTABLE_ASCII = /^[\x20-\x7E]*$/;

export function normalizeForSearch(text: string): string {
  return text.normalize("NFKD").replace(HEBREW_MARKS, "").replace(COMBINING, "").toLowerCase();
}

/**
 * The normalised text of an item, with the offset in the original text of each of its code units,
 * so that an occurrence found in the normalised text can be found again among the glyphs; no
 * offsets when each unit stands where it stood.
 */
export function normalizeWithOffsets(text: string): { text: string; origin: number[] | null } {
  // Printable ASCII, most of most documents, only changes case.
  if (PRINTABLE_ASCII.test(text)) return { text: text.toLowerCase(), origin: null };
  let out = "";
  const origin: number[] = [];
  let offset = 0;
  for (const char of text) {
    const piece = normalizeForSearch(char);
    out += piece;
    for (let k = 0; k < piece.length; k++) origin.push(offset);
    offset += char.length;
  }
  return { text: out, origin };
}
