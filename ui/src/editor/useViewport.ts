import { type RefObject, useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";

export interface Viewport {
  top: number;
  height: number;
}

/**
 * The part of the scrolling area on screen. While the tab is hidden the area has no size and
 * WebKit may forget its scroll offset; the viewport then stays what was last shown, and the offset
 * is put back when the tab shows again, so that the pages near it stay mounted and drawn.
 */
export function useViewport(areaRef: RefObject<HTMLDivElement | null>, active: boolean) {
  const [viewport, setViewport] = useState<Viewport>({ top: 0, height: 0 });
  const lastShown = useRef({ top: 0, left: 0 });
  const shown = useRef(active);
  shown.current = active;

  const measure = useCallback(() => {
    const area = areaRef.current;
    if (!area || !shown.current) return;
    lastShown.current = { top: area.scrollTop, left: area.scrollLeft };
    setViewport((v) =>
      v.top === area.scrollTop && v.height === area.clientHeight
        ? v
        : { top: area.scrollTop, height: area.clientHeight },
    );
  }, [areaRef]);

  useLayoutEffect(() => {
    const area = areaRef.current;
    if (!active || !area) return;
    const { top, left } = lastShown.current;
    if (area.scrollTop !== top) area.scrollTop = top;
    if (area.scrollLeft !== left) area.scrollLeft = left;
    measure();
  }, [active, areaRef, measure]);

  useEffect(() => {
    const area = areaRef.current;
    if (!area) return;
    const observer = new ResizeObserver(measure);
    observer.observe(area);
    return () => observer.disconnect();
  }, [areaRef, measure]);

  return { viewport, measure };
}
