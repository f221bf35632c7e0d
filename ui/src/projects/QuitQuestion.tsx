import { errorText } from "../shell/api";
import { isolate, translate } from "../shell/i18n/translate";
import { confirmAction } from "../shell/modal";
import type { AutosaveFailure } from "./autosave";

/**
 * Asks whether to quit with unsaved work. It says that the work is kept for recovery only when its
 * autosave has just been written; otherwise it names what would be lost, with the back-end's words.
 */
export function askToQuit(failures: AutosaveFailure[]): Promise<boolean> {
  const [first] = failures;
  const body =
    first === undefined ? (
      translate("confirm.quitBody")
    ) : (
      <>
        {translate("confirm.quitLostBody", {
          names: failures.map((failure) => `"${isolate(failure.name)}"`).join(", "),
        })}
        <span className="dialog-detail" dir="auto">
          {errorText(first.error)}
        </span>
      </>
    );
  return confirmAction({
    title: translate("confirm.quitTitle"),
    body,
    ok: translate("confirm.quit"),
    danger: true,
  });
}
