import { type ReactNode, useLayoutEffect, useRef, useState } from "react";
import { api, errorText } from "../../shell/api";
import { Field, NumberInput, SelectBox, TextField, Toggle } from "../../shell/atoms";
import { useTranslate } from "../../shell/i18n/translate";
import { type Close, DialogFooter, Modal, openModal } from "../../shell/modal";
import type { HeaderFooter, NumberPosition, PageNumbering, Watermark } from "../../shell/model";
import { appStore } from "../../shell/store";
import { FontPicker } from "../fonts/FontPicker";
import { ColorField, NumberField, Slider } from "../panels/controls";
import { pickOneImage } from "../signatures/pickImage";
import {
  appliedDecorations,
  type DialogSections,
  FORMAT_PRESETS,
  NUMBER_STYLES,
  plainTemplate,
  type SectionName,
  sectionsOf,
  shownCaret,
  shownTemplate,
} from "./decorationDefaults";
import "./decorations.css";

type Tab = "numbers" | "header" | "watermark";
const POSITIONS: NumberPosition[] = [
  "topRight",
  "topCenter",
  "topLeft",
  "bottomRight",
  "bottomCenter",
  "bottomLeft",
];

/** Page numbers, header, footer and watermark of a document, stored as one undo step on Apply. */
export function openDecorationsDialog(docId: string): void {
  if (!appStore.getState().docs[docId]) return;
  void openModal<void>((close) => <DecorationsDialog docId={docId} close={close} />);
}

function DecorationsDialog({ docId, close }: { docId: string; close: Close<void> }) {
  const t = useTranslate();
  const entry = appStore((s) => s.docs[docId]);
  const fontId = appStore((s) => s.settings.defaultFontId || s.defaultFont);
  const [tab, setTab] = useState<Tab>("numbers");
  const [sections, setSections] = useState<DialogSections>(() =>
    sectionsOf(appStore.getState().docs[docId]?.model.decorations, fontId),
  );
  if (!entry) return null;

  const enable = (name: SectionName, on: boolean) =>
    setSections((s) => ({ ...s, enabled: { ...s.enabled, [name]: on } }));
  const change = <K extends SectionName>(name: K, patch: Partial<DialogSections["values"][K]>) =>
    setSections((s) => ({ ...s, values: { ...s.values, [name]: { ...s.values[name], ...patch } } }));

  // A section's switch, and its fields, shown faded and taking no input while it is off.
  const section = (name: SectionName, label: string, fields: ReactNode) => (
    <>
      <Toggle label={label} checked={sections.enabled[name]} onChange={(on) => enable(name, on)} />
      <fieldset
        className={`deco-fields${sections.enabled[name] ? "" : " off"}`}
        disabled={!sections.enabled[name]}
      >
        {fields}
      </fieldset>
    </>
  );

  const apply = () => {
    const decorations = appliedDecorations(sections);
    appStore.getState().commit(docId, (doc) => {
      doc.decorations = decorations;
    });
    close();
  };

  const mark = (on: boolean) => (on ? " ✓" : "");
  const tabs: { id: Tab; label: string }[] = [
    { id: "numbers", label: t("deco.pageNumbers") + mark(sections.enabled.pageNumbers) },
    {
      id: "header",
      label: t("deco.headerFooter") + mark(sections.enabled.header || sections.enabled.footer),
    },
    { id: "watermark", label: t("deco.watermark") + mark(sections.enabled.watermark) },
  ];

  return (
    <Modal
      title={t("deco.title")}
      size="wide"
      onClose={() => close()}
      footer={<DialogFooter onCancel={() => close()} onConfirm={apply} />}
    >
      <div className="deco-tabs" role="tablist">
        {tabs.map((item) => (
          <button
            key={item.id}
            type="button"
            role="tab"
            aria-selected={tab === item.id}
            className={`deco-tab${tab === item.id ? " on" : ""}`}
            onClick={() => setTab(item.id)}
          >
            {item.label}
          </button>
        ))}
      </div>
      {tab === "numbers" &&
        section(
          "pageNumbers",
          t("deco.enablePageNumbers"),
          <NumbersFields
            value={sections.values.pageNumbers}
            pageCount={entry.model.pages.length}
            onChange={(patch) => change("pageNumbers", patch)}
          />,
        )}
      {tab === "header" && (
        <>
          {section(
            "header",
            t("deco.enableHeader"),
            <LineFields value={sections.values.header} onChange={(patch) => change("header", patch)} />,
          )}
          <hr className="deco-sep" />
          {section(
            "footer",
            t("deco.enableFooter"),
            <LineFields value={sections.values.footer} onChange={(patch) => change("footer", patch)} />,
          )}
        </>
      )}
      {tab === "watermark" &&
        section(
          "watermark",
          t("deco.enableWatermark"),
          <WatermarkFields
            value={sections.values.watermark}
            onChange={(patch) => change("watermark", patch)}
          />,
        )}
    </Modal>
  );
}

