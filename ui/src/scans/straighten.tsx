// Straightening scanned pages: each chosen page that leans is measured and redrawn level by the
// back-end as a source of its own, and the document's pages point at the new sources in one step.

import { RotateCcwSquare } from "lucide-react";
import { useState } from "react";
import { viewPicturesDrawn } from "../editor/pdf";
import { viewStore as editorViewStore } from "../editor/viewState";
import { api, errorText } from "../shell/api";
import { translate, useTranslate } from "../shell/i18n/translate";
import { type Close, DialogFooter, Modal, openModal } from "../shell/modal";
import type { PageModel, PageSource } from "../shell/model";
import { appStore } from "../shell/store";
import { ALL_PAGES, chosenPages, PageChoiceField } from "./pageChoice";

export function openStraightenDialog(docId: string): Promise<void> {
  return openModal<void>((close) => <StraightenDialog docId={docId} close={close} />).then(() => undefined);
}

function StraightenDialog({ docId, close }: { docId: string; close: Close<void> }) {
  const t = useTranslate();
  const pageCount = appStore((s) => s.docs[docId]?.model.pages.length);
  const [choice, setChoice] = useState(ALL_PAGES);
  if (pageCount === undefined) return null;
  const current = editorViewStore.get(docId).currentPage;
  const pages = chosenPages(choice.mode, choice.rangeText, pageCount, current);
  return (
    <Modal
      title={t("straighten.title")}
      icon={<RotateCcwSquare size={18} />}
      onClose={() => close()}
      footer={
        <DialogFooter
          onCancel={() => close()}
          onConfirm={() => {
            close();
            void runStraighten(docId, pages);
          }}
          confirm={t("straighten.run")}
          disabled={pages.length === 0}
        />
      }
    >
      <div className="stack">
        <div className="hint">{t("straighten.intro")}</div>
        <PageChoiceField choice={choice} onChange={setChoice} pageCount={pageCount} current={current} />
      </div>
    </Modal>
  );
}

/**
 * A page the run leaves alone, and why. Turning the content would move it from under the page's
 * redaction areas, which stay where they were drawn, and could show what they hide; a page whose
 * source page is turned keeps its added objects and crop in the source's frame, which a level
 * upright source no longer has.
 */
function reasonToSkip(page: PageModel): "redacted" | "rotated" | null {
  if (page.objects.some((o) => o.type === "redaction")) return "redacted";
  if (page.source.kind !== "pdf") return null;
  const sourcePage = appStore.getState().sources[page.source.sourceId]?.pages[page.source.pageIndex];
  if ((sourcePage?.rotation ?? 0) !== 0 && (page.objects.length > 0 || page.crop !== null)) return "rotated";
  return null;
}

/** The longest the word that pages were straightened waits for the window to draw them again. */
const REDRAW_WAIT_MS = 10_000;

/**
 * Settles once the pages just changed are drawn again: the window lays them out in a frame or two,
 * then asks for their pictures, and the word waits for those (for a few seconds at most).
 */
async function pagesDrawnAgain(): Promise<void> {
  const frame = () =>
    new Promise<void>((resolve) =>
      typeof requestAnimationFrame === "function"
        ? requestAnimationFrame(() => resolve())
        : setTimeout(resolve, 16),
    );
  await frame();
  await frame();
  let timer: ReturnType<typeof setTimeout> | undefined;
  await Promise.race([
    viewPicturesDrawn(),
    new Promise<void>((resolve) => {
      timer = setTimeout(resolve, REDRAW_WAIT_MS);
    }),
  ]);
  clearTimeout(timer);
}

export async function runStraighten(docId: string, indices: readonly number[]): Promise<void> {
  const store = () => appStore.getState();
  const straightened = new Map<string, PageSource>();
  let skipped = 0;
  let redacted = 0;
  let hadWords = false;
  try {
    for (const [position, index] of indices.entries()) {
      const page = store().docs[docId]?.model.pages[index];
      if (page?.source.kind !== "pdf") continue;
      const reason = reasonToSkip(page);
      if (reason === "redacted") {
        redacted += 1;
        continue;
      }
      if (reason === "rotated") {
        skipped += 1;
        continue;
      }
      store().setBusy(translate("straighten.progress", { i: position + 1, n: indices.length }));
      const answer = await api.straightenPage(page.source.sourceId, page.source.pageIndex);
      if (!answer) continue;
      store().addSources([answer.source]);
      straightened.set(page.id, { kind: "pdf", sourceId: answer.source.id, pageIndex: 0 });
      if ((page.ocr?.length ?? 0) > 0) hadWords = true;
    }
  } catch (error) {
    store().toast("error", errorText(error));
  } finally {
    store().setBusy(null);
  }
  if (straightened.size > 0) {
    store().commit(docId, (doc) => {
      for (const page of doc.pages) {
        const source = straightened.get(page.id);
        if (!source) continue;
        page.source = source;
        page.ocr = undefined;
      }
    });
    // Said once the level pages show, not while the leaning ones still do.
    await pagesDrawnAgain();
    store().toast("success", translate("straighten.done", { n: straightened.size }));
  } else {
    store().toast("info", translate("straighten.none"));
  }
  if (skipped > 0) store().toast("warning", translate("straighten.skipped", { n: skipped }));
  if (redacted > 0) store().toast("warning", translate("straighten.redacted", { n: redacted }));
  if (hadWords) store().toast("info", translate("straighten.redoOcr"));
}
