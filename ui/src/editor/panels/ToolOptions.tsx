import { Field, TextField, Toggle } from "../../shell/atoms";
import { useTranslate } from "../../shell/i18n/translate";
import { persistSettings } from "../../shell/settings";
import { appStore } from "../../shell/store";
import { FontPicker } from "../fonts/FontPicker";
import { type ToolOptions as Options, type ToolId, useViewStore, viewStore } from "../viewState";
import { ColorField, NumberField, OptionalColorField, Slider } from "./controls";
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
  switch (tool) {
    case "text":
      return (
        <>
          <Field label={t("props.font")}>
            <FontPicker value={options.fontId} onChange={(fontId) => set({ fontId })} />
          </Field>
          <NumberField
            label={t("props.size")}
            min={2}
            max={400}
            value={options.fontSize}
            onChange={(fontSize) => set({ fontSize })}
          />
          <ColorField
            label={t("props.color")}
            value={options.textColor}
            onChange={(textColor) => set({ textColor })}
          />
        </>
      );
    case "rect":
    case "ellipse":
    case "line":
    case "arrow":
      return (
        <>
          <ColorField
            label={t("props.stroke")}
            value={options.strokeColor}
            onChange={(strokeColor) => set({ strokeColor })}
          />
          <NumberField
            label={t("props.strokeWidth")}
            min={0.25}
            max={60}
            step={0.5}
            value={options.strokeWidth}
            onChange={(strokeWidth) => set({ strokeWidth })}
          />
          <DashSelect value={options.dash} onChange={(dash) => set({ dash })} />
          {(tool === "rect" || tool === "ellipse") && (
            <OptionalColorField
              label={t("props.fill")}
              value={options.fillColor}
              onChange={(fillColor) => set({ fillColor })}
            />
          )}
        </>
      );
    case "pen":
    case "highlighter": {
      const pen = tool === "pen";
      return (
        <>
          <ColorField
            label={t("props.color")}
            swatches={pen ? undefined : HIGHLIGHTER_SWATCHES}
            value={pen ? options.penColor : options.hlColor}
            onChange={(color) => set(pen ? { penColor: color } : { hlColor: color })}
          />
          <NumberField
            label={t("props.strokeWidth")}
            min={0.5}
            max={60}
            step={0.5}
            value={pen ? options.penWidth : options.hlWidth}
            onChange={(width) => set(pen ? { penWidth: width } : { hlWidth: width })}
          />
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
          <ColorField
            label={t("props.color")}
            swatches={MARKUP_SWATCHES}
            value={options.markupColor}
            onChange={(markupColor) => set({ markupColor })}
          />
          <MarkupStyleControl value={options.markupStyle} onChange={(markupStyle) => set({ markupStyle })} />
        </>
      );
    case "redact":
    case "redactText":
      return (
        <>
          <div className="banner danger small">{t("redact.toolInfo")}</div>
          <ColorField
            label={t("props.fill")}
            swatches={REDACT_SWATCHES}
            value={options.redactColor}
            onChange={(redactColor) => set({ redactColor })}
          />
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
