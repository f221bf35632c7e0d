// Recognising the text of scanned pages: the language (the interface's first, Hebrew installed on
// request), the pages (those that already have text left alone unless asked), and the run that
// stores each page's words on the page, one undo step a page, until it ends or is stopped.

import { Download, ScanSearch } from "lucide-react";
import { useCallback, useEffect, useState } from "react";
import { create } from "zustand";
import { viewStore as editorViewStore } from "../editor/viewState";
import { api, errorText, type OcrLanguage } from "../shell/api";
import { Checkbox, Field, SelectBox } from "../shell/atoms";
import { type Translate, translate, useTranslate } from "../shell/i18n/translate";
import { type Close, DialogFooter, Modal, openModal } from "../shell/modal";
import type { DocumentModel } from "../shell/model";
import { appStore } from "../shell/store";
import { ALL_PAGES, chosenPages, PageChoiceField } from "./pageChoice";

const isHebrew = (language: OcrLanguage) => language.tag.toLowerCase().startsWith("he");

/**
 * The tag to choose from a new list: the one chosen stays, else the interface's language, else
 * Hebrew, else the first.
 */
export function preferredTag(
  chosen: string,
  languages: readonly OcrLanguage[],
  interfaceLanguage: string,
): string {
  if (chosen !== "") return chosen;
  const own = languages.find((l) => l.tag.toLowerCase().startsWith(interfaceLanguage.toLowerCase()));
  return (own ?? languages.find(isHebrew) ?? languages[0])?.tag ?? "";
}

/**
 * What a language reads, in the interface's words: Hebrew is read with the English among it. A
 * language the interface has no words for is named as the host names it, with its tag set apart in
 * its own direction, so that a right-to-left name never carries the tag's brackets along with it.
 */
export function languageLabel(t: Translate, language: OcrLanguage): string {
  const key = `ocr.lang.${language.tag}`;
  const named = t(key);
  return named === key ? `${language.name} \u2066(${language.tag})\u2069` : named;
}

/** The document's page indices (from 0) whose source page already shows text, by source. */
async function pagesWithText(model: DocumentModel): Promise<Set<number>> {
  const sources = [
    ...new Set(model.pages.flatMap((p) => (p.source.kind === "pdf" ? [p.source.sourceId] : []))),
  ];
  const found = new Map<string, Set<number>>();
  await Promise.all(
    sources.map((id) =>
      api.pagesWithText(id).then(
        (pages) => found.set(id, new Set(pages)),
        () => found.set(id, new Set()),
      ),
    ),
  );
  const indices = new Set<number>();
  for (const [index, page] of model.pages.entries())
    if (page.source.kind === "pdf" && found.get(page.source.sourceId)?.has(page.source.pageIndex))
      indices.add(index);
  return indices;
}

const SHOWN_PAGE_NUMBERS = 12;

function pageNumbers(indices: readonly number[]): string {
  const shown = indices.slice(0, SHOWN_PAGE_NUMBERS).map((i) => String(i + 1));
  return indices.length > SHOWN_PAGE_NUMBERS ? `${shown.join(", ")}, …` : shown.join(", ");
}

export function openOcrDialog(docId: string): Promise<void> {
  return openModal<void>((close) => <OcrDialog docId={docId} close={close} />).then(() => undefined);
}

