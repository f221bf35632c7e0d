// Draws one page object in page units, in the group that places it; the page view hands each
// object its own view, so an edit of one object draws that one again and no other.

import { memo, useEffect } from "react";
import type {
  HighlightObj,
  ImageObj,
  InkObj,
  NoteObj,
  Obj,
  RedactionObj,
  ShapeObj,
  TextObj,
} from "../../shell/model";
import { objectMatrix, type Point } from "../geometry";
import { arrowHead, dashPattern, inkPathData, svgMatrix } from "./drawing";
import { useAssetUrl, useTextPreview } from "./useRender";

export type AutoSize = (id: string, w: number, h: number) => void;

interface ObjectViewProps {
  obj: Obj;
  hidden?: boolean;
  onAutoSize?: AutoSize;
}

/** Highlights and highlighter ink are blended by multiplication, so the page's text shows through. */
export function usesMultiplyBlend(obj: Obj): boolean {
  return (
    (obj.type === "highlight" && (obj.style ?? "highlight") === "highlight") ||
    (obj.type === "ink" && !!obj.highlighter)
  );
}

const isLinear = (obj: Obj) => obj.type === "shape" && (obj.shape === "line" || obj.shape === "arrow");

export const ObjectView = memo(function ObjectView({ obj, hidden, onAutoSize }: ObjectViewProps) {
  const m = objectMatrix(obj.x, obj.y, obj.w, obj.h, obj.rotation ?? 0);
  return (
    <g transform={svgMatrix(m)} data-obj={obj.id} visibility={hidden ? "hidden" : undefined}>
      {!isLinear(obj) && <rect width={Math.max(obj.w, 1)} height={Math.max(obj.h, 1)} fill="transparent" />}
      <Drawing obj={obj} onAutoSize={onAutoSize} />
    </g>
  );
});

function Drawing({ obj, onAutoSize }: { obj: Obj; onAutoSize?: AutoSize }) {
  switch (obj.type) {
    case "text":
      return <TextDrawing obj={obj} onAutoSize={onAutoSize} />;
    case "shape":
      return <ShapeDrawing obj={obj} />;
    case "ink":
      return <InkDrawing obj={obj} />;
    case "image":
      return <ImageDrawing obj={obj} />;
    case "highlight":
      return <HighlightDrawing obj={obj} />;
    case "redaction":
      return <RedactionDrawing obj={obj} />;
    case "note":
      return <NoteDrawing obj={obj} />;
  }
}

const SIZE_EPSILON = 0.01;

function TextDrawing({ obj, onAutoSize }: { obj: TextObj; onAutoSize?: AutoSize }) {
  const preview = useTextPreview(obj, obj.w);
  const opacity = obj.opacity ?? 1;
  const w = preview && obj.autoWidth ? preview.width : obj.w;
  const h = preview ? Math.max(preview.height, obj.h) : obj.h;

  useEffect(() => {
    if (!preview || !onAutoSize) return;
    const newW = obj.autoWidth ? Math.max(preview.width, 4) : obj.w;
    const newH = preview.height;
    if (Math.abs(newW - obj.w) > SIZE_EPSILON || Math.abs(newH - obj.h) > SIZE_EPSILON)
      onAutoSize(obj.id, newW, newH);
  }, [preview, obj.w, obj.h, obj.autoWidth, obj.id, onAutoSize]);

  return (
    <>
      {obj.background && <rect width={w} height={h} fill={obj.background} fillOpacity={opacity} />}
      {obj.borderColor && (obj.borderWidth ?? 0) > 0 && (
        <rect
          width={w}
          height={h}
          fill="none"
          stroke={obj.borderColor}
          strokeOpacity={opacity}
          strokeWidth={obj.borderWidth}
        />
      )}
      {preview && <path d={preview.path} fill={obj.color ?? "#000000"} fillOpacity={opacity} />}
      {obj.text === "" && (
        <rect
          width={w}
          height={h}
          fill="none"
          stroke="#8a93a3"
          strokeDasharray="3 3"
          vectorEffect="non-scaling-stroke"
        />
      )}
    </>
  );
}

function ShapeDrawing({ obj }: { obj: ShapeObj }) {
  const opacity = obj.opacity ?? 1;
  const width = obj.strokeWidth ?? 0;
  const stroked = obj.strokeColor && width > 0 ? obj.strokeColor : "none";
  const common = {
    stroke: stroked,
    strokeWidth: width,
    strokeOpacity: opacity,
    strokeDasharray: dashPattern(obj.dash, width),
    strokeLinecap: obj.dash === "dotted" ? ("round" as const) : ("butt" as const),
    strokeLinejoin: "round" as const,
    fill: obj.fillColor ?? "none",
    fillOpacity: opacity * (obj.fillOpacity ?? 1),
  };
  if (obj.shape === "rect") {
    const radius = Math.min(obj.cornerRadius ?? 0, obj.w / 2, obj.h / 2);
    const rounded = radius > 0.01 ? radius : undefined;
    return <rect width={obj.w} height={obj.h} rx={rounded} ry={rounded} {...common} />;
  }
  if (obj.shape === "ellipse")
    return <ellipse cx={obj.w / 2} cy={obj.h / 2} rx={obj.w / 2} ry={obj.h / 2} {...common} />;
  return <LineDrawing obj={obj} common={common} />;
}

