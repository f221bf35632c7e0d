import { Download, X } from "lucide-react";
import { useEffect } from "react";
import { IconButton } from "./atoms";
import { type Translate, translate, useTranslate } from "./i18n/translate";
import { confirmAction } from "./modal";
import {
  awaitsRestart,
  type DownloadState,
  downloadFraction,
  installUpdate,
  startUpdateSchedule,
  updateStore,
} from "./update";
import { hasUnsavedWork } from "./windowDuties";

/** A size as a person reads it, in the interface's digits: 1.4 MB, 820 KB. */
export function sizeText(bytes: number): string {
  if (bytes >= 1_000_000) return `${(bytes / 1_000_000).toFixed(1)} MB`;
  return `${Math.max(0, Math.round(bytes / 1000))} KB`;
}

function progressText(download: DownloadState, t: Translate): string {
  if (download.finished) return t("update.installing");
  const fraction = downloadFraction(download);
  // Of a download whose size is not known, only what has come so far can be told.
  if (fraction === null) return t("update.downloadingBytes", { size: sizeText(download.received) });
  return t("update.downloading", { pct: Math.round(fraction * 100) });
}

async function onInstall(): Promise<void> {
  if (hasUnsavedWork()) {
    const go = await confirmAction({
      title: translate("update.unsavedTitle"),
      body: translate("update.unsavedBody"),
      ok: translate(awaitsRestart(updateStore.getState()) ? "update.restart" : "update.installNow"),
    });
    if (!go) return;
  }
  await installUpdate();
}

/** The offer of a found update, above every tab's content; it starts the checks' schedule. */
export function UpdateBanner() {
  const t = useTranslate();
  const available = updateStore((s) => s.available);
  const download = updateStore((s) => s.download);
  const dismissed = updateStore((s) => s.dismissedVersion);
  const installed = updateStore(awaitsRestart);

  useEffect(() => startUpdateSchedule(), []);

  if (!available || dismissed === available.version) return null;
  return (
    <div className="banner info update-banner" role="status">
      <Download size={16} aria-hidden="true" />
      <span className="update-text">
        <b>{t(installed ? "update.installed" : "update.available", { version: available.version })}</b>
        {available.body && <small> — {available.body}</small>}
      </span>
      {download ? (
        <small className="update-progress">{progressText(download, t)}</small>
      ) : (
        <span className="update-actions">
          <button type="button" className="btn primary sm" onClick={() => void onInstall()}>
            {t(installed ? "update.restart" : "update.installRestart")}
          </button>
          <IconButton
            label={t("update.later")}
            small
            onClick={() => updateStore.setState({ dismissedVersion: available.version })}
            icon={<X size={16} />}
          />
        </span>
      )}
    </div>
  );
}
