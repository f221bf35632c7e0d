// Every setting of a bundle, in six sections. Each edit is one step of the bundle's history; quick
// typing into one text or measure field merges into one step.

import { Bookmark, ChevronDown, ChevronLeft, ChevronRight } from "lucide-react";
import { memo, type ReactNode, useCallback, useMemo, useState } from "react";
import { FontPicker } from "../editor/fonts/FontPicker";
import { ColorRow, Field, NumberInput, Segmented, SelectBox, TextField, Toggle } from "../shell/atoms";
import { openMenuFrom } from "../shell/contextMenu";
import { useTranslate } from "../shell/i18n/translate";
import { promptText } from "../shell/modal";
import { appStore } from "../shell/store";
import { chooseCoverTemplate } from "./bundle";
import { formatExhibitNumber } from "./numbering";
import { deletePreset, savePreset, setDefaultAnnexSettings } from "./presets";
import {
  type AnnexSettings,
  type NumberStyle,
  type PagePosition,
  type StampMode,
  type TextAlign,
  type TocPageRef,
  withDefaultSettings,
} from "./settings";

const MM_PER_POINT = 25.4 / 72;
const COVER_SWATCHES = ["#000000", "#1a237e", "#0d47a1", "#b71c1c", "#1b5e20"];

function Section(props: {
  title: string;
  open: boolean;
  onToggle: () => void;
  dimmed?: boolean;
  children: ReactNode;
}) {
  const rtl = document.documentElement.dir === "rtl";
  const Closed = rtl ? ChevronLeft : ChevronRight;
  return (
    <section className={props.dimmed ? "annex-section dimmed" : "annex-section"}>
      <button
        type="button"
        className="annex-section-head"
        aria-expanded={props.open}
        onClick={props.onToggle}
      >
        {props.open ? <ChevronDown size={16} /> : <Closed size={16} />}
        {props.title}
      </button>
      {props.open && <div className="annex-section-body">{props.children}</div>}
    </section>
  );
}

/** The font list is long: it is drawn again only when the bundle's font changes, not on every keystroke. */
const BundleFont = memo(function BundleFont(props: { annexId: string; fontId: string; label: string }) {
  const { annexId } = props;
  const choose = useCallback(
    (fontId: string) =>
      appStore.getState().commitAnnex(annexId, (project) => {
        project.settings.fontId = fontId;
      }),
    [annexId],
  );
  return <FontPicker aria-label={props.label} value={props.fontId} onChange={choose} />;
});

/**
 * The example labels under the numbering settings, each isolated in its own direction: a Hebrew label
 * in an English line would otherwise take the commas and the next label's number into its own run.
 */
export function exampleLabels(settings: AnnexSettings): string {
  const labels = [1, 2, 3].map((k) => {
    const n = settings.startNumber - 1 + k;
    const number = settings.hierarchical
      ? `${formatExhibitNumber(1, settings.numberStyle === "arabic" ? "hebrew" : settings.numberStyle)}/${n}`
      : formatExhibitNumber(n, settings.numberStyle, settings.hebrewPunctuation);
    return `\u2068${`${settings.labelPrefix} ${number}`.trim()}\u2069`;
  });
  return labels.join(", ");
}

