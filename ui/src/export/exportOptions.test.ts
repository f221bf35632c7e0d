import { describe, expect, it } from "vitest";
import { translateIn } from "../shell/i18n/translate";
import type { DocumentModel, PageModel } from "../shell/model";
import {
  documentFacts,
  EXPORT_DEFAULTS,
  folderOf,
  formatByteSize,
  initialExportOptions,
  issueMessages,
  rememberedOf,
  warningMessages,
} from "./exportOptions";

const FOUR = { metadata: true, javascript: true, embeddedFiles: true, comments: true };

describe("initialExportOptions", () => {
  it.each([
    ["nothing remembered or preset", {}, undefined],
    ["links remembered, forms preset", { sanitize: { links: true } }, { sanitize: { forms: true } }],
    [
      "all off remembered and preset",
      { sanitize: { metadata: false, comments: false } },
      { sanitize: { javascript: false } },
    ],
  ])(
    "gives a redacted document its own sanitize set whatever came before (%s)",
    (_case, remembered, preset) => {
      const opts = initialExportOptions(remembered, preset, true);
      expect(opts.sanitize).toEqual({ ...FOUR, forms: false, links: false });
    },
  );

  it("keeps the other remembered and preset options of a redacted document", () => {
    const opts = initialExportOptions({ grayscale: true, sanitize: { links: true } }, { pdfa: true }, true);
    expect(opts.grayscale).toBe(true);
    expect(opts.pdfa).toBe(true);
  });

  it("overlays remembered options and then the preset, without redactions", () => {
    const opts = initialExportOptions(
      { grayscale: true, pdfa: true, sanitize: { comments: true } },
      { pdfa: false, sanitize: FOUR },
      false,
    );
    expect(opts.grayscale).toBe(true);
    expect(opts.pdfa).toBe(false);
    expect(opts.sanitize).toEqual({ ...FOUR, forms: false, links: false });
    expect(opts.compression).toEqual(EXPORT_DEFAULTS.compression);
  });

  it("remembers neither the page list nor the metadata", () => {
    const kept = rememberedOf({ ...EXPORT_DEFAULTS, pages: [2, 1], metadata: { title: "x" } });
    expect(kept).not.toHaveProperty("pages");
    expect(kept).not.toHaveProperty("metadata");
    expect(kept.keepBookmarks).toBe(true);
  });
});

describe("documentFacts", () => {
  const page = (objects: unknown[], sourceId = "s"): PageModel =>
    ({
      id: "p",
      source: { kind: "pdf", sourceId, pageIndex: 0 },
      rotation: 0,
      objects,
      resize: null,
      crop: null,
    }) as PageModel;
  const doc = (pages: PageModel[]) =>
    ({ id: "d", name: "n", pages, metadata: null, decorations: {} }) as DocumentModel;
  const box = { id: "o", x: 0, y: 0, w: 1, h: 1 };

  it("does not count the white covers of edited text as redactions", () => {
    const facts = documentFacts(doc([page([{ ...box, type: "redaction", textOnly: true }])]), {});
    expect(facts).toEqual({ hasRedactions: false, hasAddedObjects: false, signed: false });
  });

  it("sees redactions, other objects and signed sources", () => {
    const sources = { s: { hasSignatures: true } } as never;
    const facts = documentFacts(
      doc([
        page([
          { ...box, type: "redaction" },
          { ...box, type: "note" },
        ]),
      ]),
      sources,
    );
    expect(facts).toEqual({ hasRedactions: true, hasAddedObjects: true, signed: true });
  });
});

describe("formatByteSize", () => {
  it.each([
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1048576, "1.00 MB"],
  ])("%d", (n, text) => expect(formatByteSize(n)).toBe(text));
});

describe("issueMessages", () => {
  const t = (key: string, values?: Record<string, string>) => `${key}|${values?.page}|${values?.detail}`;

  it("gives one line per font and per code and page", () => {
    const fonts = Array.from({ length: 12 }, () => ({ code: "font", page: 3, detail: "Arial" }));
    const lines = issueMessages(
      [...fonts, { code: "render", page: 0, detail: "" }, { code: "render", page: 0, detail: "x" }],
      t,
    );
    expect(lines).toEqual(["check.font|4|Arial", "check.render|1|"]);
  });

  it("names issues without a page by the file", () => {
    expect(issueMessages([{ code: "render", page: null, detail: "" }], t)).toEqual(["check.renderFile||"]);
    expect(issueMessages([{ code: "notSearchable", page: 1, detail: "" }], t)).toEqual([
      "check.notSearchable|2|",
    ]);
  });
});

describe("warningMessages", () => {
  it("words what keeps a PDF/A export from conforming, in either language, and keeps the other notes", () => {
    const warnings = [
      "pdfa.cmykShading",
      "pdfa.font:Symbol",
      "pdfa.cmykShading",
      "pdfa.newKind",
      "font x was drawn in y",
    ];
    for (const language of ["en", "he"]) {
      const t = (key: string, values?: Record<string, string>) => translateIn(language, key, values);
      const { archival, other } = warningMessages(warnings, t);
      expect(archival).toEqual([
        translateIn(language, "pdfa.cmykShading"),
        translateIn(language, "pdfa.font", { detail: "Symbol" }),
        "pdfa.newKind",
      ]);
      expect(archival[0]).not.toBe("pdfa.cmykShading");
      expect(archival[1]).toContain("Symbol");
      expect(other).toEqual(["font x was drawn in y"]);
    }
    expect(translateIn("he", "pdfa.cmykShading")).not.toBe(translateIn("en", "pdfa.cmykShading"));
  });

  it("has words in both languages for every kind the export names", () => {
    const kinds = [
      "cmykAlternate",
      "cmykImage",
      "cmykInlineImage",
      "cmykShading",
      "cmykSpace",
      "unreadContent",
    ];
    kinds.push("textWithoutFont", "formRecursion", "contentOperator");
    const ofFonts = ["font", "fontProgram", "fontWidths", "fontGlyph"];
    for (const language of ["en", "he"]) {
      const t = (key: string, values?: Record<string, string>) => translateIn(language, key, values);
      const warnings = [...kinds.map((k) => `pdfa.${k}`), ...ofFonts.map((k) => `pdfa.${k}:Calibri`)];
      const { archival } = warningMessages(warnings, t);
      expect(archival).toHaveLength(warnings.length);
      for (const [i, text] of archival.entries()) expect(text).not.toBe(warnings[i]);
      for (const text of archival.slice(kinds.length)) expect(text).toContain("Calibri");
    }
  });
});

describe("folderOf", () => {
  it("cuts the last component", () => {
    expect(folderOf("/home/u/a.pdf")).toBe("/home/u");
    expect(folderOf("C:\\x\\a.pdf")).toBe("C:\\x");
    expect(folderOf("a.pdf")).toBeNull();
    expect(folderOf(undefined)).toBeNull();
  });
});
