import { useTranslate } from "../../shell/i18n/translate";

/**
 * The buttons under a page dialog: Cancel and the dialog's action (Apply unless named), and at the
 * start edge a button that undoes what the dialog sets (a reset), when there is one.
 */
export function DialogFooter(props: {
  onCancel(): void;
  onConfirm(): void;
  confirm?: string;
  disabled?: boolean;
  reset?: { label: string; run(): void };
}) {
  const t = useTranslate();
  return (
    <>
      {props.reset && (
        <>
          <button type="button" className="btn" onClick={props.reset.run}>
            {props.reset.label}
          </button>
          <span className="grow" />
        </>
      )}
      <button type="button" className="btn" onClick={props.onCancel}>
        {t("common.cancel")}
      </button>
      <button type="button" className="btn primary" disabled={props.disabled} onClick={props.onConfirm}>
        {props.confirm ?? t("common.apply")}
      </button>
    </>
  );
}