function OcrDialog({ docId, close }: { docId: string; close: Close<void> }) {
  const t = useTranslate();
  const model = appStore((s) => s.docs[docId]?.model);
  const [languages, setLanguages] = useState<OcrLanguage[] | null>(null);
  const [tag, setTag] = useState("");
  const [choice, setChoice] = useState(ALL_PAGES);
  const [installing, setInstalling] = useState(false);
  const [withText, setWithText] = useState<Set<number> | null>(null);
  const [includeText, setIncludeText] = useState(false);

  const load = useCallback(() => {
    api.ocrLanguages().then(
      (list) => {
        setLanguages(list);
        setTag((chosen) => preferredTag(chosen, list, appStore.getState().settings.language));
      },
      () => setLanguages([]),
    );
  }, []);
  useEffect(load, [load]);
  // Asked once, of the pages as they are when the dialog opens.
  useEffect(() => {
    const found = appStore.getState().docs[docId]?.model;
    if (found) void pagesWithText(found).then(setWithText);
  }, [docId]);

  if (model === undefined) return null;
  const pageCount = model.pages.length;
  const current = editorViewStore.get(docId).currentPage;
  const chosen = chosenPages(choice.mode, choice.rangeText, pageCount, current);
  const skipped = [...new Set(chosen.filter((i) => withText?.has(i)))].sort((a, b) => a - b);
  const pages = includeText ? chosen : chosen.filter((i) => !withText?.has(i));

  const installHebrew = async () => {
    setInstalling(true);
    try {
      await api.installOcrLanguage("he-IL");
      load();
    } catch (error) {
      appStore.getState().toast("error", errorText(error));
    } finally {
      setInstalling(false);
    }
  };

  return (
    <Modal
      title={t("ocr.title")}
      icon={<ScanSearch size={18} />}
      onClose={() => close()}
      footer={
        <DialogFooter
          onCancel={() => close()}
          onConfirm={() => {
            close();
            void runOcr(docId, pages, tag);
          }}
          confirm={t("ocr.run")}
          disabled={tag === "" || withText === null || pages.length === 0}
        />
      }
    >
      <div className="stack">
        <div className="hint">{t("ocr.intro")}</div>
        {languages !== null && !languages.some(isHebrew) && (
          <div className="banner info ocr-install">
            <span className="grow">{t("ocr.noHebrew")}</span>
            <button
              type="button"
              className="btn sm"
              disabled={installing}
              onClick={() => void installHebrew()}
            >
              <Download size={14} />
              <span>{t(installing ? "ocr.installing" : "ocr.installHebrew")}</span>
            </button>
          </div>
        )}
        <Field label={t("ocr.language")}>
          {languages === null ? (
            <span className="muted">{t("common.loading")}</span>
          ) : languages.length > 0 ? (
            <SelectBox
              value={tag}
              onChange={setTag}
              options={languages.map((l) => ({ value: l.tag, label: languageLabel(t, l) }))}
            />
          ) : (
            <span className="muted">{t("ocr.unavailable")}</span>
          )}
        </Field>
        <PageChoiceField
          choice={choice}
          onChange={setChoice}
          pageCount={pageCount}
          current={current}
          rangeStyle={{ width: 120 }}
        />
        {withText === null ? (
          <span className="muted">{t("ocr.checkingText")}</span>
        ) : (
          skipped.length > 0 && (
            <div className="banner warning ocr-has-text">
              <div>{t("ocr.hasText", { n: skipped.length, pages: pageNumbers(skipped) })}</div>
              <Checkbox
                checked={includeText}
                onChange={setIncludeText}
                label={t("ocr.includeText", { n: skipped.length })}
              />
            </div>
          )
        )}
        <div className="hint">{t("ocr.hint")}</div>
      </div>
    </Modal>
  );
}

/** A run's progress as its overlay shows it, and the user's wish to stop it. */
export class OcrRun {
  readonly state = create<{ text: string; stopping: boolean }>(() => ({ text: "", stopping: false }));
  close: () => void = () => {};
  cancel(): void {
    this.state.setState({ stopping: true });
  }
  get cancelled(): boolean {
    return this.state.getState().stopping;
  }
}

function OcrProgress({ run }: { run: OcrRun }) {
  const t = useTranslate();
  const { text, stopping } = run.state();
  const cancel = () => run.cancel();
  return (
    <Modal
      title={t("ocr.title")}
      icon={<ScanSearch size={18} />}
      onClose={cancel}
      footer={
        <button type="button" className="btn ocr-cancel" disabled={stopping} onClick={cancel}>
          {t("common.cancel")}
        </button>
      }
    >
      <div className="export-progress" role="status" aria-busy="true">
        <span className="spinner" aria-hidden="true" />
        <span>{stopping ? t("ocr.stopping") : text}</span>
      </div>
    </Modal>
  );
}

/** The overlay of a run: Cancel or Escape stop it after the page being read. */
export function openOcrProgress(): OcrRun {
  const run = new OcrRun();
  void openModal<void>((close) => {
    run.close = close;
    return <OcrProgress run={run} />;
  });
  return run;
}

/**
 * Reads the pages one after the other. A stopped run keeps the words of the pages read before the
 * stop, the page being read when it came included, and says how many.
 */
export async function runOcr(
  docId: string,
  indices: readonly number[],
  tag: string,
  run: OcrRun = openOcrProgress(),
): Promise<void> {
  const store = () => appStore.getState();
  let count = 0;
  let read = 0;
  try {
    for (const [position, index] of indices.entries()) {
      if (run.cancelled) break;
      const page = store().docs[docId]?.model.pages[index];
      if (page?.source.kind !== "pdf") continue;
      run.state.setState({ text: translate("ocr.progress", { i: position + 1, n: indices.length }) });
      const words = await api.ocrPage(page.source.sourceId, page.source.pageIndex, tag);
      count += words.length;
      read += 1;
      store().commit(docId, (doc) => {
        const target = doc.pages.find((p) => p.id === page.id);
        if (target) target.ocr = words;
      });
    }
    if (run.cancelled)
      store().toast(
        "info",
        read === 0 ? translate("ocr.stoppedNone") : translate("ocr.stopped", { n: read }),
      );
    else store().toast("success", translate("ocr.done", { n: count }));
  } catch (error) {
    store().toast("error", translate("ocr.failed", { error: errorText(error) }));
  } finally {
    run.close();
  }
}
