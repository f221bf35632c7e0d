import { PenLine, Search, Stamp } from "lucide-react";
import { useTranslate } from "../../shell/i18n/translate";
import { openDecorationsDialog } from "../decorations/DecorationsDialog";
import { openSignatureDialog } from "../signatures/SignatureDialog";
import { viewStore, watchDocView } from "../viewState";
import { IconButton } from "./controls";

/** The toolbar's button that opens the signature library. */
export function SignatureButton({ docId }: { docId: string }) {
  const t = useTranslate();
  return (
    <IconButton
      label={t("tool.signature")}
      icon={<PenLine size={16} />}
      onClick={() => void openSignatureDialog(docId)}
    />
  );
}

/** The toolbar's button for page numbers, headers, footers and the watermark. */
export function DecorationsButton({ docId }: { docId: string }) {
  const t = useTranslate();
  return (
    <IconButton
      label={t("action.decorations")}
      icon={<Stamp size={16} />}
      onClick={() => openDecorationsDialog(docId)}
    />
  );
}

/** Opens or closes the search bar, keeping what it found. */
export function SearchButton({ docId }: { docId: string }) {
  const t = useTranslate();
  const open = watchDocView(docId, (v) => v.search.open);
  return (
    <IconButton
      label={t("action.search")}
      shortcut="Ctrl+F"
      pressed={open}
      icon={<Search size={16} />}
      onClick={() =>
        viewStore.patch(docId, (view) => ({ search: { ...view.search, open: !view.search.open } }))
      }
    />
  );
}