/**
 * A hint that names a template's tokens: each token keeps its own direction, so that "{n}" keeps
 * its braces in place inside Hebrew.
 */
function TokenHint({ text }: { text: string }) {
  return (
    <span className="deco-tokens">
      {text.split(/(\{\w+\})/).map((part, index) =>
        index % 2 === 1 ? (
          // biome-ignore lint/suspicious/noArrayIndexKey: the pieces of one fixed text
          <bdi key={index} dir="ltr" className="deco-token">
            {part}
          </bdi>
        ) : (
          part
        ),
      )}
    </span>
  );
}

/**
 * A template's field: its tokens are shown isolated, so that "{n}" keeps its braces in place inside
 * Hebrew; what is stored is the plain text, and the caret stays where the user put it.
 */
function TemplateField(props: { value: string; onChange: (text: string) => void; label: string }) {
  const field = useRef<HTMLInputElement>(null);
  const caret = useRef<number | null>(null);
  const shown = shownTemplate(props.value);
  useLayoutEffect(() => {
    const node = field.current;
    if (!node || caret.current === null || document.activeElement !== node) return;
    const at = shownCaret(props.value, caret.current);
    node.setSelectionRange(at, at);
    caret.current = null;
  });
  return (
    <input
      ref={field}
      className="input"
      dir="auto"
      aria-label={props.label}
      value={shown}
      onChange={(event) => {
        const typed = event.target.value;
        caret.current = plainTemplate(typed.slice(0, event.target.selectionStart ?? typed.length)).length;
        props.onChange(plainTemplate(typed));
      }}
    />
  );
}

function NumbersFields(props: {
  value: PageNumbering;
  pageCount: number;
  onChange: (patch: Partial<PageNumbering>) => void;
}) {
  const t = useTranslate();
  const { value, onChange } = props;
  const format = value.format ?? "{n}";
  const preset = FORMAT_PRESETS.some((p) => p.value === format) ? format : "custom";
  return (
    <div className="deco-grid">
      <Field label={t("deco.position")}>
        <SelectBox<NumberPosition>
          aria-label={t("deco.position")}
          value={value.position ?? "bottomCenter"}
          onChange={(position) => onChange({ position })}
          options={POSITIONS.map((p) => ({ value: p, label: t(`pos.${p}`) }))}
        />
      </Field>
      <Field label={t("deco.format")} hint={<TokenHint text={t("deco.formatHint")} />}>
        <SelectBox
          aria-label={t("deco.format")}
          value={preset}
          onChange={(chosen) => {
            if (chosen !== "custom") onChange({ format: chosen });
          }}
          options={[...FORMAT_PRESETS, { value: "custom", label: t("deco.custom") }]}
        />
      </Field>
      <Field label={t("deco.customFormat")}>
        <TemplateField
          value={format}
          onChange={(text) => onChange({ format: text })}
          label={t("deco.customFormat")}
        />
      </Field>
      <Field label={t("deco.style")}>
        <SelectBox
          aria-label={t("deco.style")}
          value={value.style ?? "arabic"}
          onChange={(style) => onChange({ style })}
          options={[...NUMBER_STYLES]}
        />
      </Field>
      <NumberField
        label={t("deco.startPage")}
        min={1}
        max={Math.max(1, props.pageCount)}
        value={value.startPage ?? 1}
        onChange={(startPage) => onChange({ startPage: Math.round(startPage) })}
      />
      <NumberField
        label={t("deco.startNumber")}
        min={0}
        max={100000}
        value={value.startNumber ?? 1}
        onChange={(startNumber) => onChange({ startNumber: Math.round(startNumber) })}
      />
      <StyleFields value={value} sizes={[5, 48]} onChange={onChange} />
      <Field label="" hint={t("deco.pageLabelsHint")}>
        <Toggle
          label={t("deco.pageLabels")}
          checked={value.updatePageLabels ?? true}
          onChange={(updatePageLabels) => onChange({ updatePageLabels })}
        />
      </Field>
    </div>
  );
}

