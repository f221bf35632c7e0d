import { Checkbox, Field, TextField } from "../../shell/atoms";
import { useTranslate } from "../../shell/i18n/translate";

/** The foot of a new signature: its name, whether the library keeps it, and the button that uses it. */
export function NameAndUse(props: {
  name: string;
  onName: (name: string) => void;
  keep: boolean;
  onKeep: (keep: boolean) => void;
  ready: boolean;
  onUse: () => void;
}) {
  const t = useTranslate();
  return (
    <>
      <Field label={t("sig.name")}>
        <TextField value={props.name} onChange={props.onName} aria-label={t("sig.name")} />
      </Field>
      <div className="row">
        <Checkbox checked={props.keep} onChange={props.onKeep} label={t("sig.saveToLibrary")} />
        <div className="grow" />
        <button type="button" className="btn primary" disabled={!props.ready} onClick={props.onUse}>
          {t("sig.use")}
        </button>
      </div>
    </>
  );
}
