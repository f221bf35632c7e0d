// Texts compared as a reader would: without case, accents or Hebrew points and cantillation.

const HEBREW_MARKS = /[\u0591-\u05C7]/g;
const COMBINING = /[\u0300-\u036F]/g;

export function normalizeForSearch(text: string): string {
  return text.normalize("NFKD").replace(HEBREW_MARKS, "").replace(COMBINING, "").toLowerCase();
}

/**
 * The normalised text of an item, with the offset in the original text of each of its code units,
 * so that an occurrence found in the normalised text can be found again among the glyphs.
 */
export function normalizeWithOffsets(text: string): { text: string; origin: number[] } {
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
