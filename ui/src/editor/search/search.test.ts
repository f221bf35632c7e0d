import { beforeEach, describe, expect, it, vi } from "vitest";
import type { DocumentModel, PageModel, Rect, RedactionObj } from "../../shell/model";
import { appStore } from "../../shell/store";
import { type GlyphOps, type PlacedGlyph, placeGlyphs } from "../textGlyphs";
import { viewStore } from "../viewState";
import type { RunGeometry } from "./glyphRects";

// Pages as the renderer would read them: text runs, and the operator list that draws them.
interface FakePage {
  runs: RunGeometry[];
  glyphs: PlacedGlyph[];
}
const fakePages = new Map<string, FakePage | "unreadable">();
const glyphReads = vi.fn();

let readersOpen = 0;
vi.mock("../pdf", () => ({
  openTextReader: (sourceId: string) => {
    readersOpen++;
    return {
      text: async (pageIndex: number) => {
        const page = fakePages.get(`${sourceId}:${pageIndex}`);
        if (!page || page === "unreadable") throw new Error("bad content stream");
        return { runs: page.runs, view: [0, 0, 600, 800] };
      },
      glyphs: async (pageIndex: number) => {
        glyphReads(sourceId, pageIndex);
        const page = fakePages.get(`${sourceId}:${pageIndex}`);
        return page && page !== "unreadable" ? page.glyphs : [];
      },
      close: () => {
        readersOpen--;
      },
    };
  },
}));

vi.mock("../../shell/modal", () => ({ confirmAction: vi.fn(async () => true) }));

const { mayHold, searchDocument } = await import("./searchDocument");
const { highlightAll, redactAll, runSearch, stepHit } = await import("./searchRuns");
const { normalizeForSearch } = await import("./normalize");

const OPS: GlyphOps = {
  save: 1,
  restore: 2,
  transform: 3,
  beginText: 4,
  setFont: 5,
  setCharSpacing: 6,
  setWordSpacing: 7,
  setHScale: 8,
  setLeading: 9,
  setTextRise: 10,
  moveText: 11,
  setLeadingMoveText: 12,
  nextLine: 13,
  setTextMatrix: 14,
  showText: 15,
  paintFormXObjectBegin: 16,
  paintFormXObjectEnd: 17,
};

// Helvetica's widths: a W is more than three times as wide as an i.
const WIDTHS: Record<string, number> = { W: 944, i: 222, a: 556, " ": 278, א: 600, ב: 500, ג: 400 };
const widthOf = (text: string) => [...text].reduce((sum, c) => sum + (WIDTHS[c] ?? 500), 0);

interface Line {
  /** The text as pdf.js gives it, in reading order. */
  str: string;
  /** The glyphs in the order drawn, left to right on the baseline. */
  drawn?: string;
  size?: number;
  /** The text matrix: where the line starts and how it is turned. */
  matrix: [number, number, number, number, number, number];
}

/** A page drawn with one font: each line is a text matrix and one show operation. */
function drawPage(lines: Line[]): FakePage {
  const fnArray: number[] = [OPS.beginText, OPS.setFont];
  const argsArray: unknown[] = [[], ["F1", 1]];
  const runs: RunGeometry[] = [];
  for (const line of lines) {
    const size = line.size ?? 12;
    const drawn = line.drawn ?? line.str;
    fnArray.push(OPS.setFont, OPS.setTextMatrix, OPS.showText);
    argsArray.push(
      ["F1", size],
      [line.matrix],
      [[...drawn].map((c) => ({ unicode: c, width: WIDTHS[c] ?? 500, isSpace: c === " " }))],
    );
    const [a, b, c, d, e, f] = line.matrix;
    runs.push({
      str: line.str,
      transform: [a * size, b * size, c * size, d * size, e, f],
      width: (widthOf(drawn) / 1000) * size * Math.hypot(a, b),
    });
  }
  const glyphs = placeGlyphs(fnArray, argsArray, OPS, () => ({ ascent: 0.8, descent: -0.2 }));
  return { runs, glyphs };
}

function pdfPage(id: string, sourcePage: number, ocr?: PageModel["ocr"]): PageModel {
  return {
    id,
    source: { kind: "pdf", sourceId: "s", pageIndex: sourcePage },
    rotation: 0,
    objects: [],
    resize: null,
    crop: null,
    ...(ocr ? { ocr } : {}),
  };
}

