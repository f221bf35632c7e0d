import type { DocumentModel, PageModel, SourceInfo } from "./model";

/** 16 lower-case hex digits: the first 16 of a random v4 UUID, so the thirteenth is always "4". */
export function newId(): string {
  return crypto.randomUUID().replaceAll("-", "").slice(0, 16);
}

/** Removes the last extension: "archive.tar.gz" gives "archive.tar"; "a." and "noext" stay whole. */
export function stripExt(name: string): string {
  return name.replace(/\.[^.]+$/, "");
}

export function pagesFromSource(source: SourceInfo, pageIndices?: readonly number[]): PageModel[] {
  const indices = pageIndices ?? source.pages.map((_, i) => i);
  return indices.map((pageIndex) => ({
    id: newId(),
    source: { kind: "pdf", sourceId: source.id, pageIndex },
    rotation: 0,
    objects: [],
    resize: null,
    crop: null,
  }));
}

export function newDocFromSource(source: SourceInfo, name?: string): DocumentModel {
  return {
    id: newId(),
    name: name ?? stripExt(source.name),
    pages: pagesFromSource(source),
    decorations: {},
    metadata: null,
  };
}

export interface ReferencedIds {
  sourceIds: string[];
  assetIds: string[];
}

/** Every source and image asset the models need, in order of first appearance. */
export function collectReferencedIds(models: readonly DocumentModel[]): ReferencedIds {
  const sources = new Set<string>();
  const assets = new Set<string>();
  for (const model of models) {
    for (const page of model.pages) {
      if (page.source.kind === "pdf") sources.add(page.source.sourceId);
      for (const obj of page.objects) {
        if (obj.type === "image") assets.add(obj.assetId);
      }
    }
    const watermarkImage = model.decorations?.watermark?.imageAssetId;
    if (watermarkImage) assets.add(watermarkImage);
  }
  return { sourceIds: [...sources], assetIds: [...assets] };
}
