import {
  AlignCenterHorizontal,
  AlignCenterVertical,
  AlignEndHorizontal,
  AlignEndVertical,
  AlignHorizontalDistributeCenter,
  AlignStartHorizontal,
  AlignStartVertical,
  AlignVerticalDistributeCenter,
  Lock,
  Trash2,
} from "lucide-react";
import { Field, NumberInput } from "../../shell/atoms";
import { useTranslate } from "../../shell/i18n/translate";
import type { Obj } from "../../shell/model";
import { type Alignment, alignObjects, deleteObjects, updateObjects } from "../edit/objectCommands";
import { Slider } from "./controls";
import { KindSection } from "./kindSections";
import { editorOf, normalAngle } from "./selection";

const ALIGNMENTS: { mode: Alignment; key: string; icon: typeof Lock }[] = [
  { mode: "left", key: "align.left", icon: AlignStartVertical },
  { mode: "hcenter", key: "align.hcenter", icon: AlignCenterVertical },
  { mode: "right", key: "align.right", icon: AlignEndVertical },
  { mode: "top", key: "align.top", icon: AlignStartHorizontal },
  { mode: "vcenter", key: "align.vcenter", icon: AlignCenterHorizontal },
  { mode: "bottom", key: "align.bottom", icon: AlignEndHorizontal },
  { mode: "hdist", key: "align.hdist", icon: AlignHorizontalDistributeCenter },
  { mode: "vdist", key: "align.vdist", icon: AlignVerticalDistributeCenter },
];

/** The properties of the selected objects: one object, or several at once. */
export function ObjectProperties({ docId, objects }: { docId: string; objects: Obj[] }) {
  const t = useTranslate();
  const first = objects[0] as Obj;
  const ids = objects.map((obj) => obj.id);
  const edit = editorOf(docId, objects);
  const single = objects.length === 1;
  const allLocked = objects.every((obj) => obj.locked);
  const sameType = objects.every((obj) => obj.type === first.type);
  const showOpacity = first.type !== "redaction" && first.type !== "highlight";

  return (
    <>
      <div className="row props-head">
        <h3 className="grow">{single ? t(`obj.${first.type}`) : t("props.multi", { n: objects.length })}</h3>
        <button
          type="button"
          className={`icon-btn sm${allLocked ? " active" : ""}`}
          aria-pressed={allLocked}
          title={t(allLocked ? "menu.unlock" : "menu.lock")}
          aria-label={t(allLocked ? "menu.unlock" : "menu.lock")}
          onClick={() => updateObjects(docId, ids, { locked: !allLocked })}
        >
          <Lock size={15} />
        </button>
        <button
          type="button"
          className="icon-btn sm"
          title={t("menu.delete")}
          aria-label={t("menu.delete")}
          onClick={() => deleteObjects(docId, ids)}
        >
          <Trash2 size={15} />
        </button>
      </div>
      {!single && (
        <Field label={t("props.align")}>
          <div className="row wrap align-row">
            {ALIGNMENTS.map(({ mode, key, icon: Icon }) => (
              <button
                key={mode}
                type="button"
                className="icon-btn sm"
                title={t(key)}
                aria-label={t(key)}
                disabled={(mode === "hdist" || mode === "vdist") && objects.length < 3}
                onClick={() => alignObjects(docId, ids, mode)}
              >
                <Icon size={15} />
              </button>
            ))}
          </div>
        </Field>
      )}
      {single && <PositionRow obj={first} edit={edit} />}
      {showOpacity && (
        <Slider
          label={t("props.opacity")}
          min={0.05}
          max={1}
          step={0.05}
          value={first.opacity ?? 1}
          onChange={(opacity) => edit("op", { opacity })}
        />
      )}
      {sameType && <KindSection docId={docId} objects={objects} edit={edit} />}
    </>
  );
}

function PositionRow({ obj, edit }: { obj: Obj; edit: ReturnType<typeof editorOf> }) {
  const t = useTranslate();
  return (
    <div className="row wrap position-row">
      <Field label="X">
        <NumberInput width={60} value={obj.x} onChange={(x) => edit("x", { x })} aria-label="X" />
      </Field>
      <Field label="Y">
        <NumberInput width={60} value={obj.y} onChange={(y) => edit("y", { y })} aria-label="Y" />
      </Field>
      <Field label={t("props.width")}>
        <NumberInput
          width={60}
          min={1}
          value={obj.w}
          aria-label={t("props.width")}
          onChange={(w) => edit("w", obj.type === "text" ? { w, autoWidth: false } : { w })}
        />
      </Field>
      {obj.type !== "text" && (
        <Field label={t("props.height")}>
          <NumberInput
            width={60}
            min={1}
            value={obj.h}
            aria-label={t("props.height")}
            onChange={(h) => edit("h", { h })}
          />
        </Field>
      )}
      <Field label={t("props.rotation")}>
        <NumberInput
          width={60}
          suffix="°"
          value={obj.rotation ?? 0}
          aria-label={t("props.rotation")}
          onChange={(value) => edit("rot", { rotation: normalAngle(value) })}
        />
      </Field>
    </div>
  );
}