export function SettingsForm({ annexId }: { annexId: string }) {
  const t = useTranslate();
  const stored = appStore((s) => s.annexes[annexId]?.project.settings) as Partial<AnnexSettings> | undefined;
  const settings = useMemo(() => (stored ? withDefaultSettings(stored) : undefined), [stored]);
  const docs = appStore((s) => s.docs);
  const [open, setOpen] = useState(0);
  if (!settings) return null;
  const set = (patch: Partial<AnnexSettings>, merge?: string) =>
    appStore.getState().commitAnnex(
      annexId,
      (project) => {
        Object.assign(project.settings, patch);
      },
      merge === undefined ? undefined : `set-${merge}`,
    );
  const section = (index: number, title: string, children: ReactNode, dimmed = false) => (
    <Section
      title={title}
      open={open === index}
      onToggle={() => setOpen(open === index ? -1 : index)}
      dimmed={dimmed}
    >
      {children}
    </Section>
  );
  const text = (label: string, key: keyof AnnexSettings, merge: string, hint?: string) => (
    <Field label={label} hint={hint}>
      <TextField
        dir="auto"
        aria-label={label}
        value={String(settings[key] ?? "")}
        onChange={(v) => set({ [key]: v }, merge)}
      />
    </Field>
  );
  const number = (label: string, key: keyof AnnexSettings, min: number, max: number, suffix?: string) => (
    <Field label={label}>
      <NumberInput
        aria-label={label}
        value={Number(settings[key])}
        min={min}
        max={max}
        suffix={suffix}
        onChange={(v) => set({ [key]: v })}
      />
    </Field>
  );
  const mm = (label: string, key: keyof AnnexSettings, min: number, max: number, merge: string) => (
    <Field label={label}>
      <NumberInput
        aria-label={label}
        value={Math.round(Number(settings[key]) * MM_PER_POINT)}
        min={min}
        max={max}
        suffix="mm"
        onChange={(v) => set({ [key]: v / MM_PER_POINT }, merge)}
      />
    </Field>
  );
  const toggle = (label: string, key: keyof AnnexSettings) => (
    <Toggle label={label} checked={settings[key] === true} onChange={(v) => set({ [key]: v })} />
  );
  const topPositions: PagePosition[] = ["topRight", "topCenter", "topLeft"];
  const allPositions: PagePosition[] = [...topPositions, "bottomRight", "bottomCenter", "bottomLeft"];
  const template = settings.coverTemplateDoc;
  const templateName =
    template === null
      ? t("annex.coverTemplateNone")
      : (docs[template]?.model.name ?? t("annex.coverTemplateMissing"));

  const presetMenu = (event: React.MouseEvent<HTMLElement>) => {
    const presets = appStore.getState().settings.annexPresets;
    openMenuFrom(event.currentTarget, [
      ...presets.map((preset) => ({
        label: t("annex.applyPreset", { name: preset.name }),
        // A template carries no cover template, so applying one clears the bundle's.
        run: () => set({ ...(preset.settings as Partial<AnnexSettings>), coverTemplateDoc: null }),
      })),
      ...(presets.length > 0 ? [{ separator: true }] : []),
      {
        label: t("annex.savePreset"),
        run: () =>
          void promptText({ title: t("annex.savePreset"), label: t("annex.presetName"), value: "" }).then(
            (name) => name?.trim() && savePreset(name.trim(), settings),
          ),
      },
      { label: t("annex.setDefault"), run: () => setDefaultAnnexSettings(settings) },
      ...presets.map((preset) => ({
        label: t("annex.deletePreset", { name: preset.name }),
        danger: true,
        run: () => deletePreset(preset.name),
      })),
    ]);
  };

  return (
    <div className="annex-settings">
      <button type="button" className="btn annex-presets" onClick={presetMenu}>
        <Bookmark size={14} /> {t("annex.presets")}
      </button>
      {section(
        0,
        t("annex.sNumbering"),
        <>
          {text(t("annex.prefix"), "labelPrefix", "prefix")}
          <Field label={t("annex.numberStyle")}>
            <SelectBox<NumberStyle>
              aria-label={t("annex.numberStyle")}
              value={settings.numberStyle}
              onChange={(numberStyle) => set({ numberStyle })}
              options={[
                { value: "arabic", label: t("annex.styleArabic") },
                { value: "hebrew", label: t("annex.styleHebrew") },
                { value: "latinUpper", label: t("annex.styleLatin") },
                { value: "romanUpper", label: t("annex.styleRoman") },
              ]}
            />
          </Field>
          {number(t("annex.startNumber"), "startNumber", 1, 9999)}
          {settings.numberStyle === "hebrew" && toggle(t("annex.geresh"), "hebrewPunctuation")}
          {toggle(t("annex.hierarchical"), "hierarchical")}
          <p className="hint">
            {t("annex.example")}: {exampleLabels(settings)}
          </p>
          <Field label={t("annex.fontId")}>
            <BundleFont annexId={annexId} fontId={settings.fontId} label={t("annex.fontId")} />
          </Field>
          <Field label={t("annex.direction")}>
            <Segmented<"rtl" | "ltr">
              aria-label={t("annex.direction")}
              value={settings.rtl ? "rtl" : "ltr"}
              onChange={(v) => set({ rtl: v === "rtl" })}
              options={[
                { value: "rtl", label: t("annex.rtl") },
                { value: "ltr", label: t("annex.ltr") },
              ]}
            />
          </Field>
        </>,
      )}
      {section(
        1,
        t("annex.sCovers"),
        <>
          {toggle(t("annex.coversEnable"), "covers")}
          {number(t("annex.labelSize"), "coverLabelSize", 8, 120)}
          {number(t("annex.titleSize"), "coverTitleSize", 8, 80)}
          <Field label={t("annex.coverLabelY")}>
            <NumberInput
              aria-label={t("annex.coverLabelY")}
              value={Math.round(settings.coverLabelY * 100)}
              min={2}
              max={90}
              suffix="%"
              onChange={(v) => set({ coverLabelY: v / 100 }, "cly")}
            />
          </Field>
          {mm(t("annex.coverMargin"), "coverMargin", 0, 70, "cm")}
          <Field label={t("annex.coverAlign")}>
            <Segmented<TextAlign>
              aria-label={t("annex.coverAlign")}
              value={settings.coverAlign}
              onChange={(coverAlign) => set({ coverAlign })}
              options={[
                { value: "right", label: t("annex.alignRight") },
                { value: "center", label: t("annex.alignCenter") },
                { value: "left", label: t("annex.alignLeft") },
              ]}
            />
          </Field>
          <Field label={t("annex.coverColor")}>
            <ColorRow
              value={settings.coverColor}
              swatches={COVER_SWATCHES}
              onChange={(coverColor) => coverColor && set({ coverColor }, "cc")}
            />
          </Field>
          <Field label={t("annex.coverTemplate")} hint={t("annex.coverTemplateHint")}>
            <span className="annex-template">
              <span>{templateName}</span>
              <button type="button" className="btn" onClick={() => void chooseCoverTemplate(annexId)}>
                {t("annex.coverTemplateChoose")}
              </button>
              {template !== null && (
                <button type="button" className="btn" onClick={() => set({ coverTemplateDoc: null })}>
                  {t("annex.coverTemplateClear")}
                </button>
              )}
            </span>
          </Field>
          {toggle(t("annex.coverShowPage"), "coverShowPage")}
          {settings.coverShowPage && text(t("annex.coverPageText"), "coverPageText", "cpt")}
          {toggle(t("annex.groupSeparators"), "groupSeparators")}
        </>,
        !settings.covers,
      )}
      {section(
        2,
        t("annex.sStamp"),
        <>
          {toggle(t("annex.stampEnable"), "stamp")}
          {text(t("annex.stampText"), "stampText", "st", t("annex.stampTextHint"))}
          {number(t("annex.size"), "stampSize", 6, 48)}
          <Field label={t("annex.position")}>
            <SelectBox<PagePosition>
              aria-label={t("annex.position")}
              value={settings.stampPosition}
              onChange={(stampPosition) => set({ stampPosition })}
              options={topPositions.map((value) => ({ value, label: t(`annex.${value}`) }))}
            />
          </Field>
          <Field label={t("annex.stampMode")} hint={t(`annex.modeHint.${settings.stampMode}`)}>
            <SelectBox<StampMode>
              aria-label={t("annex.stampMode")}
              value={settings.stampMode}
              onChange={(stampMode) => set({ stampMode })}
              options={[
                { value: "auto", label: t("annex.modeAuto") },
                { value: "shrink", label: t("annex.modeShrink") },
                { value: "extend", label: t("annex.modeExtend") },
                { value: "overlay", label: t("annex.modeOverlay") },
              ]}
            />
          </Field>
          {toggle(t("annex.stampBoxed"), "stampBoxed")}
        </>,
        !settings.stamp,
      )}
      {section(
        3,
        t("annex.sToc"),
        <>
          {text(t("annex.tocTitle"), "tocTitle", "tt")}
          {number(t("annex.titleSize"), "tocTitleSize", 8, 60)}
          {number(t("annex.entrySize"), "tocEntrySize", 6, 30)}
          {text(t("annex.colLabel"), "tocColLabel", "c1")}
          {text(t("annex.colTitle"), "tocColTitle", "c2")}
          {text(t("annex.colPage"), "tocColPage", "c3")}
          <Field label={t("annex.tocPageRef")}>
            <Segmented<TocPageRef>
              aria-label={t("annex.tocPageRef")}
              value={settings.tocPageRef}
              onChange={(tocPageRef) => set({ tocPageRef })}
              options={[
                { value: "document", label: t("annex.refDocument") },
                { value: "cover", label: t("annex.refCover") },
              ]}
            />
          </Field>
          {toggle(t("annex.dotLeaders"), "tocDotLeaders")}
          {mm(t("annex.tocMargin"), "tocMargin", 4, 50, "tm")}
          <Field label={t("annex.tocRowGap")}>
            <NumberInput
              aria-label={t("annex.tocRowGap")}
              value={settings.tocRowGap}
              min={0}
              max={40}
              suffix="pt"
              onChange={(tocRowGap) => set({ tocRowGap }, "trg")}
            />
          </Field>
          {mm(t("annex.tocLabelWidth"), "tocLabelWidth", 10, 70, "tlw")}
          {toggle(t("annex.tocLinks"), "tocLinks")}
          {toggle(t("annex.crossLinks"), "crossLinks")}
        </>,
      )}
      {section(
        4,
        t("annex.sPageNumbers"),
        <>
          {toggle(t("annex.pnEnable"), "pageNumbers")}
          <Field label={t("annex.position")}>
            <SelectBox<PagePosition>
              aria-label={t("annex.position")}
              value={settings.pageNumberPosition}
              onChange={(pageNumberPosition) => set({ pageNumberPosition })}
              options={allPositions.map((value) => ({ value, label: t(`annex.${value}`) }))}
            />
          </Field>
          {number(t("annex.size"), "pageNumberSize", 5, 30)}
          {text(t("annex.pnFormat"), "pageNumberFormat", "pnf", t("annex.pnFormatHint"))}
          {number(t("annex.pnStartNumber"), "pageStartNumber", 0, 99999)}
          {number(t("annex.pnStartPage"), "pageStartPage", 1, 99999)}
          {toggle(t("annex.countCovers"), "countCovers")}
          {toggle(t("annex.countToc"), "countToc")}
          {toggle(t("annex.restart"), "restartEachAnnex")}
          {toggle(t("annex.pageLabels"), "writePageLabels")}
          <p className="hint">{t("annex.numberingHint")}</p>
        </>,
      )}
      {section(
        5,
        t("annex.sOutput"),
        <>
          {toggle(t("annex.bookmarks"), "bookmarks")}
          {toggle(t("annex.sourceBookmarks"), "sourceBookmarks")}
          {toggle(t("annex.fitA4"), "fitToA4")}
          <Field label={t("annex.compression")}>
            <Segmented<"none" | "standard" | "strong">
              aria-label={t("annex.compression")}
              value={settings.compression.level}
              onChange={(level) => set({ compression: { ...settings.compression, level } })}
              options={[
                { value: "none", label: t("annex.compNone") },
                { value: "standard", label: t("annex.compStandard") },
                { value: "strong", label: t("annex.compStrong") },
              ]}
            />
          </Field>
          <Toggle
            label={t("annex.split")}
            checked={settings.splitMb !== null}
            onChange={(on) => set({ splitMb: on ? 10 : null })}
          />
          {settings.splitMb !== null && (
            <Field label={t("annex.splitLimit")}>
              <NumberInput
                aria-label={t("annex.splitLimit")}
                value={settings.splitMb}
                min={1}
                max={2000}
                suffix="MB"
                onChange={(splitMb) => set({ splitMb })}
              />
            </Field>
          )}
        </>,
      )}
    </div>
  );
}
