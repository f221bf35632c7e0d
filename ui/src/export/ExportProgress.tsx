// The overlay of a running export: how far it has come, and the one way to stop it.

import { useEffect, useState } from "react";
import { useTranslate } from "../shell/i18n/translate";
import { Modal } from "../shell/modal";
import { onEvent } from "../shell/native";

export function ExportProgress({ onCancel }: { onCancel: () => void }) {
  const t = useTranslate();
  const [progress, setProgress] = useState<{ done: number; total: number; reading?: number } | null>(null);
  const [stopping, setStopping] = useState(false);
  useEffect(() => onEvent("export-progress", setProgress), []);
  const cancel = () => {
    if (stopping) return;
    setStopping(true);
    onCancel();
  };
  const text = stopping
    ? t("export.cancelling")
    : progress?.reading
      ? t("busy.readingPage", { page: progress.reading, total: progress.total })
      : progress
        ? t("busy.exportingPages", progress)
        : t("busy.exporting");
  return (
    <Modal
      title={t("export.title")}
      onClose={cancel}
      footer={
        <button type="button" className="btn export-cancel" disabled={stopping} onClick={cancel}>
          {t("common.cancel")}
        </button>
      }
    >
      <div className="export-progress" role="status" aria-busy="true">
        <span className="spinner" aria-hidden="true" />
        <span>{text}</span>
      </div>
    </Modal>
  );
}