function openDoc(pages: PageModel[], id = "d"): string {
  const model: DocumentModel = { id, name: id, pages, decorations: {}, metadata: null };
  return appStore.getState().addDoc(model);
}

const right = (r: Rect) => r.x + r.w;
const bottom = (r: Rect) => r.y + r.h;

beforeEach(() => {
  fakePages.clear();
  glyphReads.mockClear();
  appStore.setState({ docs: {}, tabs: [{ id: "home", kind: "home" }], activeTab: "home", toasts: [] });
  viewStore.patch("d", { search: { open: true, query: "", hits: [], index: 0, busy: false }, selection: [] });
});

describe("normalizeForSearch", () => {
  it.each([
    ["CAFÉ", "cafe"],
    ["café", "cafe"],
    ["שָׁלוֹם", "שלום"],
    ["ﬁle", "file"],
  ])("reads %s as %s", (text, normal) => {
    expect(normalizeForSearch(text)).toBe(normal);
  });
});

describe("the boxes of a hit", () => {
  it("cover every glyph of a word in a proportional font, and nothing of its neighbours", async () => {
    fakePages.set("s:0", drawPage([{ str: "WWWii", matrix: [1, 0, 0, 1, 100, 700] }]));
    openDoc([pdfPage("p", 0)]);
    const { hits } = await searchDocument("d", "ii");
    const rect = hits[0]?.rects[0] as Rect;
    // Three W's are 3 × 944 / 1000 × 12 points from the start: a share of the characters
    // (3 of 5) would start the box half a W too early and leave the second i outside it.
    const iStart = 100 + (3 * 944 * 12) / 1000;
    const iEnd = iStart + (2 * 222 * 12) / 1000;
    expect(rect.x).toBeCloseTo(iStart, 3);
    expect(right(rect)).toBeCloseTo(iEnd, 3);
    expect(rect.y).toBeCloseTo(800 - 700 - 0.8 * 12, 3);
    expect(bottom(rect)).toBeCloseTo(800 - 700 + 0.2 * 12, 3);
  });

  it("cover turned text across its turn, not along the page", async () => {
    // Read upwards from (300, 100): the run's advance runs up the page.
    fakePages.set("s:0", drawPage([{ str: "aWi", matrix: [0, 1, -1, 0, 300, 100] }]));
    openDoc([pdfPage("p", 0)]);
    const { hits } = await searchDocument("d", "Wi");
    const rect = hits[0]?.rects[0] as Rect;
    const startUp = 100 + (556 * 12) / 1000;
    const endUp = startUp + ((944 + 222) * 12) / 1000;
    expect(rect.y).toBeCloseTo(800 - endUp, 3);
    expect(bottom(rect)).toBeCloseTo(800 - startUp, 3);
    expect(rect.x).toBeCloseTo(300 - 0.8 * 12, 3);
    expect(right(rect)).toBeCloseTo(300 + 0.2 * 12, 3);
  });

  it("mark the start of a Hebrew word at the right end of its box", async () => {
    // Drawn left to right as גבא, read right to left as אבג.
    fakePages.set("s:0", drawPage([{ str: "אבג", drawn: "גבא", matrix: [1, 0, 0, 1, 100, 700] }]));
    openDoc([pdfPage("p", 0)]);
    const { hits } = await searchDocument("d", "אב");
    const rect = hits[0]?.rects[0] as Rect;
    expect(rect.x).toBeCloseTo(100 + (400 * 12) / 1000, 3);
    expect(right(rect)).toBeCloseTo(100 + ((400 + 500 + 600) * 12) / 1000, 3);
  });

  it("find words whose letters are each a run of their own, read by their positions both ways", async () => {
    // Each letter drawn by its own show operation, as cairo writes Hebrew: runs in reading order,
    // the Hebrew placed leftwards from x = 300, no space drawn between the words.
    const letters = (word: string, start: number, y: number, rtl: boolean) => {
      let x = start;
      return [...word].map((c) => {
        const width = ((WIDTHS[c] ?? 500) * 12) / 1000;
        if (rtl) x -= width;
        const line: Line = { str: c, matrix: [1, 0, 0, 1, x, y] };
        if (!rtl) x += width;
        return line;
      });
    };
    const firstWord = letters("אבג", 300, 700, true);
    const wordGap = 4;
    const secondStart = (firstWord.at(-1)?.matrix[4] ?? 0) - wordGap;
    const secondWord = letters("בא", secondStart, 700, true);
    const latin = [
      ...letters("Wi", 100, 600, false),
      ...letters("aW", 100 + (944 + 222) * 0.012 + wordGap, 600, false),
    ];
    fakePages.set("s:0", drawPage([...firstWord, ...secondWord, ...latin]));
    openDoc([pdfPage("p", 0)]);

    const hebrew = await searchDocument("d", "אבג בא");
    expect(hebrew.hits).toHaveLength(1);
    // One box for the line's part, not one a letter: nothing else stands between the letters.
    const rects = hebrew.hits[0]?.rects ?? [];
    expect(rects).toHaveLength(1);
    expect(Math.max(...rects.map(right))).toBeCloseTo(300, 3);
    expect(Math.min(...rects.map((r) => r.x))).toBeCloseTo(secondStart - (500 + 600) * 0.012, 3);
    expect(hebrew.hits[0]?.context).toBe("אבג בא Wi aW");
    // The order drawn on the page is not the order read.
    expect((await searchDocument("d", "גבא")).hits).toHaveLength(0);
    expect((await searchDocument("d", "בג")).hits).toHaveLength(1);

    const english = await searchDocument("d", "wi aw");
    expect(english.hits.map((hit) => hit.rects.length)).toEqual([1]);
    expect((await searchDocument("d", "wiaw")).hits).toHaveLength(0);
  });

  it.each([
    // Drawn left to right in the order a line of that direction shows it.
    ["אבג בא 12", "12 אב גבא", "בא", "אב"],
    ["אבג בא 12", "12 אב גבא", "12", "12"],
    ["אבג Wi", "Wi גבא", "אבג", "גבא"],
    ["Wi אבג 12", "Wi 12 גבא", "אבג", "גבא"],
    ["אבג (Wi).", ".(Wi) גבא", "wi", "Wi"],
  ])("in %j cover only the glyphs of %j's %j", async (str, drawn, query, part) => {
    fakePages.set("s:0", drawPage([{ str, drawn, matrix: [1, 0, 0, 1, 100, 700] }]));
    openDoc([pdfPage("p", 0)]);
    const { hits } = await searchDocument("d", query);
    const rect = hits[0]?.rects[0] as Rect;
    const start = 100 + (widthOf(drawn.slice(0, drawn.indexOf(part))) * 12) / 1000;
    expect(rect.x).toBeCloseTo(start, 3);
    expect(right(rect)).toBeCloseTo(start + (widthOf(part) * 12) / 1000, 3);
  });

  it("leave out what is drawn between the parts of a hit read in one order and drawn in another", async () => {
    // "עם מר John Smith" in a right-to-left line: the Latin name stands at its left end, so "מר John"
    // is drawn as "John", then "Smith", then "מר".
    const str = "עם מר John Smith";
    const drawn = "John Smith רמ םע";
    fakePages.set("s:0", drawPage([{ str, drawn, matrix: [1, 0, 0, 1, 100, 700] }]));
    openDoc([pdfPage("p", 0)]);
    const { hits } = await searchDocument("d", "מר john");
    const rects = hits[0]?.rects ?? [];
    expect(rects).toHaveLength(2);
    const at = (part: string) => 100 + (widthOf(drawn.slice(0, drawn.indexOf(part))) * 12) / 1000;
    const smith = { from: at("Smith"), to: at("Smith") + (widthOf("Smith") * 12) / 1000 };
    for (const rect of rects) expect(right(rect) <= smith.from || rect.x >= smith.to).toBe(true);
  });

  it("cover the whole run when its glyphs do not spell its text", async () => {
    const page = drawPage([{ str: "aWi", matrix: [1, 0, 0, 1, 100, 700] }]);
    page.glyphs = page.glyphs.map((glyph) => ({ ...glyph, text: "?" }));
    fakePages.set("s:0", page);
    openDoc([pdfPage("p", 0)]);
    const { hits } = await searchDocument("d", "W");
    const rect = hits[0]?.rects[0] as Rect;
    expect(rect.x).toBeLessThanOrEqual(100);
    expect(right(rect)).toBeGreaterThanOrEqual(100 + (widthOf("aWi") * 12) / 1000);
  });

  it("are read from the glyphs only on pages that have a hit", async () => {
    fakePages.set("s:0", drawPage([{ str: "nothing here", matrix: [1, 0, 0, 1, 100, 700] }]));
    fakePages.set("s:1", drawPage([{ str: "a Wi", matrix: [1, 0, 0, 1, 100, 700] }]));
    openDoc([pdfPage("p0", 0), pdfPage("p1", 1)]);
    await searchDocument("d", "wi");
    expect(glyphReads.mock.calls).toEqual([["s", 1]]);
  });
});

