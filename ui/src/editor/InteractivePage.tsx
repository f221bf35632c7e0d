import { memo, useMemo } from "react";
import { appStore } from "../shell/store";
import { cssMatrix, matMul, matScale, PX_PER_PT, pageBox, resizeFactor } from "./geometry";
import { PageCanvas } from "./PageCanvas";
import { PageTextLayer } from "./PageTextLayer";
import { type ToolId, viewStore, watchDocView } from "./viewState";

/** The class that gives the page its pointer: a crosshair for drawing tools, a hand for panning. */
export function toolClass(tool: ToolId): string {
  switch (tool) {
    case "text":
    case "editText":
      return "text";
    case "rect":
    case "ellipse":
    case "line":
    case "arrow":
    case "redact":
    case "place":
    case "note":
      return "shape";
    case "pen":
    case "highlighter":
    case "eraser":
      return "draw";
    default:
      return tool;
  }
}

/** Tools that select the page's own text with the mouse; the text layer then takes the pointer. */
export const selectsText = (tool: ToolId) => tool === "markup" || tool === "redactText";

interface InteractivePageProps {
  docId: string;
  index: number;
  pageCount: number;
  /** Whether the page is near enough to the viewport to draw its picture and text. */
  visible: boolean;
  /** Changes each time the tab is shown again; the picture is then drawn again. */
  shownSince?: number;
}

/** One page of the editor's column, in a frame of its shown size. */
export const InteractivePage = memo(function InteractivePage({
  docId,
  index,
  visible,
  shownSince = 0,
}: InteractivePageProps) {
  const page = appStore((s) => s.docs[docId]?.model.pages[index]);
  const sources = appStore((s) => s.sources);
  const zoom = watchDocView(docId, (v) => v.zoom);
  const tool = watchDocView(docId, (v) => v.tool);
  const isCurrent = watchDocView(docId, (v) => v.currentPage === index);

  const source = page?.source;
  const rotation = page?.rotation;
  const resize = page?.resize;
  const crop = page?.crop;
  // biome-ignore lint/correctness/useExhaustiveDependencies: the box depends on these parts of the page only
  const box = useMemo(
    () => (page ? pageBox(page, sources) : null),
    [source, rotation, resize, crop, sources],
  );
  if (!page || !box) return null;

  const scale = zoom * PX_PER_PT;
  const layerStyle = {
    width: box.baseW,
    height: box.baseH,
    transform: cssMatrix(matMul(box.baseToFinal, matScale(scale))),
  };
  const factor = resizeFactor(box);
  const pixelScale = scale * factor * (window.devicePixelRatio || 1);
  const pressArea = box.crop ?? { x: 0, y: 0, w: box.baseW, h: box.baseH };
  const textTool = selectsText(tool);

  const onPointerDown = (e: React.PointerEvent) => {
    if (e.button !== 0) return;
    if (viewStore.get(docId).currentPage !== index) viewStore.patch(docId, { currentPage: index });
  };

  return (
    <div
      className="page-wrap"
      data-page-index={index}
      style={{ width: box.finalW * scale, height: box.finalH * scale }}
    >
      <div className={`page tool-${toolClass(tool)}${isCurrent ? " current-page" : ""}`}>
        <div className="page-content" style={layerStyle}>
          {page.resize && (
            <div className="page-resize-ground" style={{ width: box.baseW, height: box.baseH }} />
          )}
          <PageCanvas
            page={page}
            baseW={box.baseW}
            baseH={box.baseH}
            pixelScale={pixelScale}
            visible={visible}
            shownSince={shownSince}
          />
        </div>
        {/* The text layer only serves the tools that select text: for every other tool it takes
            no pointer, and in WebKit each one costs more memory than the page's canvas. */}
        {visible && textTool && (
          <div className="page-content" style={layerStyle}>
            <PageTextLayer page={page} baseW={box.baseW} baseH={box.baseH} active={textTool} />
          </div>
        )}
        <div className={`page-content page-interactive${textTool ? " pass-through" : ""}`} style={layerStyle}>
          <svg
            className="overlay-svg"
            width={box.baseW}
            height={box.baseH}
            overflow="visible"
            onPointerDown={onPointerDown}
            role="presentation"
          >
            <defs>
              <pattern
                id="qv-hatch"
                width={6}
                height={6}
                patternUnits="userSpaceOnUse"
                patternTransform="rotate(45)"
              >
                <line x1={0} y1={0} x2={0} y2={6} stroke="#e53935" strokeWidth={1} opacity={0.5} />
              </pattern>
            </defs>
            <rect
              x={pressArea.x}
              y={pressArea.y}
              width={pressArea.w}
              height={pressArea.h}
              fill="transparent"
            />
          </svg>
        </div>
      </div>
      <div className="page-label">{index + 1}</div>
    </div>
  );
});
