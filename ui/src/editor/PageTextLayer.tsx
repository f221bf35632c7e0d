import { useEffect, useRef } from "react";
import type { PageModel } from "../shell/model";
import { getSourcePage, getTextContent, makeTextLayer, type TextLayerHandle, viewPicturesDrawn } from "./pdf";

interface PageTextLayerProps {
  page: PageModel;
  baseW: number;
  baseH: number;
  active: boolean;
}

/** The source page's selectable text, unrotated at scale 1; the holder's transform does the rest. */
export function PageTextLayer({ page, baseW, baseH, active }: PageTextLayerProps) {
  const ref = useRef<HTMLDivElement>(null);
  const source = page.source.kind === "pdf" ? page.source : null;
  const sourceId = source?.sourceId ?? "";
  const pageIndex = source?.pageIndex ?? -1;

  useEffect(() => {
    const container = ref.current;
    if (!container || !sourceId) return;
    container.replaceChildren();
    let stale = false;
    let layer: TextLayerHandle | null = null;
    // The picture comes first: the worker reads the text once the view's pictures are drawn.
    const build = async () => {
      await viewPicturesDrawn();
      if (stale) return;
      const [pdfPage, content] = await Promise.all([
        getSourcePage(sourceId, pageIndex),
        getTextContent(sourceId, pageIndex),
      ]);
      if (stale) return;
      layer = makeTextLayer(pdfPage, content, container);
      await layer.render();
    };
    build().catch(() => {
      // A page without readable text simply has an empty layer.
    });
    return () => {
      stale = true;
      layer?.cancel();
      // The spans are pdf.js's, not React's: dropped here, they go even while the view holds on
      // to the container it no longer shows.
      container.replaceChildren();
    };
  }, [sourceId, pageIndex]);

  if (!source) return null;
  return (
    <div
      ref={ref}
      className="textLayer"
      data-text-layer=""
      style={
        {
          width: baseW,
          height: baseH,
          pointerEvents: active ? "auto" : "none",
          "--scale-factor": 1,
          "--total-scale-factor": 1,
        } as React.CSSProperties
      }
    />
  );
}