describe("placeGlyphs", () => {
  it("follows kerning, character spacing, the page's transform and a form's matrix", () => {
    const glyph = (unicode: string) => ({ unicode, width: WIDTHS[unicode] ?? 500 });
    const placed = placeGlyphs(
      [
        OPS.save,
        OPS.transform,
        OPS.paintFormXObjectBegin,
        OPS.beginText,
        OPS.setFont,
        OPS.setCharSpacing,
        OPS.moveText,
        OPS.showText,
        OPS.paintFormXObjectEnd,
        OPS.restore,
        OPS.beginText,
        OPS.setFont,
        OPS.showText,
      ],
      [
        [],
        [2, 0, 0, 2, 10, 20],
        [[1, 0, 0, 1, 5, 0], null],
        [],
        ["F1", 10],
        [1],
        [100, 50],
        [[glyph("W"), -1000, glyph("i")]],
        [],
        [],
        [],
        ["F1", 10],
        [[glyph("a")]],
      ],
      OPS,
      () => ({ ascent: 0.8, descent: -0.2 }),
    );
    expect(placed.map((g) => g.text)).toEqual(["W", "i", "a"]);
    // Inside the form: x = 2 × (5 + 100 + advance) + 10, the advance of W being 9.44 and 1 of spacing.
    expect(placed[0]?.start[0]).toBeCloseTo(2 * 105 + 10, 6);
    expect(placed[1]?.start[0]).toBeCloseTo(2 * (105 + 9.44 + 1 + 10) + 10, 6);
    expect(placed[1]?.start[1]).toBeCloseTo(2 * 50 + 20, 6);
    // After the restore the page's transform and the spacing are gone again.
    expect(placed[2]?.start).toEqual([0, 0]);
    expect(placed[2]?.end[0]).toBeCloseTo(5.56, 6);
  });
});

