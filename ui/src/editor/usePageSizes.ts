// The shown size of every page, for laying out the column. An edit of a page's objects gives the
// document a new page list in which only that page is new; its size is worked out again and the
// others are taken over, and when no size changed the same array is answered, so the column is not
// laid out again: a drag or a keystroke in a long document does no work for its other pages.

import { useRef } from "react";
import type { PageModel } from "../shell/model";
import { pageBox, type SourceMap } from "./geometry";

export interface PageSize {
  w: number;
  h: number;
}

interface Known {
  pages: readonly PageModel[];
  sources: SourceMap | null;
  sizes: readonly PageSize[];
}

function sizeOf(page: PageModel, sources: SourceMap): PageSize {
  const box = pageBox(page, sources);
  return { w: box.finalW, h: box.finalH };
}

export function usePageSizes(
  pages: readonly PageModel[] | undefined,
  sources: SourceMap,
): readonly PageSize[] {
  const known = useRef<Known>({ pages: [], sources: null, sizes: [] });
  const list = pages ?? [];
  const last = known.current;
  if (list === last.pages && sources === last.sources) return last.sizes;
  const reuse = sources === last.sources;
  let changed = list.length !== last.sizes.length;
  const sizes = list.map((page, i) => {
    const before = last.sizes[i];
    if (reuse && before && page === last.pages[i]) return before;
    const size = sizeOf(page, sources);
    if (!before || before.w !== size.w || before.h !== size.h) changed = true;
    return size;
  });
  known.current = { pages: list, sources, sizes: changed ? sizes : last.sizes };
  return known.current.sizes;
}
