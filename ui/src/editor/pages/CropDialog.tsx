import { Crop } from "lucide-react";
import { useRef, useState } from "react";
import { Checkbox } from "../../shell/atoms";
import { toastFailure } from "../../shell/failure";
import { translate, useTranslate } from "../../shell/i18n/translate";
import { type Close, DialogFooter, Modal, openModal } from "../../shell/modal";
import type { PageModel } from "../../shell/model";
import { appStore } from "../../shell/store";
import { setPageCrop, setPageCrops } from "../edit/pageCommands";
import { type Rect, sourcePageSize } from "../geometry";
import { PageCanvas } from "../PageCanvas";
import { dragFrame, type FrameGrip, GRIPS, gripPlace, insetFrame } from "./cropFrame";
import { detectedCrops, detectFrame, sameSizeCrops } from "./detectCrops";
import "./pages.css";

/** The page's side in the editor: 520 pixels, less on a window too low for that and the dialog. */
const stageSize = () => Math.max(240, Math.min(520, window.innerHeight - 230));
const mm = (points: number) => Math.round((points / 72) * 25.4);

export function openCropDialog(docId: string, pageId: string): Promise<void> {
  return openModal<void>((close) => <CropDialog docId={docId} pageId={pageId} close={close} />).then(
    () => undefined,
  );
}

function CropDialog({ docId, pageId, close }: { docId: string; pageId: string; close: Close<void> }) {
  const t = useTranslate();
  const page = appStore((s) => s.docs[docId]?.model.pages.find((p) => p.id === pageId));
  const sources = appStore((s) => s.sources);
  const base = page ? sourcePageSize(page, sources) : { width: 1, height: 1 };
  const [frame, setFrame] = useState<Rect>(() => page?.crop?.rect ?? insetFrame(base.width, base.height));
  const [removeOutside, setRemoveOutside] = useState(page?.crop?.removeOutside ?? false);
  const [allPages, setAllPages] = useState(false);
  const [detectEach, setDetectEach] = useState(false);
  const [detecting, setDetecting] = useState(false);
  if (!page) return null;

  const detect = async () => {
    setDetecting(true);
    try {
      const found = await detectFrame(page);
      if (found) setFrame(found);
      else appStore.getState().toast("info", translate("crop.nothingFound"));
    } catch (error) {
      toastFailure("crop.detectFailed", error);
    } finally {
      setDetecting(false);
    }
  };

  const apply = async () => {
    if (!allPages) {
      setPageCrop(docId, pageId, { rect: frame, removeOutside });
      close();
      return;
    }
    const pages = appStore.getState().docs[docId]?.model.pages ?? [];
    const { setBusy } = appStore.getState();
    setBusy(translate("crop.applying"));
    try {
      const run = detectEach
        ? await detectedCrops(pages, removeOutside)
        : sameSizeCrops(pages, page, { rect: frame, removeOutside });
      setPageCrops(docId, run.crops);
      if (run.skipped > 0)
        appStore.getState().toast("info", translate("crop.skippedPages", { n: run.skipped }));
      close();
    } catch (error) {
      // The dialog stays as it was, for another try.
      toastFailure("crop.detectFailed", error);
    } finally {
      setBusy(null);
    }
  };

  return (
    <Modal
      title={t("crop.title")}
      icon={<Crop size={18} />}
      size="wide"
      onClose={() => close()}
      footer={
        <DialogFooter
          onCancel={() => close()}
          onConfirm={() => void apply()}
          reset={{
            label: t("crop.reset"),
            run: () => {
              setPageCrop(docId, pageId, null);
              close();
            },
          }}
        />
      }
    >
      <div className="crop-layout">
        <FrameEditor page={page} baseW={base.width} baseH={base.height} frame={frame} onChange={setFrame} />
        <div className="crop-side stack">
          <div className="hint">{t("crop.hint")}</div>
          <div className="kv">
            <span className="k">{t("props.width")}</span>
            <span className="v">
              <bdi dir="ltr">{mm(frame.w)} mm</bdi>
            </span>
            <span className="k">{t("props.height")}</span>
            <span className="v">
              <bdi dir="ltr">{mm(frame.h)} mm</bdi>
            </span>
          </div>
          <button
            type="button"
            className="btn"
            disabled={page.source.kind !== "pdf" || detecting}
            onClick={() => void detect()}
          >
            {detecting && <span className="spinner small-spinner" />}
            {t("crop.detect")}
          </button>
          <Checkbox checked={allPages} onChange={setAllPages} label={t("crop.allPages")} />
          {allPages && (
            <div className="indent stack">
              <Checkbox checked={detectEach} onChange={setDetectEach} label={t("crop.detectEach")} />
              <div className="hint">{t(detectEach ? "crop.detectEachHint" : "crop.allPagesHint")}</div>
            </div>
          )}
          <Checkbox checked={removeOutside} onChange={setRemoveOutside} label={t("crop.removeOutside")} />
          <div className="hint">{t("crop.removeHint")}</div>
        </div>
      </div>
    </Modal>
  );
}

interface FrameEditorProps {
  page: PageModel;
  baseW: number;
  baseH: number;
  frame: Rect;
  onChange(frame: Rect): void;
}

/** The unrotated page with the frame over it; the frame and its handles drag within the page. */
function FrameEditor({ page, baseW, baseH, frame, onChange }: FrameEditorProps) {
  const stage = stageSize();
  const s = Math.min(stage / baseW, stage / baseH);
  const drag = useRef<{ grip: FrameGrip; x: number; y: number; start: Rect } | null>(null);

  const press = (grip: FrameGrip) => (event: React.PointerEvent) => {
    if (event.button !== 0) return;
    event.stopPropagation();
    event.currentTarget.setPointerCapture(event.pointerId);
    drag.current = { grip, x: event.clientX, y: event.clientY, start: frame };
  };
  const move = (event: React.PointerEvent) => {
    const d = drag.current;
    if (!d) return;
    onChange(dragFrame(d.start, d.grip, (event.clientX - d.x) / s, (event.clientY - d.y) / s, baseW, baseH));
  };
  const release = () => {
    drag.current = null;
  };
  const px = (r: Rect) => ({ left: r.x * s, top: r.y * s, width: r.w * s, height: r.h * s });
  const W = baseW * s;
  const H = baseH * s;
  const f = px(frame);
  const pointerProps = { onPointerMove: move, onPointerUp: release, onPointerCancel: release };

  return (
    <div className="crop-stage" dir="ltr" style={{ width: W, height: H }}>
      <div className="page-content" style={{ width: baseW, height: baseH, transform: `scale(${s})` }}>
        <PageCanvas page={page} baseW={baseW} baseH={baseH} pixelScale={2 * s} visible />
      </div>
      <div className="crop-veil" style={{ left: 0, top: 0, width: W, height: f.top }} />
      <div
        className="crop-veil"
        style={{ left: 0, top: f.top + f.height, width: W, height: H - f.top - f.height }}
      />
      <div className="crop-veil" style={{ left: 0, top: f.top, width: f.left, height: f.height }} />
      <div
        className="crop-veil"
        style={{ left: f.left + f.width, top: f.top, width: W - f.left - f.width, height: f.height }}
      />
      <div className="crop-frame" style={f} onPointerDown={press("move")} {...pointerProps} />
      {GRIPS.map((grip) => {
        const { fx, fy } = gripPlace(grip);
        return (
          <div
            key={grip}
            className="crop-handle"
            data-grip={grip}
            style={{ left: f.left + fx * f.width, top: f.top + fy * f.height }}
            onPointerDown={press(grip)}
            {...pointerProps}
          />
        );
      })}
    </div>
  );
}
