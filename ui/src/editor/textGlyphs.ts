// Where each glyph of a page stands, read from the renderer's operator list by following the text
// and graphics state the way its canvas drawing does. Text content only gives a run's start and its
// whole advance; a part of a run in a proportional or turned font is found only from its glyphs.

export type Matrix6 = readonly [number, number, number, number, number, number];

/** The operator numbers the walk needs, as the renderer numbers them. */
export interface GlyphOps {
  save: number;
  restore: number;
  transform: number;
  beginText: number;
  setFont: number;
  setCharSpacing: number;
  setWordSpacing: number;
  setHScale: number;
  setLeading: number;
  setTextRise: number;
  moveText: number;
  setLeadingMoveText: number;
  nextLine: number;
  setTextMatrix: number;
  showText: number;
  paintFormXObjectBegin: number;
  paintFormXObjectEnd: number;
}

/** One glyph as the operator list holds it: its text and its advance in thousandths of the size. */
interface ListedGlyph {
  unicode?: string;
  width?: number;
  isSpace?: boolean;
}

/** What the walk needs of a font: its matrix and how far it reaches above and below the baseline. */
export interface GlyphFont {
  fontMatrix?: readonly number[];
  ascent?: number;
  descent?: number;
  vertical?: boolean;
}

/**
 * A glyph in PDF user space: where its advance starts and ends on the baseline, and its four
 * corners (bottom start, bottom end, top end, top start) from the font's descent to its ascent.
 */
export interface PlacedGlyph {
  text: string;
  start: readonly [number, number];
  end: readonly [number, number];
  corners: readonly (readonly [number, number])[];
}

interface TextState {
  ctm: Matrix6;
  font: GlyphFont | null;
  size: number;
  charSpacing: number;
  wordSpacing: number;
  hScale: number;
  leading: number;
  rise: number;
}

const IDENTITY: Matrix6 = [1, 0, 0, 1, 0, 0];
const DEFAULT_ASCENT = 0.9;
const DEFAULT_DESCENT = -0.25;

/** m first, then n. */
export function multiply(m: readonly number[], n: readonly number[]): Matrix6 {
  const [a = 1, b = 0, c = 0, d = 1, e = 0, f = 0] = m;
  const [A = 1, B = 0, C = 0, D = 1, E = 0, F = 0] = n;
  return [a * A + b * C, a * B + b * D, c * A + d * C, c * B + d * D, e * A + f * C + E, e * B + f * D + F];
}

function apply(m: Matrix6, x: number, y: number): [number, number] {
  return [m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]];
}

/** Six numbers from an array or typed array, else null. */
function asMatrix(value: unknown): Matrix6 | null {
  if (value === null || typeof value !== "object" || (value as ArrayLike<unknown>).length !== 6) return null;
  const numbers = Array.from(value as ArrayLike<unknown>, Number);
  return numbers.every(Number.isFinite) ? (numbers as unknown as Matrix6) : null;
}

/** The glyphs of an operator list with their corners in user space, in drawing order. */
export function placeGlyphs(
  fnArray: readonly number[],
  argsArray: readonly unknown[],
  ops: GlyphOps,
  fontOf: (name: string) => GlyphFont | null,
): PlacedGlyph[] {
  const placed: PlacedGlyph[] = [];
  const stack: TextState[] = [];
  let state: TextState = {
    ctm: IDENTITY,
    font: null,
    size: 0,
    charSpacing: 0,
    wordSpacing: 0,
    hScale: 1,
    leading: 0,
    rise: 0,
  };
  let textMatrix: Matrix6 = IDENTITY;
  let lineX = 0;
  let lineY = 0;
  let x = 0;
  let y = 0;
  const moveLine = (dx: number, dy: number) => {
    lineX += dx;
    lineY += dy;
    x = lineX;
    y = lineY;
  };

  for (let i = 0; i < fnArray.length; i++) {
    const op = fnArray[i];
    const args = (argsArray[i] ?? []) as unknown[];
    const num = (k: number) => Number(args[k] ?? 0);
    if (op === ops.save) stack.push({ ...state });
    else if (op === ops.restore) state = stack.pop() ?? state;
    else if (op === ops.transform) state.ctm = multiply(asMatrix(args) ?? IDENTITY, state.ctm);
    else if (op === ops.paintFormXObjectBegin) {
      stack.push({ ...state });
      const matrix = asMatrix(args[0]);
      if (matrix) state.ctm = multiply(matrix, state.ctm);
    } else if (op === ops.paintFormXObjectEnd) state = stack.pop() ?? state;
    else if (op === ops.beginText) {
      textMatrix = IDENTITY;
      lineX = lineY = x = y = 0;
    } else if (op === ops.setFont) {
      state.font = fontOf(String(args[0]));
      state.size = num(1);
    } else if (op === ops.setCharSpacing) state.charSpacing = num(0);
    else if (op === ops.setWordSpacing) state.wordSpacing = num(0);
    else if (op === ops.setHScale) state.hScale = num(0) / 100;
    else if (op === ops.setLeading) state.leading = -num(0);
    else if (op === ops.setTextRise) state.rise = num(0);
    else if (op === ops.moveText) moveLine(num(0), num(1));
    else if (op === ops.setLeadingMoveText) {
      state.leading = num(1);
      moveLine(num(0), num(1));
    } else if (op === ops.nextLine) moveLine(0, state.leading);
    else if (op === ops.setTextMatrix) {
      textMatrix = asMatrix(args[0]) ?? asMatrix(args) ?? IDENTITY;
      lineX = lineY = x = y = 0;
    } else if (op === ops.showText) {
      x += showText(
        args[0] as readonly (ListedGlyph | number)[],
        state,
        multiply([1, 0, 0, 1, x, y], textMatrix),
        placed,
      );
    }
  }
  return placed;
}

/** Places the glyphs of one show operation from its start matrix; answers the advance. */
function showText(
  glyphs: readonly (ListedGlyph | number)[] | undefined,
  state: TextState,
  start: Matrix6,
  placed: PlacedGlyph[],
): number {
  const font = state.font;
  if (!glyphs || !font || state.size === 0) return 0;
  const fontMatrix = font.fontMatrix ?? [0.001, 0, 0, 0.001, 0, 0];
  const size = Math.abs(state.size);
  const direction = state.size < 0 ? -1 : 1;
  const advanceScale = size * (fontMatrix[0] ?? 0.001);
  const ascent = Math.max(font.ascent ?? DEFAULT_ASCENT, 0.5);
  const descent = Math.min(font.descent ?? DEFAULT_DESCENT, -0.1);
  // Text space scaled horizontally, then the text matrix and the page's transform.
  const toUser = multiply([state.hScale * direction, 0, 0, 1, 0, state.rise], multiply(start, state.ctm));
  let x = 0;
  for (const glyph of glyphs) {
    if (typeof glyph === "number") {
      x -= (glyph * size) / 1000;
      continue;
    }
    const spacing = (glyph.isSpace ? state.wordSpacing : 0) + state.charSpacing;
    const advance = (glyph.width ?? 0) * advanceScale + spacing * direction;
    const text = glyph.unicode ?? "";
    if (text !== "" && !font.vertical) {
      const right = x + Math.max((glyph.width ?? 0) * advanceScale, 0);
      placed.push({
        text,
        start: apply(toUser, x, 0),
        end: apply(toUser, right, 0),
        corners: [
          apply(toUser, x, descent * size),
          apply(toUser, right, descent * size),
          apply(toUser, right, ascent * size),
          apply(toUser, x, ascent * size),
        ],
      });
    }
    x += advance;
  }
  return x * state.hScale;
}