describe("mayHold", () => {
  it.each([
    [["a regression model"], "regression", true],
    [["regres", "sion"], "regression", true],
    [["reg", "res", "sion"], "regression", true],
    [["x", "ב", "א"], "אב", true],
    [["regress", "ions"], "regression", true],
    [["regress", "xions"], "regression", false],
    [["re"], "rere", false],
    [["re", "re"], "rere", true],
    [["nothing", "here"], "regression", false],
    [["two", "words"], "o w", true],
  ])("items %j, needle %s: %s", (texts, needle, expected) => {
    expect(mayHold(texts, needle)).toBe(expected);
  });
});

describe("searchDocument", () => {
  it("gives a hit in a line of Hebrew words its context in their reading order", async () => {
    // Three words, each a run, set leftwards from x = 400: "התובע ישראלי נחתם" read from the right.
    const words = ["התובע", "ישראלי", "נחתם"];
    let x = 400;
    const runs = words.map((word): Line => {
      x -= (widthOf(word) * 12) / 1000 + 3;
      return { str: word, drawn: [...word].reverse().join(""), matrix: [1, 0, 0, 1, x, 700] };
    });
    fakePages.set("s:0", drawPage([...runs, { str: "Page 2", matrix: [1, 0, 0, 1, 100, 100] }]));
    openDoc([pdfPage("p", 0)]);
    const { hits } = await searchDocument("d", "ישראלי");
    expect(hits.map((hit) => hit.context)).toEqual(["התובע ישראלי נחתם Page 2"]);
  });

  it("reads the parts of a Hebrew line set far apart from the right, in the snippet too", async () => {
    // "התובע ישראלי" and, past a tab's gap, "נחתם היום": the line's two parts, the first at the right.
    fakePages.set(
      "s:0",
      drawPage([
        { str: "התובע ישראלי", drawn: "ילארשי עבותה", matrix: [1, 0, 0, 1, 300, 700] },
        { str: "נחתם היום", drawn: "םויה םתחנ", matrix: [1, 0, 0, 1, 100, 700] },
      ]),
    );
    openDoc([pdfPage("p", 0)]);
    const { hits } = await searchDocument("d", "ישראלי");
    expect(hits.map((hit) => hit.context)).toEqual(["התובע ישראלי נחתם היום"]);
    expect((await searchDocument("d", "ישראלי נחתם")).hits).toHaveLength(1);
  });

  it("finds occurrences in page order without overlapping, with their context", async () => {
    fakePages.set("s:0", drawPage([{ str: "aaaa", matrix: [1, 0, 0, 1, 100, 700] }]));
    fakePages.set("s:1", drawPage([{ str: "Café Wi", matrix: [1, 0, 0, 1, 100, 700] }]));
    openDoc([pdfPage("p0", 0), pdfPage("p1", 1)]);
    const aa = await searchDocument("d", "aa");
    expect(aa.hits.map((hit) => hit.page)).toEqual([0, 0]);
    const cafe = await searchDocument("d", "  CAFE ");
    expect(cafe.hits).toMatchObject([{ page: 1, text: "  CAFE ", context: "Café Wi" }]);
    expect(await searchDocument("d", "   ")).toEqual({ hits: [], unreadPages: [] });
  });

  it("names a page whose text could not be read, and still searches its recognised words", async () => {
    fakePages.set("s:0", "unreadable");
    fakePages.set("s:1", drawPage([{ str: "nothing", matrix: [1, 0, 0, 1, 100, 700] }]));
    const word = { x: 10, y: 20, w: 50, h: 12, text: "Wiki" };
    openDoc([pdfPage("p0", 0, [word]), pdfPage("p1", 1)]);
    const found = await searchDocument("d", "wik");
    expect(found.unreadPages).toEqual([0]);
    expect(found.hits).toMatchObject([{ page: 0, rects: [{ x: 10, y: 20, w: 50, h: 12 }] }]);
  });

  it("tells its progress and gives the window its turn over a long document", async () => {
    fakePages.set("s:0", drawPage([{ str: "text", matrix: [1, 0, 0, 1, 100, 700] }]));
    openDoc(Array.from({ length: 400 }, (_, i) => pdfPage(`p${i}`, 0)));
    let clock = 0;
    const now = vi.spyOn(performance, "now").mockImplementation(() => (clock += 1));
    const timers = vi.spyOn(globalThis, "setTimeout");
    const progress: number[] = [];
    try {
      const found = await searchDocument("d", "text", { progress: (done) => progress.push(done) });
      expect(found.hits).toHaveLength(400);
    } finally {
      now.mockRestore();
    }
    expect(progress.length).toBeGreaterThan(10);
    expect(progress.at(-1)).toBe(400);
    expect(timers.mock.calls.length).toBeGreaterThanOrEqual(progress.length - 1);
    timers.mockRestore();
  });
});

