// Recognising the text of scanned pages: the language (Hebrew first, installed on request), the
// pages, and the run that stores each page's words on the page, one undo step a page.

import { Download, ScanSearch } from "lucide-react";
import { useCallback, useEffect, useState } from "react";
import { viewStore as editorViewStore } from "../editor/viewState";
import { api, errorText, type OcrLanguage } from "../shell/api";
import { Field, SelectBox } from "../shell/atoms";
import { translate, useTranslate } from "../shell/i18n/translate";
import { type Close, DialogFooter, Modal, openModal } from "../shell/modal";
import { appStore } from "../shell/store";
import { ALL_PAGES, chosenPages, PageChoiceField } from "./pageChoice";

const isHebrew = (language: OcrLanguage) => language.tag.toLowerCase().startsWith("he");

/** The tag to choose from a new list: the one chosen stays, else Hebrew, else the first. */
export function preferredTag(chosen: string, languages: readonly OcrLanguage[]): string {
  if (chosen !== "") return chosen;
  return (languages.find(isHebrew) ?? languages[0])?.tag ?? "";
}

export function openOcrDialog(docId: string): Promise<void> {
  return openModal<void>((close) => <OcrDialog docId={docId} close={close} />).then(() => undefined);
}

function OcrDialog({ docId, close }: { docId: string; close: Close<void> }) {
  const t = useTranslate();
  const pageCount = appStore((s) => s.docs[docId]?.model.pages.length);
  const [languages, setLanguages] = useState<OcrLanguage[] | null>(null);
  const [tag, setTag] = useState("");
  const [choice, setChoice] = useState(ALL_PAGES);
  const [installing, setInstalling] = useState(false);

  const load = useCallback(() => {
    api.ocrLanguages().then(
      (list) => {
        setLanguages(list);
        setTag((chosen) => preferredTag(chosen, list));
      },
      () => setLanguages([]),
    );
  }, []);
  useEffect(load, [load]);

  if (pageCount === undefined) return null;
  const current = editorViewStore.get(docId).currentPage;
  const pages = chosenPages(choice.mode, choice.rangeText, pageCount, current);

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
          disabled={tag === "" || pages.length === 0}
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
              options={languages.map((l) => ({ value: l.tag, label: `${l.name} (${l.tag})` }))}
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
        <div className="hint">{t("ocr.hint")}</div>
      </div>
    </Modal>
  );
}

export async function runOcr(docId: string, indices: readonly number[], tag: string): Promise<void> {
  const store = () => appStore.getState();
  let count = 0;
  try {
    for (const [position, index] of indices.entries()) {
      const page = store().docs[docId]?.model.pages[index];
      if (page?.source.kind !== "pdf") continue;
      store().setBusy(translate("ocr.progress", { i: position + 1, n: indices.length }));
      const words = await api.ocrPage(page.source.sourceId, page.source.pageIndex, tag);
      count += words.length;
      store().commit(docId, (doc) => {
        const target = doc.pages.find((p) => p.id === page.id);
        if (target) target.ocr = words;
      });
    }
    store().toast("success", translate("ocr.done", { n: count }));
  } catch (error) {
    store().toast("error", translate("ocr.failed", { error: errorText(error) }));
  } finally {
    store().setBusy(null);
  }
}
