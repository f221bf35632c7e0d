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
import { Field, IconButton } from "../../shell/atoms";
import { useTranslate } from "../../shell/i18n/translate";
import type { Obj } from "../../shell/model";
import { type Alignment, alignObjects, deleteObjects, updateObjects } from "../edit/objectCommands";
import { NumberField, Slider } from "./controls";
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
        <IconButton
          small
          label={t(allLocked ? "menu.unlock" : "menu.lock")}
          pressed={allLocked}
          icon={<Lock size={15} />}
          onClick={() => updateObjects(docId, ids, { locked: !allLocked })}
        />
        <IconButton
          small
          label={t("menu.delete")}
          icon={<Trash2 size={15} />}
          onClick={() => deleteObjects(docId, ids)}
        />
      </div>
      {!single && (
        <Field label={t("props.align")}>
          <div className="row wrap align-row">
            {ALIGNMENTS.map(({ mode, key, icon: Icon }) => (
              <IconButton
                key={mode}
                small
                label={t(key)}
                icon={<Icon size={15} />}
                disabled={(mode === "hdist" || mode === "vdist") && objects.length < 3}
                onClick={() => alignObjects(docId, ids, mode)}
              />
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

/** Wide enough for a position on the largest pages with its two decimals, "1234.56". */
const POSITION_WIDTH = 76;

function PositionRow({ obj, edit }: { obj: Obj; edit: ReturnType<typeof editorOf> }) {
  const t = useTranslate();
  return (
    <div className="row wrap position-row">
      <NumberField label="X" width={POSITION_WIDTH} value={obj.x} onChange={(x) => edit("x", { x })} />
      <NumberField label="Y" width={POSITION_WIDTH} value={obj.y} onChange={(y) => edit("y", { y })} />
      <NumberField
        label={t("props.width")}
        width={POSITION_WIDTH}
        min={1}
        value={obj.w}
        onChange={(w) => edit("w", obj.type === "text" ? { w, autoWidth: false } : { w })}
      />
      {obj.type !== "text" && (
        <NumberField
          label={t("props.height")}
          width={POSITION_WIDTH}
          min={1}
          value={obj.h}
          onChange={(h) => edit("h", { h })}
        />
      )}
      <NumberField
        label={t("props.rotation")}
        suffix="°"
        value={obj.rotation ?? 0}
        onChange={(value) => edit("rot", { rotation: normalAngle(value) })}
      />
    </div>
  );
}
