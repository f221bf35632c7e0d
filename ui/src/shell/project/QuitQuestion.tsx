import { errorText } from "../api";
import { isolate, translate } from "../i18n/translate";
import { confirmAction } from "../modal";
import type { AutosaveFailure } from "./autosave";

const quoted = (names: string[]) => names.map((name) => `"${isolate(name)}"`).join(", ");

/**
 * Asks whether to quit with unsaved work. It says that the work is kept for recovery only when its
 * autosave has just been written; otherwise it names what would be lost, with the back-end's words.
 * Staying is the default, so that Enter loses nothing.
 */
export function askToQuit(failures: AutosaveFailure[]): Promise<boolean> {
  const [first] = failures;
  const body =
    first === undefined ? (
      translate("confirm.quitBody")
    ) : (
      <>
        {translate("confirm.quitLostBody", { names: quoted(failures.map((failure) => failure.name)) })}
        <span className="dialog-detail" dir="auto">
          {errorText(first.error)}
        </span>
      </>
    );
  return confirmAction({
    title: translate("confirm.quitTitle"),
    body,
    ok: translate("confirm.quit"),
    cancel: translate("confirm.stay"),
    danger: true,
    cancelByDefault: true,
  });
}
