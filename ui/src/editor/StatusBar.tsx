import { Maximize, MoveHorizontal, ZoomIn, ZoomOut } from "lucide-react";
import { memo, type ReactNode } from "react";
import { useTranslate } from "../shell/i18n/translate";
import type { ZoomControls } from "./useZoom";
import { watchDocView } from "./viewState";
import { zoomStep } from "./zoom";

function ZoomButton({ title, run, children }: { title: string; run: () => void; children: ReactNode }) {
  return (
    <button type="button" className="icon-btn" title={title} onClick={run}>
      {children}
    </button>
  );
}

/** The strip under the pages: where the reader is, and the zoom with its steps and fits. */
export const StatusBar = memo(function StatusBar({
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
      {/* The journeys find these four in this order: out, in, fit width, fit page. */}
      <span className="zoom">
        <ZoomButton title={t("tool.zoomOut")} run={() => zoom.zoomTo(zoomStep(value, -1))}>
          <ZoomOut size={15} />
        </ZoomButton>
        <span className="zoom-value">{Math.round(value * 100)}%</span>
        <ZoomButton title={t("tool.zoomIn")} run={() => zoom.zoomTo(zoomStep(value, 1))}>
          <ZoomIn size={15} />
        </ZoomButton>
        <ZoomButton title={t("tool.fitWidth")} run={() => zoom.fitTo("width")}>
          <MoveHorizontal size={15} />
        </ZoomButton>
        <ZoomButton title={t("tool.fitPage")} run={() => zoom.fitTo("page")}>
          <Maximize size={15} />
        </ZoomButton>
      </span>
    </div>
  );
});
