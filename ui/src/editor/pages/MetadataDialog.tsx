import { FileText } from "lucide-react";
import { useState } from "react";
import { Field, TextField } from "../../shell/atoms";
import { useTranslate } from "../../shell/i18n/translate";
import { type Close, DialogFooter, Modal, openModal } from "../../shell/modal";
import type { MetadataEdit } from "../../shell/model";
import { appStore } from "../../shell/store";
import "./pages.css";

type Texts = Required<MetadataEdit>;
const FIELDS: [keyof Texts, string][] = [
  ["title", "meta.docTitle"],
  ["author", "meta.author"],
  ["subject", "meta.subject"],
  ["keywords", "meta.keywords"],
];

/** The record to store: the texts as typed, or null when all four are empty. */
export function metadataOf(texts: Texts): MetadataEdit | null {
  return Object.values(texts).some((text) => text !== "") ? { ...texts } : null;
}

export function openMetadataDialog(docId: string): Promise<void> {
  return openModal<void>((close) => <MetadataDialog docId={docId} close={close} />).then(() => undefined);
}

function MetadataDialog({ docId, close }: { docId: string; close: Close<void> }) {
  const t = useTranslate();
  const metadata = appStore((s) => s.docs[docId]?.model.metadata);
  const open = appStore((s) => Boolean(s.docs[docId]));
  const [texts, setTexts] = useState<Texts>(() => ({
    title: metadata?.title ?? "",
    author: metadata?.author ?? "",
    subject: metadata?.subject ?? "",
    keywords: metadata?.keywords ?? "",
  }));
  if (!open) return null;

  const apply = () => {
    const record = metadataOf(texts);
    appStore.getState().commit(docId, (doc) => {
      doc.metadata = record;
    });
    close();
  };

  return (
    <Modal
      title={t("meta.title")}
      icon={<FileText size={18} />}
      onClose={() => close()}
      footer={<DialogFooter onCancel={() => close()} onConfirm={apply} />}
    >
      <div className="stack">
        {FIELDS.map(([key, label], i) => (
          <Field key={key} label={t(label)}>
            <TextField
              value={texts[key]}
              autoFocus={i === 0}
              aria-label={t(label)}
              onChange={(text) => setTexts((current) => ({ ...current, [key]: text }))}
            />
          </Field>
        ))}
        <div className="hint">{t("meta.hint")}</div>
      </div>
    </Modal>
  );
}
