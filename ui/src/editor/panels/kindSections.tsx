// The sections of the properties panel that belong to one kind of object.

import { AlignCenter, AlignLeft, AlignRight, Wand2 } from "lucide-react";
import { useCallback } from "react";
import { Field, Segmented, SelectBox, TextField, Toggle } from "../../shell/atoms";
import { useTranslate } from "../../shell/i18n/translate";
import type {
  Dash,
  HighlightObj,
  ImageObj,
  InkObj,
  MarkupStyle,
  NoteObj,
  Obj,
  RedactionObj,
  ShapeObj,
  TextAlign,
  TextDirection,
  TextObj,
} from "../../shell/model";
import { appStore } from "../../shell/store";
import { FontPicker } from "../fonts/FontPicker";
import { viewStore, watchDocView } from "../viewState";
import { ColorField, NumberField, OptionalColorField, Slider, TextArea } from "./controls";
import { NoteReplies } from "./NoteReplies";
import type { Edit } from "./selection";

export const BORDER_SWATCHES = ["#000000", "#c00000", "#1e88e5", "#757575"];
export const MARKUP_SWATCHES = ["#fdd835", "#ffb74d", "#81c784", "#4fc3f7", "#f48fb1", "#e53935"];
const HIGHLIGHT_SWATCHES = [...MARKUP_SWATCHES, "#000000"];
const REDACTION_SWATCHES = ["#000000", "#ffffff", "#424242", "#1a237e"];
const NOTE_SWATCHES = ["#ffd400", "#ff9800", "#4caf50", "#03a9f4", "#e91e63"];

interface SectionProps<T extends Obj> {
  docId: string;
  objects: T[];
  edit: Edit;
}

export function KindSection({ docId, objects, edit }: SectionProps<Obj>) {
  const first = objects[0];
  const single = objects.length === 1;
  switch (first?.type) {
    case "text":
      return <TextSection docId={docId} objects={objects as TextObj[]} edit={edit} />;
    case "shape":
      return <ShapeSection docId={docId} objects={objects as ShapeObj[]} edit={edit} />;
    case "ink":
      return <InkSection docId={docId} objects={objects as InkObj[]} edit={edit} />;
    case "highlight":
      return <HighlightSection docId={docId} objects={objects as HighlightObj[]} edit={edit} />;
    case "redaction":
      // The white covers of edited text show nothing beyond the header and the position.
      return first.textOnly ? null : (
        <RedactionSection docId={docId} objects={objects as RedactionObj[]} edit={edit} />
      );
    case "note":
      return single ? <NoteSection docId={docId} objects={objects as NoteObj[]} edit={edit} /> : null;
    case "image":
      return single ? <ImageSection docId={docId} objects={objects as ImageObj[]} edit={edit} /> : null;
    default:
      return null;
  }
}

