import { PenLine, Search, Stamp } from "lucide-react";
import { useTranslate } from "../../shell/i18n/translate";
import { openDecorationsDialog } from "../decorations/DecorationsDialog";
import { openSignatureDialog } from "../signatures/SignatureDialog";
import { viewStore, watchDocView } from "../viewState";

/** The toolbar's button that opens the signature library. */
export function SignatureButton({ docId }: { docId: string }) {
  const t = useTranslate();
  return (
    <button
      type="button"
      className="icon-btn"
      title={t("tool.signature")}
      aria-label={t("tool.signature")}
      onClick={() => void openSignatureDialog(docId)}
    >
      <PenLine size={16} />
    </button>
  );
}

/** The toolbar's button for page numbers, headers, footers and the watermark. */
export function DecorationsButton({ docId }: { docId: string }) {
  const t = useTranslate();
  return (
    <button
      type="button"
      className="icon-btn"
      title={t("action.decorations")}
      aria-label={t("action.decorations")}
      onClick={() => openDecorationsDialog(docId)}
    >
      <Stamp size={16} />
    </button>
  );
}

/** Opens or closes the search bar, keeping what it found. */
export function SearchButton({ docId }: { docId: string }) {
  const t = useTranslate();
  const open = watchDocView(docId, (v) => v.search.open);
  return (
    <button
      type="button"
      className={`icon-btn${open ? " active" : ""}`}
      title={`${t("action.search")} (Ctrl+F)`}
      aria-label={t("action.search")}
      aria-pressed={open}
      onClick={() =>
        viewStore.patch(docId, (view) => ({ search: { ...view.search, open: !view.search.open } }))
      }
    >
      <Search size={16} />
    </button>
  );
}
