import { memo, useCallback, useMemo } from "react";
import type { Decorations, Obj } from "../shell/model";
import { appStore } from "../shell/store";
import { cssMatrix, matMul, matScale, objectMatrix, PX_PER_PT, pageBox, resizeFactor } from "./geometry";
import { PageCanvas } from "./PageCanvas";
import { PageTextLayer } from "./PageTextLayer";
import { DecorationsLayer } from "./render/DecorationsLayer";
import { svgMatrix } from "./render/drawing";
import { GestureFeedback } from "./render/GestureFeedback";
import { ObjectView, usesMultiplyBlend } from "./render/ObjectView";
import { SelectionFrame } from "./render/SelectionFrame";
import { useDecorations } from "./render/useRender";
import { grownTextBox, textDirection } from "./text/anchor";
import { TextEditor } from "./text/TextEditor";
import { placementPreview } from "./tools/placement";
import { uprightBox, uprightRotation } from "./tools/upright";
import { usePagePointer } from "./tools/usePagePointer";
import { type ToolId, useViewStore, watchDocView } from "./viewState";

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
  /** Outside the viewport: its picture waits for those in it. */
  behindView?: boolean;
}

const NO_DECORATIONS: Decorations = {};

/** One page of the editor's column, in a frame of its shown size, with its objects and tools. */
export const InteractivePage = memo(function InteractivePage({
  docId,
  index,
  pageCount,
  visible,
  shownSince = 0,
  behindView = false,
}: InteractivePageProps) {
  const page = appStore((s) => s.docs[docId]?.model.pages[index]);
  const sources = appStore((s) => s.sources);
  const decorations = appStore((s) => s.docs[docId]?.model.decorations) ?? NO_DECORATIONS;
  const name = appStore((s) => s.docs[docId]?.model.name) ?? "";
  const zoom = watchDocView(docId, (v) => v.zoom);
  const tool = watchDocView(docId, (v) => v.tool);
  const isCurrent = watchDocView(docId, (v) => v.currentPage === index);
  const selection = watchDocView(docId, (v) => v.selection);
  const editingTextId = watchDocView(docId, (v) => v.editingTextId);
  const replacing = watchDocView(docId, (v) => v.replacing);
  const pending = watchDocView(docId, (v) => v.pending);
  const search = watchDocView(docId, (v) => v.search);
  const options = useViewStore((s) => s.options);

  const source = page?.source;
  const rotation = page?.rotation;
  const resize = page?.resize;
  const crop = page?.crop;
  // biome-ignore lint/correctness/useExhaustiveDependencies: the box depends on these parts of the page only
  const box = useMemo(
    () => (page ? pageBox(page, sources) : null),
    [source, rotation, resize, crop, sources],
  );
  const scale = zoom * PX_PER_PT;
  const factor = box ? resizeFactor(box) : 1;
  const unit = 1 / (scale * factor);
  const fallbackBox = useMemo(
    () => pageBox({ source: { kind: "blank", width: 1, height: 1 }, rotation: 0 }, {}),
    [],
  );
  const pointer = usePagePointer({ docId, index, box: box ?? fallbackBox, unit });
  const decorationItems = useDecorations({
    decorations,
    pageIndex: index,
    pageCount,
    width: box?.finalW ?? 0,
    height: box?.finalH ?? 0,
    name,
  });
  const onAutoSize = useCallback(
    (id: string, w: number, h: number) =>
      appStore.getState().live(docId, (doc) => {
        const obj = doc.pages[index]?.objects.find((o) => o.id === id);
        if (obj?.type !== "text") return;
        const fallback = appStore.getState().settings.language === "he" ? "rtl" : "ltr";
        Object.assign(obj, grownTextBox(obj, w, h, textDirection(obj, fallback)));
      }),
    [docId, index],
  );

  if (!page || !box) return null;

  const layerStyle = {
    width: box.baseW,
    height: box.baseH,
    transform: cssMatrix(matMul(box.baseToFinal, matScale(scale))),
  };
  const pixelScale = scale * factor * (window.devicePixelRatio || 1);
  const pressArea = box.crop ?? { x: 0, y: 0, w: box.baseW, h: box.baseH };
  const textTool = selectsText(tool);
  const objects = page.objects;
  const multiply = objects.filter(usesMultiplyBlend);
  const selectedHere = selection.length ? objects.filter((o) => selection.includes(o.id)) : [];
  const untouchedLine =
    replacing?.pageIndex === index && replacing.box.id === editingTextId ? replacing : null;
  const editing = objects.find((o) => o.id === editingTextId && o.type === "text") ?? untouchedLine?.box;
  const hits = search.hits.filter((hit) =>
    hit.pageId === undefined ? hit.page === index : hit.pageId === page.id,
  );
  const shownHit = search.hits[search.index];
  const placement =
    tool === "place" && pending && pointer.placeCursor && !pointer.feedback
      ? uprightBox(placementPreview(pending, pointer.placeCursor), uprightRotation(box.totalRot))
      : null;
  const under = decorationItems.filter((item) => item.underObjects);
  const over = decorationItems.filter((item) => !item.underObjects);
  const deco = { width: box.finalW, height: box.finalH, scale };

  return (
    <div
      className="page-wrap"
      data-page-index={index}
      style={{ width: box.finalW * scale, height: box.finalH * scale }}
    >
      {/* biome-ignore lint/a11y/noStaticElementInteractions: the release ends a text selection made with the mouse; the frame is no control */}
      <div
        className={`page tool-${toolClass(tool)}${isCurrent ? " current-page" : ""}`}
        onMouseDown={pointer.onFrameMouseDown}
        onMouseUp={pointer.onFrameMouseUp}
      >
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
            behindView={behindView}
          />
        </div>
        <DecorationsLayer items={under} {...deco} />
        {multiply.length > 0 && (
          <div className="page-content page-multiply" style={layerStyle}>
            <svg
              className="overlay-svg"
              width={box.baseW}
              height={box.baseH}
              overflow="visible"
              aria-hidden="true"
            >
              {multiply.map((obj) => (
                <ObjectView key={obj.id} obj={obj} />
              ))}
            </svg>
          </div>
        )}
        {/* The text layer only serves the tools that select text: for every other tool it takes
            no pointer, and in WebKit each one costs more memory than the page's canvas. */}
        {visible && textTool && (
          <div className="page-content" style={layerStyle}>
            <PageTextLayer page={page} baseW={box.baseW} baseH={box.baseH} active={textTool} />
          </div>
        )}
        <div className={`page-content page-interactive${textTool ? " pass-through" : ""}`} style={layerStyle}>
          <svg
            ref={pointer.surfaceRef}
            className="overlay-svg"
            width={box.baseW}
            height={box.baseH}
            overflow="visible"
            role="presentation"
            {...pointer.handlers}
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
            {multiply.map((obj) => (
              <HitProxy key={obj.id} obj={obj} />
            ))}
            {objects.map((obj) =>
              usesMultiplyBlend(obj) ? null : (
                <ObjectView
                  key={obj.id}
                  obj={obj}
                  hidden={obj.id === editingTextId}
                  onAutoSize={onAutoSize}
                />
              ),
            )}
            {hits.map((hit) =>
              hit.rects.map((r, i) => (
                <rect
                  // biome-ignore lint/suspicious/noArrayIndexKey: a hit's rectangles, in order
                  key={`${search.hits.indexOf(hit)}-${i}`}
                  x={r.x}
                  y={r.y}
                  width={r.w}
                  height={r.h}
                  fill={hit === shownHit ? "#ff9800" : "#ffe36e"}
                  fillOpacity={0.45}
                  pointerEvents="none"
                />
              )),
            )}
            <SelectionFrame selected={selectedHere} unit={unit} />
            <GestureFeedback
              feedback={pointer.feedback}
              guides={pointer.guides}
              placement={placement}
              options={options}
              unit={unit}
            />
          </svg>
          {editing?.type === "text" && (
            <TextEditor
              key={editing.id}
              docId={docId}
              pageIndex={index}
              obj={editing}
              cover={untouchedLine?.cover}
            />
          )}
        </div>
        <DecorationsLayer items={over} {...deco} />
      </div>
      <div className="page-label">{index + 1}</div>
    </div>
  );
});

/** A highlight is drawn below the text; this transparent box over it is what the pointer finds. */
function HitProxy({ obj }: { obj: Obj }) {
  return (
    <g data-obj={obj.id} transform={svgMatrix(objectMatrix(obj.x, obj.y, obj.w, obj.h, obj.rotation ?? 0))}>
      <rect width={Math.max(obj.w, 1)} height={Math.max(obj.h, 1)} fill="transparent" />
    </g>
  );
}