function TextSection({ objects, edit }: SectionProps<TextObj>) {
  const t = useTranslate();
  const first = objects[0] as TextObj;
  return (
    <>
      {objects.length === 1 && (
        <TextArea
          label={t("props.text")}
          rows={4}
          value={first.text}
          onChange={(text) => edit("txt", { text })}
        />
      )}
      <Field label={t("props.font")}>
        <FontPicker value={first.fontId} onChange={(fontId) => edit("font", { fontId })} />
      </Field>
      <div className="row wrap">
        <NumberField
          label={t("props.size")}
          min={2}
          max={400}
          value={first.fontSize}
          onChange={(fontSize) => edit("fs", { fontSize })}
        />
        <NumberField
          label={t("props.lineHeight")}
          min={0.6}
          max={4}
          step={0.05}
          value={first.lineHeight ?? 1.25}
          onChange={(lineHeight) => edit("lh", { lineHeight })}
        />
      </div>
      <ColorField
        label={t("props.color")}
        value={first.color ?? "#000000"}
        onChange={(color) => edit("color", { color })}
      />
      <Field label={t("props.align")}>
        <Segmented<TextAlign>
          aria-label={t("props.align")}
          value={first.align ?? "auto"}
          onChange={(align) => edit("al", { align })}
          options={[
            { value: "auto", label: <Wand2 size={14} />, title: t("align.auto") },
            { value: "right", label: <AlignRight size={14} />, title: t("align.right") },
            { value: "center", label: <AlignCenter size={14} />, title: t("align.center") },
            { value: "left", label: <AlignLeft size={14} />, title: t("align.left") },
          ]}
        />
      </Field>
      <Field label={t("props.direction")}>
        <Segmented<TextDirection>
          aria-label={t("props.direction")}
          fill
          value={first.direction ?? "auto"}
          onChange={(direction) => edit("dir", { direction })}
          options={[
            { value: "auto", label: t("dir.auto") },
            { value: "rtl", label: t("dir.rtl") },
            { value: "ltr", label: t("dir.ltr") },
          ]}
        />
      </Field>
      <OptionalColorField
        label={t("props.background")}
        allowNone
        value={first.background ?? null}
        onChange={(background) => edit("bg", { background })}
      />
      <OptionalColorField
        label={t("props.border")}
        allowNone
        swatches={BORDER_SWATCHES}
        value={first.borderColor ?? null}
        onChange={(borderColor) =>
          edit("bc", (obj) =>
            borderColor && ((obj as TextObj).borderWidth ?? 0) === 0
              ? { borderColor, borderWidth: 1 }
              : { borderColor },
          )
        }
      />
      <div className="row wrap">
        <NumberField
          label={t("props.borderWidth")}
          min={0}
          max={20}
          step={0.5}
          value={first.borderWidth ?? 0}
          onChange={(borderWidth) => edit("bw", { borderWidth })}
        />
        <NumberField
          label={t("props.padding")}
          min={0}
          max={50}
          value={first.padding ?? 0}
          onChange={(padding) => edit("pad", { padding })}
        />
      </div>
      <Toggle
        label={t("props.autoWidth")}
        checked={first.autoWidth ?? false}
        onChange={(autoWidth) => edit("aw", { autoWidth })}
      />
    </>
  );
}

export function DashSelect(props: { value: Dash; onChange: (dash: Dash) => void }) {
  const t = useTranslate();
  return (
    <Field label={t("props.dash")}>
      <SelectBox<Dash>
        aria-label={t("props.dash")}
        value={props.value}
        onChange={props.onChange}
        options={[
          { value: "solid", label: t("dash.solid") },
          { value: "dashed", label: t("dash.dashed") },
          { value: "dotted", label: t("dash.dotted") },
        ]}
      />
    </Field>
  );
}

function ShapeSection({ objects, edit }: SectionProps<ShapeObj>) {
  const t = useTranslate();
  const first = objects[0] as ShapeObj;
  const linear = objects.some((obj) => obj.shape === "line" || obj.shape === "arrow");
  return (
    <>
      <OptionalColorField
        label={t("props.stroke")}
        allowNone={!linear}
        value={first.strokeColor ?? null}
        onChange={(strokeColor) => edit("sc", { strokeColor })}
      />
      <NumberField
        label={t("props.strokeWidth")}
        min={0}
        max={60}
        step={0.5}
        value={first.strokeWidth ?? 2}
        onChange={(strokeWidth) => edit("sw", { strokeWidth })}
      />
      <DashSelect value={first.dash ?? "solid"} onChange={(dash) => edit("dash", { dash })} />
      {!linear && (
        <OptionalColorField
          label={t("props.fill")}
          allowNone
          value={first.fillColor ?? null}
          onChange={(fillColor) => edit("fc", { fillColor })}
        />
      )}
      {!linear && first.fillColor && (
        <Slider
          label={t("props.fillOpacity")}
          min={0.05}
          max={1}
          step={0.05}
          value={first.fillOpacity ?? 1}
          onChange={(fillOpacity) => edit("fo", { fillOpacity })}
        />
      )}
      {first.shape === "rect" && (
        <NumberField
          label={t("props.cornerRadius")}
          min={0}
          max={200}
          value={first.cornerRadius ?? 0}
          onChange={(cornerRadius) => edit("cr", { cornerRadius })}
        />
      )}
      {first.shape === "arrow" && (
        <Toggle
          label={t("props.arrowBoth")}
          checked={first.arrowStart ?? false}
          onChange={(arrowStart) => edit("as", { arrowStart })}
        />
      )}
    </>
  );
}

