import { describe, expect, it } from "vitest";
import { collectReferencedIds, newDocFromSource, newId, pagesFromSource, stripExt } from "./ids";
import type { DocumentModel, SourceInfo } from "./model";

function source(name: string, pageCount: number): SourceInfo {
  return {
    id: "s1",
    name,
    path: `/docs/${name}`,
    pageCount,
    pages: Array.from({ length: pageCount }, () => ({ width: 595, height: 842, rotation: 0 })),
    sha256: "",
    fileSize: 0,
    wasEncrypted: false,
    editingRestricted: false,
    hasSignatures: false,
    hasForms: false,
    fromImage: false,
    title: "",
  };
}

describe("identifiers and factories", () => {
  it("makes 16 hex digits with a version digit", () => {
    const ids = new Set(Array.from({ length: 200 }, newId));
    expect(ids.size).toBe(200);
    for (const id of ids) expect(id).toMatch(/^[0-9a-f]{12}4[0-9a-f]{3}$/);
  });

  it("builds one page per source page, each with its own id", () => {
    const doc = newDocFromSource(source("scan.PDF", 3));
    expect(doc.name).toBe("scan");
    expect(doc.pages.map((p) => p.source)).toEqual(
      [0, 1, 2].map((pageIndex) => ({ kind: "pdf", sourceId: "s1", pageIndex })),
    );
    expect(new Set(doc.pages.map((p) => p.id)).size).toBe(3);
    expect(doc).toMatchObject({ decorations: {}, metadata: null });
    expect(doc.pages[0]).not.toHaveProperty("ocr");
    expect(newDocFromSource(source("a.pdf", 1), "").name).toBe("");
  });

  it.each([
    ["archive.tar.gz", "archive.tar"],
    ["noext", "noext"],
    ["ends.", "ends."],
    ["a.b.pdf", "a.b"],
  ])("stripExt(%s) is %s", (name, stripped) => {
    expect(stripExt(name)).toBe(stripped);
  });

  it("takes page indices as given, repeats included", () => {
    const pages = pagesFromSource(source("a.pdf", 3), [2, 0, 2]);
    expect(pages.map((p) => (p.source.kind === "pdf" ? p.source.pageIndex : -1))).toEqual([2, 0, 2]);
    expect(pages[0]?.id).not.toBe(pages[2]?.id);
  });

  it("collects sources and assets once each, snapshots and watermark included", () => {
    const current = newDocFromSource(source("a.pdf", 2));
    const snapshot: DocumentModel = {
      ...current,
      pages: [
        {
          ...(current.pages[0] as DocumentModel["pages"][0]),
          objects: [{ type: "image", id: "o", assetId: "img1", x: 0, y: 0, w: 1, h: 1 }],
        },
        {
          id: "b",
          source: { kind: "blank", width: 1, height: 1 },
          rotation: 0,
          objects: [],
          resize: null,
          crop: null,
        },
      ],
      decorations: { watermark: { fontId: "f", imageAssetId: "wm" } },
    };
    expect(collectReferencedIds([current, snapshot, current])).toEqual({
      sourceIds: ["s1"],
      assetIds: ["img1", "wm"],
    });
    expect(
      collectReferencedIds([{ ...current, pages: [snapshot.pages[1] as DocumentModel["pages"][0]] }]),
    ).toEqual({
      sourceIds: [],
      assetIds: [],
    });
  });
});
