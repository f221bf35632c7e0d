// The selection on one page: thin bounds for several or locked objects, the end points of one
// line, or the frame of one object with its turning knob and resize handles. Sizes are in units,
// so they keep their size on screen at any zoom.

import type { Obj } from "../../shell/model";
import { matApply, objectBounds, objectMatrix, pointsBounds } from "../geometry";
import { svgMatrix } from "./drawing";

const BLUE = "#2f6bff";

const CURSORS: Record<string, string> = {
  nw: "nwse-resize",
  se: "nwse-resize",
  ne: "nesw-resize",
  sw: "nesw-resize",
  n: "ns-resize",
  s: "ns-resize",
  e: "ew-resize",
  w: "ew-resize",
};

/** The resize handles an object shows, by name and anchor in its own box. */
export function resizeHandles(obj: Obj): { name: string; x: number; y: number }[] {
  if (obj.type === "highlight") return [];
  if (obj.type === "note") return [{ name: "se", x: obj.w, y: obj.h }];
  const { w, h } = obj;
  const all = [
    { name: "nw", x: 0, y: 0 },
    { name: "n", x: w / 2, y: 0 },
    { name: "ne", x: w, y: 0 },
    { name: "e", x: w, y: h / 2 },
    { name: "se", x: w, y: h },
    { name: "s", x: w / 2, y: h },
    { name: "sw", x: 0, y: h },
    { name: "w", x: 0, y: h / 2 },
  ];
  return obj.type === "text" ? all.filter((handle) => handle.name !== "n" && handle.name !== "s") : all;
}

export function SelectionFrame({ selected, unit }: { selected: readonly Obj[]; unit: number }) {
  const [only] = selected;
  if (!only) return null;
  if (selected.length > 1 || only.locked) return <BoundsFrame selected={selected} unit={unit} />;
  if (only.type === "shape" && (only.shape === "line" || only.shape === "arrow"))
    return <EndPoints obj={only} unit={unit} />;
  return <ObjectFrame obj={only} unit={unit} />;
}

function BoundsFrame({ selected, unit }: { selected: readonly Obj[]; unit: number }) {
  const bounds = selected.map((o) => ({ id: o.id, ...objectBounds(o) }));
  const all = pointsBounds(
    bounds.flatMap((b) => [
      { x: b.x, y: b.y },
      { x: b.x + b.w, y: b.y + b.h },
    ]),
  );
  const grow = 2 * unit;
  return (
    <g fill="none" pointerEvents="none">
      {bounds.map((b) => (
        <rect
          key={b.id}
          x={b.x}
          y={b.y}
          width={b.w}
          height={b.h}
          stroke={BLUE}
          strokeOpacity={0.5}
          strokeWidth={unit}
        />
      ))}
      <rect
        x={all.x - grow}
        y={all.y - grow}
        width={all.w + 2 * grow}
        height={all.h + 2 * grow}
        stroke={BLUE}
        strokeWidth={unit}
        strokeDasharray={`${5 * unit} ${3 * unit}`}
      />
    </g>
  );
}

function EndPoints({ obj, unit }: { obj: Obj & { type: "shape" }; unit: number }) {
  const m = objectMatrix(obj.x, obj.y, obj.w, obj.h, obj.rotation ?? 0);
  const p1 = obj.p1 ?? { x: 0, y: 0 };
  const p2 = obj.p2 ?? { x: 1, y: 1 };
  const a = matApply(m, p1.x * obj.w, p1.y * obj.h);
  const b = matApply(m, p2.x * obj.w, p2.y * obj.h);
  return (
    <g>
      <line
        x1={a.x}
        y1={a.y}
        x2={b.x}
        y2={b.y}
        stroke={BLUE}
        strokeWidth={unit}
        strokeDasharray={`${4 * unit} ${3 * unit}`}
        pointerEvents="none"
      />
      {[
        ["p1", a],
        ["p2", b],
      ].map(([name, p]) => {
        const at = p as { x: number; y: number };
        return (
          <circle
            key={name as string}
            data-handle={name}
            cx={at.x}
            cy={at.y}
            r={5.6 * unit}
            fill="#fff"
            stroke={BLUE}
            strokeWidth={1.5 * unit}
            style={{ cursor: "move" }}
          />
        );
      })}
    </g>
  );
}

function ObjectFrame({ obj, unit }: { obj: Obj; unit: number }) {
  const { w, h } = obj;
  const m = objectMatrix(obj.x, obj.y, w, h, obj.rotation ?? 0);
  const turns = obj.type !== "note" && obj.type !== "highlight";
  const side = 8 * unit;
  return (
    <g transform={svgMatrix(m)}>
      <rect width={w} height={h} fill="none" stroke={BLUE} strokeWidth={1.2 * unit} pointerEvents="none" />
      {turns && (
        <>
          <line
            x1={w / 2}
            y1={0}
            x2={w / 2}
            y2={-22 * unit}
            stroke={BLUE}
            strokeWidth={unit}
            pointerEvents="none"
          />
          <circle
            data-handle="rot"
            cx={w / 2}
            cy={-22 * unit}
            r={4.8 * unit}
            fill="#fff"
            stroke={BLUE}
            strokeWidth={1.5 * unit}
            style={{ cursor: "grab" }}
          />
        </>
      )}
      {resizeHandles(obj).map((handle) => (
        <rect
          key={handle.name}
          data-handle={handle.name}
          x={handle.x - side / 2}
          y={handle.y - side / 2}
          width={side}
          height={side}
          rx={1.6 * unit}
          fill="#fff"
          stroke={BLUE}
          strokeWidth={1.5 * unit}
          style={{ cursor: CURSORS[handle.name] }}
        />
      ))}
    </g>
  );
}