function InkSection({ objects, edit }: SectionProps<InkObj>) {
  const t = useTranslate();
  const first = objects[0] as InkObj;
  return (
    <>
      <ColorField
        label={t("props.color")}
        value={first.color ?? "#000000"}
        onChange={(color) => edit("color", { color })}
      />
      <NumberField
        label={t("props.strokeWidth")}
        min={0.25}
        max={60}
        step={0.5}
        value={first.strokeWidth ?? 2}
        onChange={(strokeWidth) => edit("sw", { strokeWidth })}
      />
    </>
  );
}

export function MarkupStyleControl(props: { value: MarkupStyle; onChange: (style: MarkupStyle) => void }) {
  const t = useTranslate();
  return (
    <Field label={t("props.style")}>
      <Segmented<MarkupStyle>
        aria-label={t("props.style")}
        value={props.value}
        onChange={props.onChange}
        options={[
          { value: "highlight", label: t("markup.highlight") },
          { value: "underline", label: t("markup.underline") },
          { value: "strikeout", label: t("markup.strikeout") },
        ]}
      />
    </Field>
  );
}

function HighlightSection({ objects, edit }: SectionProps<HighlightObj>) {
  const t = useTranslate();
  const first = objects[0] as HighlightObj;
  return (
    <>
      <ColorField
        label={t("props.color")}
        swatches={HIGHLIGHT_SWATCHES}
        value={first.color ?? "#fdd835"}
        onChange={(color) => edit("color", { color })}
      />
      <MarkupStyleControl
        value={first.style ?? "highlight"}
        onChange={(style) => edit("hs", { style, opacity: style === "highlight" ? 0.45 : 1 })}
      />
    </>
  );
}

function RedactionSection({ objects, edit }: SectionProps<RedactionObj>) {
  const t = useTranslate();
  const first = objects[0] as RedactionObj;
  return (
    <>
      <div className="banner danger small">{t("redact.pendingInfo")}</div>
      <ColorField
        label={t("props.fill")}
        swatches={REDACTION_SWATCHES}
        value={first.fillColor ?? "#000000"}
        onChange={(fillColor) => edit("fill", { fillColor })}
      />
      <Field label={t("redact.overlayText")}>
        <TextField
          value={first.overlayText ?? ""}
          placeholder={t("redact.overlayPlaceholder")}
          aria-label={t("redact.overlayText")}
          onChange={(overlayText) => edit("ot", { overlayText })}
        />
      </Field>
    </>
  );
}

function NoteSection({ docId, objects, edit }: SectionProps<NoteObj>) {
  const t = useTranslate();
  const note = objects[0] as NoteObj;
  const justPlaced = watchDocView(docId, (v) => v.typingNoteId === note.id);
  const focused = useCallback(() => viewStore.patch(docId, { typingNoteId: null }), [docId]);
  return (
    <>
      <TextArea
        label={t("props.noteText")}
        rows={5}
        value={note.text}
        onChange={(text) => edit("nt", { text })}
        takeFocus={justPlaced}
        onFocused={focused}
      />
      <ColorField
        label={t("props.color")}
        swatches={NOTE_SWATCHES}
        value={note.color ?? "#ffd400"}
        onChange={(color) => edit("color", { color })}
      />
      <Field label={t("props.author")}>
        <TextField
          value={note.author ?? ""}
          aria-label={t("props.author")}
          onChange={(author) => edit("au", { author })}
        />
      </Field>
      <NoteReplies docId={docId} note={note} />
    </>
  );
}

function ImageSection({ objects, edit }: SectionProps<ImageObj>) {
  const t = useTranslate();
  const image = objects[0] as ImageObj;
  const asset = appStore((s) => s.assets[image.assetId]);
  return (
    <button
      type="button"
      className="btn sm"
      onClick={() => {
        if (asset && asset.width > 0) edit("ar", { h: (image.w * asset.height) / asset.width });
      }}
    >
      {t("props.resetAspect")}
    </button>
  );
}
