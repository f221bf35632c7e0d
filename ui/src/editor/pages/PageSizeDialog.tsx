import { Maximize2 } from "lucide-react";
import { useState } from "react";
import { Field, NumberInput, Segmented, SelectBox } from "../../shell/atoms";
import { useTranslate } from "../../shell/i18n/translate";
import { type Close, DialogFooter, Modal, openModal } from "../../shell/modal";
import type { PageModel, PageResize } from "../../shell/model";
import { appStore } from "../../shell/store";
import { setPagesResize } from "../edit/pageCommands";
import { type GeometrySource, PAPER_SIZES, pageBox } from "../geometry";
import "./pages.css";

export type Orientation = "auto" | "portrait" | "landscape";

const MM = 72 / 25.4;

export interface SizeChoice {
  /** A key of the paper sizes, or "custom" with its millimetres. */
  size: string;
  customMm: { width: number; height: number };
  orientation: Orientation;
}

/** The size in points that a choice names, as given (portrait for the paper sizes). */
export function chosenSize(choice: SizeChoice): PageResize {
  if (choice.size === "custom")
    return { width: choice.customMm.width * MM, height: choice.customMm.height * MM };
  const paper = PAPER_SIZES.find((entry) => entry.key === choice.size) ?? PAPER_SIZES[0];
  return { width: paper?.width ?? 595.276, height: paper?.height ?? 841.89 };
}

/**
 * The new size of each target page, turned to the page's wish: landscape when asked, or with
 * "auto" when the page (its crop and turn counted, its resize not) is wider than high.
 */
export function resizesFor(
  pages: readonly PageModel[],
  sources: Readonly<Record<string, GeometrySource | undefined>>,
  targets: readonly string[],
  choice: SizeChoice,
): Record<string, PageResize> {
  const size = chosenSize(choice);
  const listed = new Set(targets);
  const out: Record<string, PageResize> = {};
  for (const page of pages) {
    if (!listed.has(page.id)) continue;
    const box = pageBox({ ...page, resize: null }, sources);
    const wantsLandscape =
      choice.orientation === "landscape" || (choice.orientation === "auto" && box.finalW > box.finalH);
    const isLandscape = size.width > size.height;
    out[page.id] = wantsLandscape === isLandscape ? { ...size } : { width: size.height, height: size.width };
  }
  return out;
}

export function openPageSizeDialog(docId: string, pageIds?: readonly string[]): Promise<void> {
  return openModal<void>((close) => <PageSizeDialog docId={docId} pageIds={pageIds} close={close} />).then(
    () => undefined,
  );
}

function PageSizeDialog(props: { docId: string; pageIds?: readonly string[]; close: Close<void> }) {
  const { docId, pageIds, close } = props;
  const t = useTranslate();
  const pages = appStore((s) => s.docs[docId]?.model.pages);
  const [scope, setScope] = useState<"selected" | "all">(pageIds ? "selected" : "all");
  const [choice, setChoice] = useState<SizeChoice>({
    size: "A4",
    customMm: { width: 210, height: 297 },
    orientation: "auto",
  });
  if (!pages) return null;
  const targets = scope === "selected" && pageIds ? pageIds : pages.map((page) => page.id);
  const change = (partial: Partial<SizeChoice>) => setChoice((c) => ({ ...c, ...partial }));

  const apply = () => {
    const state = appStore.getState();
    const model = state.docs[docId]?.model;
    if (model) {
      const resizes = resizesFor(model.pages, state.sources, targets, choice);
      state.commit(docId, (doc) => {
        for (const page of doc.pages) {
          const resize = resizes[page.id];
          if (resize) page.resize = resize;
        }
      });
    }
    close();
  };

  return (
    <Modal
      title={t("pagesize.title")}
      icon={<Maximize2 size={18} />}
      onClose={() => close()}
      footer={
        <DialogFooter
          onCancel={() => close()}
          onConfirm={apply}
          reset={{
            label: t("pagesize.reset"),
            run: () => {
              setPagesResize(docId, targets, null);
              close();
            },
          }}
        />
      }
    >
      <div className="stack">
        {pageIds && (
          <Field label={t("pagesize.scope")}>
            <Segmented
              value={scope}
              onChange={setScope}
              options={[
                { value: "selected", label: t("pagesize.selected", { n: pageIds.length }) },
                { value: "all", label: t("pagesize.all", { n: pages.length }) },
              ]}
            />
          </Field>
        )}
        <Field label={t("pagesize.size")}>
          <SelectBox
            value={choice.size}
            onChange={(size) => change({ size })}
            aria-label={t("pagesize.size")}
            options={[
              ...PAPER_SIZES.map((paper) => ({ value: paper.key, label: paper.key })),
              { value: "custom", label: t("pagesize.custom") },
            ]}
          />
        </Field>
        {choice.size === "custom" && (
          <div className="row" dir="ltr">
            <NumberInput
              value={choice.customMm.width}
              min={20}
              max={2000}
              suffix="mm"
              aria-label={t("props.width")}
              onChange={(width) => change({ customMm: { ...choice.customMm, width } })}
            />
            <span>×</span>
            <NumberInput
              value={choice.customMm.height}
              min={20}
              max={2000}
              suffix="mm"
              aria-label={t("props.height")}
              onChange={(height) => change({ customMm: { ...choice.customMm, height } })}
            />
          </div>
        )}
        <Field label={t("pagesize.orientation")}>
          <Segmented
            value={choice.orientation}
            onChange={(orientation) => change({ orientation })}
            options={[
              { value: "auto", label: t("pagesize.auto") },
              { value: "portrait", label: t("insert.portrait") },
              { value: "landscape", label: t("insert.landscape") },
            ]}
          />
        </Field>
        <div className="hint">{t("pagesize.hint")}</div>
      </div>
    </Modal>
  );
}
