import { FileDown, ShieldAlert } from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import { parsePageRanges } from "../editor/pageRanges";
import { Checkbox, Field, NumberInput, Segmented, TextField } from "../shell/atoms";
import { useTranslate } from "../shell/i18n/translate";
import { type Close, DialogFooter, Modal } from "../shell/modal";
import type { Compression, DocumentModel, ExportOptions, SanitizeOptions } from "../shell/model";
import { persistSettings } from "../shell/settings";
import { appStore } from "../shell/store";
import {
  documentFacts,
  type ExportPreset,
  initialExportOptions,
  proposedName,
  rememberedOf,
} from "./exportOptions";
import { annotationsRemoved, byKind, type ShownAnnotation, shownAnnotations } from "./shownAnnotations";

const SANITIZE_ORDER: (keyof SanitizeOptions)[] = [
  "metadata",
  "comments",
  "embeddedFiles",
  "javascript",
  "forms",
  "links",
];

interface ExportDialogProps {
  model: DocumentModel;
  preset?: ExportPreset;
  close: Close<{ opts: ExportOptions; name: string }>;
}

export function ExportDialog({ model, preset, close }: ExportDialogProps) {
  const t = useTranslate();
  const sources = appStore((s) => s.sources);
  const facts = useMemo(() => documentFacts(model, sources), [model, sources]);
  const [opts, setOpts] = useState(() =>
    initialExportOptions(appStore.getState().settings.exportDefaults, preset, facts.hasRedactions),
  );
  const [name, setName] = useState(() =>
    proposedName(model.name, facts.hasRedactions, t("export.redactedSuffix")),
  );
  const [shown, setShown] = useState<readonly ShownAnnotation[]>([]);
  useEffect(() => {
    let current = true;
    void shownAnnotations(model).then((found) => current && found.length > 0 && setShown(found));
    return () => {
      current = false;
    };
  }, [model]);
  const [mode, setMode] = useState<"all" | "range">(preset?.pages ? "range" : "all");
  const [rangeText, setRangeText] = useState(() => (preset?.pages ?? []).map((i) => i + 1).join(","));
  const [remember, setRemember] = useState(false);

  const pageCount = model.pages.length;
  const range = mode === "range" ? parsePageRanges(rangeText, pageCount) : null;
  const canConfirm = mode === "all" || (range !== null && range.length > 0);
  const set = (change: Partial<ExportOptions>) => setOpts((o) => ({ ...o, ...change }));
  const setCompression = (change: Partial<Compression>) =>
    setOpts((o) => ({ ...o, compression: { ...o.compression, ...change } }));
  const setSanitize = (key: keyof SanitizeOptions, value: boolean) =>
    setOpts((o) => ({ ...o, sanitize: { ...o.sanitize, [key]: value } }));

  const final: ExportOptions = {
    ...opts,
    pages: mode === "range" && range ? range.map((p) => p - 1) : null,
  };

  const confirm = () => {
    if (!canConfirm) return;
    if (remember) {
      appStore.getState().setSettings({ exportDefaults: rememberedOf(final) });
      persistSettings();
    }
    close({ opts: final, name });
  };

  const secure = opts.redactionMode !== "precise";
  const removed = annotationsRemoved(shown, final);
  const drawn = opts.flattenExistingAnnotations
    ? annotationsRemoved(shown, { ...final, flattenExistingAnnotations: false })
    : [];
  const kindList = (list: readonly ShownAnnotation[]) =>
    byKind(list)
      .map(({ kind, pages }) => {
        const word = t(`inspect.annot.${kind}`);
        return `${word.startsWith("inspect.") ? kind : word} (${t("inspect.onPages", { n: pages.length, pages: pages.join(", ") })})`;
      })
      .join("; ");

  return (
    <Modal
      title={t("export.title")}
      icon={<FileDown size={18} />}
      size="wide"
      onClose={() => close()}
      footer={
        <DialogFooter
          onCancel={() => close()}
          onConfirm={confirm}
          confirm={t("export.choosePath")}
          disabled={!canConfirm}
          start={<Checkbox checked={remember} onChange={setRemember} label={t("export.remember")} />}
        />
      }
    >
      {facts.hasRedactions && (
        <div className="banner danger with-icon">
          <ShieldAlert size={16} />
          <span>{t("export.redactionBanner")}</span>
        </div>
      )}
      {facts.signed && <div className="banner warning">{t("export.signedBanner")}</div>}
      <div className="export-columns">
        <div className="export-column">
          <Field label={t("export.fileName")}>
            <TextField value={name} onChange={setName} aria-label={t("export.fileName")} />
          </Field>
          <Field
            label={t("export.pages")}
            hint={
              mode === "range" && rangeText.trim() !== ""
                ? range
                  ? t("export.rangeCount", { n: range.length })
                  : t("export.rangeInvalid")
                : undefined
            }
          >
            <Segmented
              value={mode}
              onChange={setMode}
              options={[
                { value: "all", label: t("export.allPages", { n: pageCount }) },
                { value: "range", label: t("export.range") },
              ]}
            />
            {mode === "range" && (
              <TextField value={rangeText} onChange={setRangeText} placeholder="1-3, 5" dir="ltr" />
            )}
          </Field>
          <Field
            label={t("export.objects")}
            hint={
              <>
                {facts.hasAddedObjects
                  ? t(opts.flatten ? "export.flattenHint" : "export.keepEditableHint")
                  : t("export.noObjects")}
                {!opts.flatten && facts.hasRedactions && <div>{t("export.redactionsAlwaysFlat")}</div>}
              </>
            }
          >
            <Segmented
              value={opts.flatten ? "flat" : "annot"}
              onChange={(v) => set({ flatten: v === "flat" })}
              options={[
                { value: "flat", label: t("export.flatten") },
                { value: "annot", label: t("export.keepEditable") },
              ]}
            />
          </Field>
          <div className="export-checks">
            <Checkbox
              checked={opts.flattenExistingAnnotations}
              onChange={(v) => set({ flattenExistingAnnotations: v })}
              label={t("export.flattenExisting")}
            />
            <Checkbox
              checked={opts.flattenForms}
              onChange={(v) => set({ flattenForms: v })}
              label={t("export.flattenForms")}
            />
            <Checkbox
              checked={opts.grayscale}
              onChange={(v) => set({ grayscale: v })}
              label={t("export.grayscale")}
            />
            <Checkbox
              checked={opts.keepBookmarks}
              onChange={(v) => set({ keepBookmarks: v })}
              label={t("export.keepBookmarks")}
            />
          </div>
          {facts.hasRedactions && (
            <Field
              label={t("export.redactionMode")}
              hint={t(secure ? "export.redactSecureHint" : "export.redactPreciseHint")}
            >
              <Segmented
                value={secure ? "secure" : "precise"}
                onChange={(v) => set({ redactionMode: v })}
                options={[
                  { value: "secure", label: t("export.redactSecure") },
                  { value: "precise", label: t("export.redactPrecise") },
                ]}
              />
            </Field>
          )}
          <div>
            <Checkbox checked={opts.pdfa} onChange={(v) => set({ pdfa: v })} label={t("export.pdfa")} />
            {opts.pdfa && <div className="hint">{t("export.pdfaHint")}</div>}
          </div>
        </div>
        <div className="export-column">
          <Field label={t("export.compression")}>
            <Segmented
              value={opts.compression.level}
              onChange={(level) => setCompression({ level })}
              options={[
                { value: "none", label: t("export.compNone") },
                { value: "standard", label: t("export.compStandard") },
                { value: "strong", label: t("export.compStrong") },
              ]}
            />
          </Field>
          {opts.compression.level === "strong" && (
            <div className="export-row">
              <Field label={t("export.dpi")}>
                <NumberInput
                  value={opts.compression.imageDpi}
                  onChange={(imageDpi) => setCompression({ imageDpi })}
                  min={50}
                  max={600}
                  step={10}
                  suffix="dpi"
                />
              </Field>
              <Field label={t("export.quality")}>
                <NumberInput
                  value={opts.compression.jpegQuality}
                  onChange={(jpegQuality) => setCompression({ jpegQuality })}
                  min={20}
                  max={100}
                  step={5}
                />
              </Field>
            </div>
          )}
          <Field label={t("export.sanitize")} hint={t("export.sanitizeHint")}>
            {SANITIZE_ORDER.map((key) => (
              <Checkbox
                key={key}
                checked={opts.sanitize[key]}
                onChange={(v) => setSanitize(key, v)}
                label={t(`sanitize.${key}`)}
              />
            ))}
          </Field>
          {removed.length > 0 && (
            <div className="banner warning export-annotations" role="status">
              <div>{t("export.annotationsRemoved", { n: removed.length, list: kindList(removed) })}</div>
              <button
                type="button"
                className="btn sm"
                onClick={() => set({ flattenExistingAnnotations: true })}
              >
                {t("export.drawAnnotations")}
              </button>
            </div>
          )}
          {drawn.length > 0 && (
            <div className="banner info export-annotations" role="status">
              {t("export.annotationsDrawn", { n: drawn.length, list: kindList(drawn) })}
            </div>
          )}
        </div>
      </div>
    </Modal>
  );
}