/** Font, size, distance from the edge and colour, shared by every section but the watermark. */
function StyleFields(props: {
  value: { fontId: string; fontSize?: number; margin?: number; color?: string };
  sizes: [number, number];
  onChange: (patch: { fontId?: string; fontSize?: number; margin?: number; color?: string }) => void;
}) {
  const t = useTranslate();
  const { value, onChange } = props;
  return (
    <>
      <Field label={t("props.font")}>
        <FontPicker value={value.fontId} onChange={(fontId) => onChange({ fontId })} />
      </Field>
      <div className="row">
        <NumberField
          label={t("props.size")}
          min={props.sizes[0]}
          max={props.sizes[1]}
          value={value.fontSize ?? 10}
          onChange={(fontSize) => onChange({ fontSize })}
        />
        <NumberField
          label={t("deco.margin")}
          min={0}
          max={200}
          value={value.margin ?? 20}
          onChange={(margin) => onChange({ margin })}
        />
      </div>
      <ColorField
        label={t("props.color")}
        value={value.color ?? "#000000"}
        onChange={(color) => onChange({ color })}
      />
    </>
  );
}

function PagesField({ value, onChange }: { value: string; onChange: (pages: string) => void }) {
  const t = useTranslate();
  return (
    <Field label={t("deco.pages")}>
      <TextField
        value={value}
        placeholder={t("insert.allPages")}
        onChange={onChange}
        aria-label={t("deco.pages")}
      />
    </Field>
  );
}

function LineFields({
  value,
  onChange,
}: {
  value: HeaderFooter;
  onChange: (patch: Partial<HeaderFooter>) => void;
}) {
  const t = useTranslate();
  // Each field stands where its text will print: the row runs from the start edge, so Hebrew
  // begins with the right-hand text and English with the left-hand one.
  const rightToLeft = appStore((s) => s.settings.language) === "he";
  const sides = rightToLeft ? (["right", "center", "left"] as const) : (["left", "center", "right"] as const);
  return (
    <div className="deco-grid">
      <div className="deco-line-texts">
        {sides.map((side) => (
          <Field key={side} label={t(`deco.${side}`)}>
            <TemplateField
              value={value[side] ?? ""}
              onChange={(text) => onChange({ [side]: text })}
              label={t(`deco.${side}`)}
            />
          </Field>
        ))}
        <span className="hint deco-line-hint">
          <TokenHint text={t("deco.tokensHint")} />
        </span>
      </div>
      <StyleFields value={value} sizes={[5, 40]} onChange={onChange} />
      <PagesField value={value.pages ?? ""} onChange={(pages) => onChange({ pages })} />
    </div>
  );
}

function WatermarkFields({
  value,
  onChange,
}: {
  value: Watermark;
  onChange: (patch: Partial<Watermark>) => void;
}) {
  const t = useTranslate();
  const chooseImage = async () => {
    const path = await pickOneImage();
    if (!path) return;
    try {
      const asset = await api.addAssetFromPath(path, false);
      appStore.getState().addAsset(asset.id, asset.width, asset.height);
      onChange({ imageAssetId: asset.id });
    } catch (error) {
      appStore.getState().toast("error", errorText(error));
    }
  };
  return (
    <div className="deco-grid">
      <Field label={t("deco.wmText")}>
        <TextField
          value={value.text ?? ""}
          onChange={(text) => onChange({ text })}
          aria-label={t("deco.wmText")}
        />
      </Field>
      <Field label={t("props.font")}>
        <FontPicker value={value.fontId} onChange={(fontId) => onChange({ fontId })} />
      </Field>
      <div className="row">
        <NumberField
          label={t("props.size")}
          min={8}
          max={300}
          value={value.fontSize ?? 72}
          onChange={(fontSize) => onChange({ fontSize })}
        />
        <NumberField
          label={t("deco.angle")}
          min={-180}
          max={180}
          suffix="°"
          value={value.angle ?? 45}
          onChange={(angle) => onChange({ angle })}
        />
      </div>
      <PagesField value={value.pages ?? ""} onChange={(pages) => onChange({ pages })} />
      <ColorField
        label={t("props.color")}
        value={value.color ?? "#c00000"}
        onChange={(color) => onChange({ color })}
      />
      <Slider
        label={t("props.opacity")}
        min={0.03}
        max={1}
        step={0.01}
        value={value.opacity ?? 0.18}
        onChange={(opacity) => onChange({ opacity })}
      />
      <Field label={t("deco.wmImage")}>
        <div className="row wrap">
          <button type="button" className="btn sm" onClick={() => void chooseImage()}>
            {t("deco.chooseImage")}
          </button>
          {value.imageAssetId && (
            <>
              <span className="small">{t("deco.imageWidth")}</span>
              <NumberInput
                width={56}
                min={5}
                max={100}
                suffix="%"
                value={Math.round((value.imageScale ?? 0.5) * 100)}
                aria-label={t("deco.imageWidth")}
                onChange={(percent) => onChange({ imageScale: percent / 100 })}
              />
              <button type="button" className="btn sm ghost" onClick={() => onChange({ imageAssetId: null })}>
                {t("common.remove")}
              </button>
            </>
          )}
        </div>
      </Field>
    </div>
  );
}
