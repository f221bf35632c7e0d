import { ColorRow, Field, NumberInput, TextField, Toggle } from "../../shell/atoms";
import { useTranslate } from "../../shell/i18n/translate";
import { persistSettings } from "../../shell/settings";
import { appStore } from "../../shell/store";
import { FontPicker } from "../fonts/FontPicker";
import { type ToolOptions as Options, type ToolId, useViewStore, viewStore } from "../viewState";
import { Slider } from "./controls";
import { DashSelect, MARKUP_SWATCHES, MarkupStyleControl } from "./kindSections";

export const TOOLS_WITH_OPTIONS: ReadonlySet<ToolId> = new Set<ToolId>([
  "text",
  "rect",
  "ellipse",
  "line",
  "arrow",
  "pen",
  "highlighter",
  "markup",
  "redact",
  "redactText",
  "note",
]);

const HIGHLIGHTER_SWATCHES = MARKUP_SWATCHES.slice(0, 5);
const REDACT_SWATCHES = ["#000000", "#ffffff", "#424242"];

const HINTS: Partial<Record<ToolId, string>> = {
  text: "hint.text",
  rect: "hint.shapes",
  ellipse: "hint.shapes",
  line: "hint.shapes",
  arrow: "hint.shapes",
  pen: "hint.draw",
  highlighter: "hint.draw",
  markup: "hint.markup",
  redact: "hint.redact",
  redactText: "hint.redactText",
  note: "hint.note",
};

/** The shared options new objects are made from, for the active tool; no undo step. */
export function ToolOptions({ tool }: { tool: ToolId }) {
  const t = useTranslate();
  const options = useViewStore((s) => s.options);
  const set = (partial: Partial<Options>) => viewStore.setOptions(partial);
  return (
    <>
      <h3>{t(`tool.${tool}`)}</h3>
      <Controls tool={tool} options={options} set={set} />
      <p className="hint">{t(HINTS[tool] ?? "hint.draw")}</p>
    </>
  );
}

function Controls({
  tool,
  options,
  set,
}: {
  tool: ToolId;
  options: Options;
  set: (p: Partial<Options>) => void;
}) {
  const t = useTranslate();
  const stabilizer = appStore((s) => s.settings.stabilizer);
  const keepColor = (apply: (color: string) => void) => (color: string | null) => {
    if (color) apply(color);
  };
  switch (tool) {
    case "text":
      return (
        <>
          <Field label={t("props.font")}>
            <FontPicker value={options.fontId} onChange={(fontId) => set({ fontId })} />
          </Field>
          <Field label={t("props.size")}>
            <NumberInput
              width={60}
              min={2}
              max={400}
              value={options.fontSize}
              aria-label={t("props.size")}
              onChange={(fontSize) => set({ fontSize })}
            />
          </Field>
          <Field label={t("props.color")}>
            <ColorRow value={options.textColor} onChange={keepColor((textColor) => set({ textColor }))} />
          </Field>
        </>
      );
    case "rect":
    case "ellipse":
    case "line":
    case "arrow":
      return (
        <>
          <Field label={t("props.stroke")}>
            <ColorRow
              value={options.strokeColor}
              onChange={keepColor((strokeColor) => set({ strokeColor }))}
            />
          </Field>
          <Field label={t("props.strokeWidth")}>
            <NumberInput
              width={60}
              min={0.25}
              max={60}
              step={0.5}
              value={options.strokeWidth}
              aria-label={t("props.strokeWidth")}
              onChange={(strokeWidth) => set({ strokeWidth })}
            />
          </Field>
          <DashSelect value={options.dash} onChange={(dash) => set({ dash })} />
          {(tool === "rect" || tool === "ellipse") && (
            <Field label={t("props.fill")}>
              <ColorRow allowNone value={options.fillColor} onChange={(fillColor) => set({ fillColor })} />
            </Field>
          )}
        </>
      );
    case "pen":
    case "highlighter": {
      const pen = tool === "pen";
      return (
        <>
          <Field label={t("props.color")}>
            <ColorRow
              swatches={pen ? undefined : HIGHLIGHTER_SWATCHES}
              value={pen ? options.penColor : options.hlColor}
              onChange={keepColor((color) => set(pen ? { penColor: color } : { hlColor: color }))}
            />
          </Field>
          <Field label={t("props.strokeWidth")}>
            <NumberInput
              width={60}
              min={0.5}
              max={60}
              step={0.5}
              value={pen ? options.penWidth : options.hlWidth}
              aria-label={t("props.strokeWidth")}
              onChange={(width) => set(pen ? { penWidth: width } : { hlWidth: width })}
            />
          </Field>
          {!pen && (
            <Slider
              label={t("props.opacity")}
              min={0.1}
              max={1}
              step={0.05}
              value={options.hlOpacity}
              onChange={(hlOpacity) => set({ hlOpacity })}
            />
          )}
          <Slider
            label={t("props.stabilizer")}
            hint={t("hint.stabilizer")}
            min={0}
            max={1}
            step={0.1}
            value={stabilizer}
            onChange={(value) => {
              appStore.getState().setSettings({ stabilizer: value });
              persistSettings();
            }}
          />
          {pen && (
            <Toggle
              label={t("props.autoShapes")}
              checked={options.autoShapes}
              onChange={(autoShapes) => set({ autoShapes })}
            />
          )}
        </>
      );
    }
    case "markup":
      return (
        <>
          <Field label={t("props.color")}>
            <ColorRow
              swatches={MARKUP_SWATCHES}
              value={options.markupColor}
              onChange={keepColor((markupColor) => set({ markupColor }))}
            />
          </Field>
          <MarkupStyleControl value={options.markupStyle} onChange={(markupStyle) => set({ markupStyle })} />
        </>
      );
    case "redact":
    case "redactText":
      return (
        <>
          <div className="banner danger small">{t("redact.toolInfo")}</div>
          <Field label={t("props.fill")}>
            <ColorRow
              swatches={REDACT_SWATCHES}
              value={options.redactColor}
              onChange={keepColor((redactColor) => set({ redactColor }))}
            />
          </Field>
          <Field label={t("redact.overlayText")}>
            <TextField
              value={options.redactText}
              placeholder={t("redact.overlayPlaceholder")}
              aria-label={t("redact.overlayText")}
              onChange={(redactText) => set({ redactText })}
            />
          </Field>
        </>
      );
    default:
      return null;
  }
}