describe("running a search", () => {
  it("searches the other open documents when asked, and only those with hits are listed", async () => {
    fakePages.set("s:0", drawPage([{ str: "Wi here", matrix: [1, 0, 0, 1, 100, 700] }]));
    fakePages.set("s:1", drawPage([{ str: "nothing", matrix: [1, 0, 0, 1, 100, 700] }]));
    const docId = openDoc([pdfPage("p0", 0)]);
    openDoc([pdfPage("q0", 0), pdfPage("q1", 0)], "e");
    openDoc([pdfPage("r0", 1)], "f");
    const { patchSearchPanel, searchPanelOf } = await import("./searchRuns");
    patchSearchPanel(docId, { allDocs: true });
    await runSearch(docId, "wi");
    expect(searchPanelOf(docId).others.map((other) => [other.docId, other.hits.length])).toEqual([["e", 2]]);
    patchSearchPanel(docId, { allDocs: false, others: [] });
    await runSearch(docId, "wi");
    expect(searchPanelOf(docId).others).toEqual([]);
  });

  const twoPages = () => {
    fakePages.set("s:0", drawPage([{ str: "Wi and Wi", matrix: [1, 0, 0, 1, 100, 700] }]));
    fakePages.set("s:1", drawPage([{ str: "one Wi", matrix: [1, 0, 0, 1, 100, 700] }]));
    return openDoc([pdfPage("p0", 0), pdfPage("p1", 1)]);
  };

  it("steps round from the last hit to the first and back", async () => {
    const docId = twoPages();
    await runSearch(docId, "wi");
    const index = () => viewStore.get(docId).search.index;
    stepHit(docId, -1);
    expect(index()).toBe(2);
    stepHit(docId, 1);
    expect(index()).toBe(0);
    expect(viewStore.get(docId).currentPage).toBe(0);
  });

  it("keeps only the newest run's hits", async () => {
    const docId = twoPages();
    const older = runSearch(docId, "wi");
    const newer = runSearch(docId, "one");
    await Promise.all([older, newer]);
    // The run that stopped let go of its readers' workers too.
    expect(readersOpen).toBe(0);
    expect(viewStore.get(docId).search).toMatchObject({ query: "one", busy: false });
    expect(viewStore.get(docId).search.hits).toHaveLength(1);
  });

  it("redacts every hit with an area grown by a point, one undo step per page", async () => {
    const docId = twoPages();
    await runSearch(docId, "wi");
    const hits = viewStore.get(docId).search.hits;
    await redactAll(docId);
    const entry = appStore.getState().docs[docId];
    expect(entry?.past).toHaveLength(2);
    const areas = entry?.model.pages.map((page) => page.objects as RedactionObj[]) ?? [];
    expect(areas.map((page) => page.length)).toEqual([2, 1]);
    const first = hits[0]?.rects[0] as Rect;
    expect(areas[0]?.[0]).toMatchObject({ x: first.x - 1, y: first.y - 1, w: first.w + 2, h: first.h + 2 });
    expect(viewStore.get(docId).selection).toEqual([areas[1]?.[0]?.id]);
  });

  it("redacts a word drawn letter by letter with one area a word, not one a letter", async () => {
    // Each letter its own run, as some writers draw every glyph: "Wiaa" twice on a line, with "W"
    // between them, and once more on the next line.
    const letters = (word: string, start: number, y: number) => {
      let x = start;
      return [...word].map((c): Line => {
        const line: Line = { str: c, matrix: [1, 0, 0, 1, x, y] };
        x += ((WIDTHS[c] ?? 500) * 12) / 1000;
        return line;
      });
    };
    const end = (lines: Line[]) => {
      const last = lines.at(-1) as Line;
      return last.matrix[4] + ((WIDTHS[last.str] ?? 500) * 12) / 1000;
    };
    const first = letters("Wiaa", 100, 700);
    const between = letters("W", end(first) + 3, 700);
    const second = letters("Wiaa", end(between) + 3, 700);
    const below = letters("Wiaa", 100, 686);
    fakePages.set("s:0", drawPage([...first, ...between, ...second, ...below]));
    const docId = openDoc([pdfPage("p", 0)]);
    await runSearch(docId, "wiaa");
    expect(viewStore.get(docId).search.hits).toHaveLength(3);
    await redactAll(docId);
    const areas = appStore.getState().docs[docId]?.model.pages[0]?.objects as RedactionObj[];
    expect(areas).toHaveLength(3);
    // Each over its own word, grown by a point: the "W" between the first two stays outside.
    const words = [first, second, below].map((word) => [(word[0] as Line).matrix[4] - 1, end(word) + 1]);
    expect(areas.map((area) => [area.x, area.x + area.w])).toEqual(
      words.map(([from, to]) => [expect.closeTo(from as number, 3), expect.closeTo(to as number, 3)]),
    );
  });

  it("highlights every hit in the highlight style whatever the markup option", async () => {
    const docId = twoPages();
    await runSearch(docId, "wi");
    highlightAll(docId);
    const objects = appStore.getState().docs[docId]?.model.pages.flatMap((page) => page.objects) ?? [];
    expect(objects.map((obj) => obj.type)).toEqual(["highlight", "highlight", "highlight"]);
    expect(
      objects.every((obj) => obj.type === "highlight" && obj.style === "highlight" && obj.opacity === 0.45),
    ).toBe(true);
  });

  it("keeps each hit with its page when pages are moved after the search", async () => {
    const docId = twoPages();
    await runSearch(docId, "wi");
    // A blank page put first and the two pages swapped: the hits follow their pages.
    appStore.getState().commit(docId, (doc) => {
      const [first, second] = doc.pages;
      doc.pages = [
        { ...(first as PageModel), id: "blank", source: { kind: "blank", width: 600, height: 800 } },
      ];
      if (second) doc.pages.push(second);
      if (first) doc.pages.push(first);
    });
    highlightAll(docId);
    const pages = appStore.getState().docs[docId]?.model.pages ?? [];
    expect(pages.map((page) => [page.id, page.objects.length])).toEqual([
      ["blank", 0],
      ["p1", 1],
      ["p0", 2],
    ]);
  });
});
