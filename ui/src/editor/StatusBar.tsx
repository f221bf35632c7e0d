import { Maximize, MoveHorizontal, ZoomIn, ZoomOut } from "lucide-react";
import { useTranslate } from "../shell/i18n/translate";
import type { ZoomControls } from "./useZoom";
import { watchDocView } from "./viewState";
import { zoomStep } from "./zoom";

/** The strip under the pages: where the reader is, and the zoom with its steps and fits. */
export function StatusBar({
  docId,
  pageCount,
  zoom,
}: {
  docId: string;
  pageCount: number;
  zoom: ZoomControls;
}) {
  const t = useTranslate();
  const value = watchDocView(docId, (v) => v.zoom);
  const currentPage = watchDocView(docId, (v) => v.currentPage);
  return (
    <div className="statusbar">
      <span>{t("status.page", { n: currentPage + 1, total: pageCount })}</span>
      <span className="zoom">
        <button
          type="button"
          className="icon-btn"
          title={t("tool.zoomOut")}
          onClick={() => zoom.zoomTo(zoomStep(value, -1))}
        >
          <ZoomOut size={15} />
        </button>
        <span className="zoom-value">{Math.round(value * 100)}%</span>
        <button
          type="button"
          className="icon-btn"
          title={t("tool.zoomIn")}
          onClick={() => zoom.zoomTo(zoomStep(value, 1))}
        >
          <ZoomIn size={15} />
        </button>
        <button
          type="button"
          className="icon-btn"
          title={t("tool.fitWidth")}
          onClick={() => zoom.fitTo("width")}
        >
          <MoveHorizontal size={15} />
        </button>
        <button
          type="button"
          className="icon-btn"
          title={t("tool.fitPage")}
          onClick={() => zoom.fitTo("page")}
        >
          <Maximize size={15} />
        </button>
      </span>
    </div>
  );
}
