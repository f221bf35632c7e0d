// What a running gesture shows on the page: the marquee, the stroke being drawn, the object being
// made, the frame of a pending placement and the snap guides. None of it takes the pointer.

import { normRect, type Point, type Rect } from "../geometry";
import type { Feedback, Guides } from "../tools/context";
import type { ToolOptions } from "../viewState";

const BLUE = "#2f6bff";
const GUIDE = "#ff2d95";
const FAR = 10000;

interface GestureFeedbackProps {
  feedback: Feedback | null;
  guides: Guides | null;
  placement: Rect | null;
  options: Readonly<ToolOptions>;
  unit: number;
}

export function GestureFeedback({ feedback, guides, placement, options, unit }: GestureFeedbackProps) {
  const dashed = `${4 * unit} ${3 * unit}`;
  return (
    <g pointerEvents="none">
      {feedback && <Running feedback={feedback} options={options} unit={unit} dashed={dashed} />}
      {placement && (
        <rect {...box(placement)} fill="rgba(47,107,255,0.08)" stroke={BLUE} strokeDasharray="4 3" />
      )}
      {guides?.y.map((y) => (
        <line key={`y${y}`} x1={-FAR} y1={y} x2={FAR} y2={y} stroke={GUIDE} strokeWidth={unit} />
      ))}
      {guides?.x.map((x) => (
        <line key={`x${x}`} x1={x} y1={-FAR} x2={x} y2={FAR} stroke={GUIDE} strokeWidth={unit} />
      ))}
    </g>
  );
}

const box = (r: Rect) => ({ x: r.x, y: r.y, width: r.w, height: r.h });
const polyline = (points: readonly Point[]) => points.map((p) => `${p.x},${p.y}`).join(" ");

function Running(props: {
  feedback: Feedback;
  options: Readonly<ToolOptions>;
  unit: number;
  dashed: string;
}) {
  const { feedback, options, unit, dashed } = props;
  if (feedback.kind === "marquee")
    return (
      <rect
        {...box(feedback.rect)}
        fill="rgba(47,107,255,0.08)"
        stroke={BLUE}
        strokeWidth={unit}
        strokeDasharray={dashed}
      />
    );
  if (feedback.kind === "stroke") {
    const pen = feedback.tool === "pen";
    return (
      <polyline
        points={polyline(feedback.points)}
        fill="none"
        strokeLinecap="round"
        strokeLinejoin="round"
        stroke={pen ? options.penColor : options.hlColor}
        strokeOpacity={pen ? 1 : options.hlOpacity}
        strokeWidth={pen ? options.penWidth : options.hlWidth}
        style={pen ? undefined : { mixBlendMode: "multiply" }}
      />
    );
  }
  const { tool, start, cur } = feedback;
  const r = normRect({ x: start.x, y: start.y, w: cur.x - start.x, h: cur.y - start.y });
  const shaped = {
    stroke: options.strokeColor,
    strokeWidth: options.strokeWidth,
    fill: options.fillColor ?? "none",
    fillOpacity: options.fillOpacity,
  };
  switch (tool) {
    case "rect":
      return <rect {...box(r)} {...shaped} />;
    case "ellipse":
      return <ellipse cx={r.x + r.w / 2} cy={r.y + r.h / 2} rx={r.w / 2} ry={r.h / 2} {...shaped} />;
    case "line":
    case "arrow":
      return (
        <line
          x1={start.x}
          y1={start.y}
          x2={cur.x}
          y2={cur.y}
          stroke={options.strokeColor}
          strokeWidth={options.strokeWidth}
        />
      );
    case "redact":
      return (
        <rect {...box(r)} fill={options.redactColor} fillOpacity={0.6} stroke="#e53935" strokeWidth={unit} />
      );
    default:
      return <rect {...box(r)} fill="none" stroke={BLUE} strokeWidth={unit} strokeDasharray={dashed} />;
  }
}
