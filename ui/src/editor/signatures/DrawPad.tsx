import { useRef, useState } from "react";
import type { Signature } from "../../shell/api";
import { ColorRow, Segmented } from "../../shell/atoms";
import { translate, useTranslate } from "../../shell/i18n/translate";
import { newId } from "../../shell/ids";
import { type DrawnPoint, inkSignature } from "./inkSignature";
import { NameAndUse } from "./NameAndUse";

const PAD_W = 520;
const PAD_H = 180;
const INK_SWATCHES = ["#000000", "#1a237e", "#1e88e5"];
type Thickness = "thin" | "medium" | "thick";
const WIDTHS: Record<Thickness, number> = { thin: 1.5, medium: 2.5, thick: 4 };

/** A pad to draw a signature on with the pointer; strokes are kept in the pad's pixels. */
export function DrawPad({ onUse }: { onUse: (signature: Signature, keep: boolean) => void }) {
  const t = useTranslate();
  const [strokes, setStrokes] = useState<DrawnPoint[][]>([]);
  const [color, setColor] = useState("#1a237e");
  const [thickness, setThickness] = useState<Thickness>("medium");
  const [name, setName] = useState(() => translate("sig.defaultName"));
  const [keep, setKeep] = useState(true);
  const drawing = useRef(false);
  const width = WIDTHS[thickness];

  const at = (e: React.PointerEvent<SVGSVGElement>): DrawnPoint => {
    const box = e.currentTarget.getBoundingClientRect();
    return {
      x: ((e.clientX - box.left) * PAD_W) / box.width,
      y: ((e.clientY - box.top) * PAD_H) / box.height,
    };
  };

  const onDown = (e: React.PointerEvent<SVGSVGElement>) => {
    if (e.button !== 0) return;
    e.currentTarget.setPointerCapture?.(e.pointerId);
    drawing.current = true;
    // Read before the updater runs: React may run it after the event is over, with no target left.
    const point = at(e);
    setStrokes((list) => [...list, [point]]);
  };
  const onMove = (e: React.PointerEvent<SVGSVGElement>) => {
    if (!drawing.current) return;
    const point = at(e);
    setStrokes((list) => [...list.slice(0, -1), [...(list.at(-1) ?? []), point]]);
  };
  const onEnd = () => {
    drawing.current = false;
  };

  const use = () => {
    const signature = inkSignature(newId(), name, strokes, color, width);
    if (signature) onUse(signature, keep);
  };

  return (
    <div className="signature-draw">
      <svg
        className="draw-pad"
        viewBox={`0 0 ${PAD_W} ${PAD_H}`}
        role="img"
        aria-label={t("sig.draw")}
        onPointerDown={onDown}
        onPointerMove={onMove}
        onPointerUp={onEnd}
        onPointerCancel={onEnd}
        onLostPointerCapture={onEnd}
      >
        <line x1={24} x2={PAD_W - 24} y1={PAD_H - 36} y2={PAD_H - 36} className="draw-pad-line" />
        {strokes.map((stroke, i) => (
          <polyline
            // biome-ignore lint/suspicious/noArrayIndexKey: strokes are only ever appended
            key={i}
            points={stroke.map((p) => `${p.x},${p.y}`).join(" ")}
            fill="none"
            stroke={color}
            strokeWidth={width}
            strokeLinecap="round"
            strokeLinejoin="round"
          />
        ))}
      </svg>
      <div className="row wrap">
        <Segmented<Thickness>
          aria-label={t("props.strokeWidth")}
          value={thickness}
          onChange={setThickness}
          options={[
            { value: "thin", label: t("sig.thin") },
            { value: "medium", label: t("sig.medium") },
            { value: "thick", label: t("sig.thick") },
          ]}
        />
        <ColorRow
          swatches={INK_SWATCHES}
          value={color}
          onChange={(value) => {
            if (value) setColor(value);
          }}
        />
        <div className="grow" />
        <button
          type="button"
          className="btn sm"
          disabled={strokes.length === 0}
          onClick={() => setStrokes([])}
        >
          {t("sig.clear")}
        </button>
      </div>
      <NameAndUse
        name={name}
        onName={setName}
        keep={keep}
        onKeep={setKeep}
        ready={strokes.length > 0}
        onUse={use}
      />
    </div>
  );
}