function LineDrawing({ obj, common }: { obj: ShapeObj; common: Record<string, unknown> }) {
  const p1 = obj.p1 ?? { x: 0, y: 0 };
  const p2 = obj.p2 ?? { x: 1, y: 1 };
  const a = { x: p1.x * obj.w, y: p1.y * obj.h };
  const b = { x: p2.x * obj.w, y: p2.y * obj.h };
  const width = obj.strokeWidth ?? 0;
  const colour = obj.strokeColor || "#000";
  const heads = [];
  let start: Point = a;
  let end: Point = b;
  if (obj.shape === "arrow") {
    const head = arrowHead(a, b, width);
    heads.push(head);
    end = head.shaftEnd;
    if (obj.arrowStart) {
      const back = arrowHead(b, a, width);
      heads.push(back);
      start = back.shaftEnd;
    }
  }
  return (
    <>
      <line
        x1={start.x}
        y1={start.y}
        x2={end.x}
        y2={end.y}
        {...common}
        fill="none"
        stroke={colour}
        strokeLinecap="round"
      />
      {heads.map((head, i) => (
        <polygon
          // biome-ignore lint/suspicious/noArrayIndexKey: at most two heads, in a fixed order
          key={i}
          points={[head.tip, head.left, head.right].map((p) => `${p.x},${p.y}`).join(" ")}
          fill={colour}
          fillOpacity={obj.opacity ?? 1}
        />
      ))}
      <line x1={a.x} y1={a.y} x2={b.x} y2={b.y} stroke="transparent" strokeWidth={Math.max(10, width + 8)} />
    </>
  );
}

function InkDrawing({ obj }: { obj: InkObj }) {
  return (
    <>
      {obj.strokes.map((stroke, i) => (
        <path
          // biome-ignore lint/suspicious/noArrayIndexKey: strokes have no identity but their place
          key={i}
          d={inkPathData(stroke.map((p) => ({ x: p.x * obj.w, y: p.y * obj.h })))}
          fill="none"
          stroke={obj.color ?? "#000000"}
          strokeOpacity={obj.opacity ?? 1}
          strokeWidth={obj.strokeWidth ?? 2}
          strokeLinecap="round"
          strokeLinejoin="round"
        />
      ))}
    </>
  );
}

function ImageDrawing({ obj }: { obj: ImageObj }) {
  const url = useAssetUrl(obj.assetId);
  if (!url) return <rect width={obj.w} height={obj.h} fill="#eee" />;
  return (
    <image href={url} width={obj.w} height={obj.h} preserveAspectRatio="none" opacity={obj.opacity ?? 1} />
  );
}

function HighlightDrawing({ obj }: { obj: HighlightObj }) {
  const style = obj.style ?? "highlight";
  return (
    <g fill={obj.color ?? "#fdd835"} fillOpacity={obj.opacity ?? 1}>
      {obj.rects.map((r, i) => {
        const x = r.x * obj.w;
        const y = r.y * obj.h;
        const rw = r.w * obj.w;
        const rh = r.h * obj.h;
        const s = Math.max(0.07 * rh, 0.8);
        const top = style === "underline" ? y + rh - s : style === "strikeout" ? y + 0.55 * rh - s / 2 : y;
        // biome-ignore lint/suspicious/noArrayIndexKey: the rectangles are the object's, in order
        return <rect key={i} x={x} y={top} width={rw} height={style === "highlight" ? rh : s} />;
      })}
    </g>
  );
}

function RedactionDrawing({ obj }: { obj: RedactionObj }) {
  if (obj.textOnly)
    return (
      <>
        <rect width={obj.w} height={obj.h} fill="#ffffff" />
        <rect
          width={obj.w}
          height={obj.h}
          fill="none"
          stroke="#2f6bff"
          strokeOpacity={0.35}
          strokeWidth={1}
          strokeDasharray="2 3"
          vectorEffect="non-scaling-stroke"
        />
      </>
    );
  return (
    <>
      <rect width={obj.w} height={obj.h} fill={obj.fillColor ?? "#000000"} fillOpacity={0.82} />
      <rect width={obj.w} height={obj.h} fill="url(#qv-hatch)" />
      <rect
        width={obj.w}
        height={obj.h}
        fill="none"
        stroke="#e53935"
        strokeWidth={1}
        strokeDasharray="4 3"
        vectorEffect="non-scaling-stroke"
      />
      {obj.overlayText && (
        <text
          x={obj.w / 2}
          y={obj.h / 2}
          fill="#fff"
          fontSize={Math.max(4, Math.min(14, 0.6 * obj.h))}
          textAnchor="middle"
          dominantBaseline="middle"
          fontFamily="Arial"
        >
          {obj.overlayText}
        </text>
      )}
    </>
  );
}

function NoteDrawing({ obj }: { obj: NoteObj }) {
  const { w, h } = obj;
  const r = Math.max(0.3 * Math.min(w, h), 2);
  return (
    <g stroke="#59501a" strokeWidth={0.8}>
      <path d={`M0 0L${w} 0L${w} ${h - r}L${w - r} ${h}L0 ${h}Z`} fill={obj.color ?? "#ffd400"} />
      <path d={`M${w} ${h - r}L${w - r} ${h - r}L${w - r} ${h}`} fill="none" />
      {[1, 2, 3].map((k) => (
        <line key={k} x1={0.18 * w} y1={(h * k) / 4.5} x2={0.82 * w} y2={(h * k) / 4.5} />
      ))}
    </g>
  );
}
