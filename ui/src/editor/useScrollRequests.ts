import { type RefObject, useEffect } from "react";
import type { ColumnLayout } from "./pageLayout";
import { watchDocView } from "./viewState";

/** How far a page lands below the top of the area when it is scrolled to. */
const SCROLL_MARGIN = 16;

/** Answers each scroll request of the document's view state (a page, or a point on it) once. */
export function useScrollRequests(
  areaRef: RefObject<HTMLDivElement | null>,
  docId: string,
  layout: ColumnLayout,
  zoom: number,
): void {
  const request = watchDocView(docId, (v) => v.scrollRequest);
  // biome-ignore lint/correctness/useExhaustiveDependencies: answers each new request, not each new layout
  useEffect(() => {
    const area = areaRef.current;
    if (!area || !request) return;
    const top = layout.tops[request.page];
    if (top === undefined) return;
    const y = request.y;
    const offset = y === undefined ? 0 : y * zoom * (96 / 72) - area.clientHeight / 3;
    area.scrollTo({ top: top - SCROLL_MARGIN + offset, behavior: y === undefined ? "auto" : "smooth" });
  }, [request?.seq]);
}
