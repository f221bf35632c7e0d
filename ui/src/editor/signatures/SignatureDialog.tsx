import { Trash2 } from "lucide-react";
import { useEffect, useState } from "react";
import { api, errorText, type Signature } from "../../shell/api";
import { Checkbox, IconButton, Segmented } from "../../shell/atoms";
import { translate, useTranslate } from "../../shell/i18n/translate";
import { newId } from "../../shell/ids";
import { type Close, Modal, openModal } from "../../shell/modal";
import { appStore } from "../../shell/store";
import { viewStore } from "../viewState";
import { DrawPad } from "./DrawPad";
import { strokesPath } from "./inkSignature";
import { NameAndUse } from "./NameAndUse";
import { pickOneImage } from "./pickImage";
import "./signatures.css";

type Tab = "library" | "draw" | "upload";

/**
 * The signature library: choose a stored signature, draw one or upload a picture of one. A choice
 * makes it the document's pending placement, for the page view's place tool.
 */
export async function openSignatureDialog(docId: string): Promise<void> {
  const chosen = await openModal<Signature>((close) => <SignatureDialog close={close} />);
  if (!chosen || !appStore.getState().docs[docId]) return;
  viewStore.patch(docId, { tool: "place", pending: { kind: "signature", signature: chosen }, selection: [] });
  appStore.getState().toast("info", translate("hint.place"));
}

function SignatureDialog({ close }: { close: Close<Signature> }) {
  const t = useTranslate();
  const [library, setLibrary] = useState<Signature[] | null>(null);
  const [tab, setTab] = useState<Tab>("draw");

  useEffect(() => {
    api.listSignatures().then(
      (found) => {
        setLibrary(found);
        if (found.length > 0) setTab("library");
      },
      (error) => {
        setLibrary([]);
        appStore.getState().toast("error", errorText(error));
      },
    );
  }, []);

  /** Keeps a new signature in the library when asked to, then hands it to the page. */
  const use = async (signature: Signature, keep: boolean) => {
    if (!keep) return close(signature);
    try {
      close(await api.saveSignature(signature));
    } catch (error) {
      appStore.getState().toast("error", errorText(error));
    }
  };

  const remove = async (signature: Signature) => {
    try {
      await api.deleteSignature(signature.id);
      setLibrary((list) => (list ?? []).filter((s) => s.id !== signature.id));
    } catch (error) {
      appStore.getState().toast("error", errorText(error));
    }
  };

  return (
    <Modal title={t("sig.title")} onClose={() => close()}>
      <div className="signature-dialog">
        <Segmented<Tab>
          aria-label={t("sig.title")}
          value={tab}
          onChange={setTab}
          options={[
            { value: "library", label: t("sig.library") },
            { value: "draw", label: t("sig.draw") },
            { value: "upload", label: t("sig.upload") },
          ]}
        />
        {tab === "library" && <Library signatures={library} onUse={(s) => close(s)} onDelete={remove} />}
        {tab === "draw" && <DrawPad onUse={use} />}
        {tab === "upload" && <Upload onUse={use} />}
      </div>
    </Modal>
  );
}

function Library(props: {
  signatures: Signature[] | null;
  onUse: (signature: Signature) => void;
  onDelete: (signature: Signature) => void;
}) {
  const t = useTranslate();
  if (props.signatures === null) return <p className="muted">{t("common.loading")}</p>;
  if (props.signatures.length === 0) return <p className="muted">{t("sig.empty")}</p>;
  return (
    <>
      <p className="hint">{t("sig.clickToPlace")}</p>
      <ul className="signature-list">
        {props.signatures.map((signature) => (
          <li key={signature.id} className="signature-card">
            <button
              type="button"
              className="signature-pick"
              title={t("sig.use")}
              onClick={() => props.onUse(signature)}
            >
              <SignaturePreview signature={signature} />
              <span className="small">{signature.name || t("sig.defaultName")}</span>
            </button>
            <IconButton
              label={t("sig.delete")}
              small
              onClick={() => props.onDelete(signature)}
              icon={<Trash2 size={14} />}
            />
          </li>
        ))}
      </ul>
    </>
  );
}

const PREVIEW_H = 60;

export function SignaturePreview({ signature }: { signature: Signature }) {
  const width = Math.min(Math.max(PREVIEW_H * (signature.aspect || 3), 40), 200);
  const url = useAssetUrl(signature.kind === "image" ? signature.assetId : undefined);
  if (signature.kind === "image")
    return url ? (
      <img className="signature-preview" src={url} alt="" style={{ width, height: PREVIEW_H }} />
    ) : null;
  return (
    <svg className="signature-preview" width={width} height={PREVIEW_H} aria-hidden="true">
      <path
        d={strokesPath(signature.strokes ?? [], width, PREVIEW_H)}
        fill="none"
        stroke={signature.color ?? "#1a237e"}
        strokeWidth={signature.strokeWidth ?? 2}
        strokeLinecap="round"
        strokeLinejoin="round"
      />
    </svg>
  );
}

/** An object URL of an asset's bytes while the view shows it. */
function useAssetUrl(assetId: string | undefined): string | null {
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => {
    if (!assetId) return;
    let made: string | null = null;
    let gone = false;
    api.assetBytes(assetId).then(
      (bytes) => {
        if (gone) return;
        made = URL.createObjectURL(new Blob([bytes]));
        setUrl(made);
      },
      () => {},
    );
    return () => {
      gone = true;
      if (made) URL.revokeObjectURL(made);
    };
  }, [assetId]);
  return url;
}

function Upload({ onUse }: { onUse: (signature: Signature, keep: boolean) => void }) {
  const t = useTranslate();
  const [removeBg, setRemoveBg] = useState(true);
  const [keep, setKeep] = useState(true);
  const [name, setName] = useState(() => translate("sig.defaultName"));
  const [image, setImage] = useState<Signature | null>(null);

  const choose = async () => {
    const path = await pickOneImage();
    if (!path) return;
    try {
      const asset = await api.addAssetFromPath(path, removeBg);
      appStore.getState().addAsset(asset.id, asset.width, asset.height);
      setImage({
        id: newId(),
        name,
        kind: "image",
        assetId: asset.id,
        aspect: asset.height > 0 ? asset.width / asset.height : 1,
      });
    } catch (error) {
      appStore.getState().toast("error", errorText(error));
    }
  };

  return (
    <div className="signature-upload">
      <p className="hint">{t("sig.uploadHint")}</p>
      <Checkbox checked={removeBg} onChange={setRemoveBg} label={t("sig.removeBg")} />
      <button type="button" className="btn" onClick={() => void choose()}>
        {t("sig.chooseImage")}
      </button>
      {/* The picture's place is kept from the start, so the dialog holds still when it arrives. */}
      <div className="signature-upload-preview">{image && <SignaturePreview signature={image} />}</div>
      <NameAndUse
        name={name}
        onName={setName}
        keep={keep}
        onKeep={setKeep}
        ready={image !== null}
        onUse={() => image && onUse({ ...image, name }, keep)}
      />
    </div>
  );
}
