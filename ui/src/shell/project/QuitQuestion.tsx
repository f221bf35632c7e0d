import { errorText } from "../api";
import { isolate, useTranslate } from "../i18n/translate";
import { type Close, Modal, openModal } from "../modal";
import type { AutosaveFailure } from "./autosave";

const quoted = (names: string[]) => names.map((name) => `"${isolate(name)}"`).join(", ");

export type QuitAnswer = "save" | "quit" | "stay";

/**
 * Asks whether to quit with unsaved work, and offers to save it first. It says that the work is
 * kept for recovery only when its autosave has just been written; otherwise it names what would be
 * lost, with the back-end's words. Staying is the default, so that Enter loses nothing.
 */
export async function askToQuit(failures: AutosaveFailure[]): Promise<QuitAnswer> {
  const answer = await openModal<QuitAnswer>((close) => <QuitDialog failures={failures} close={close} />);
  return answer ?? "stay";
}

function QuitDialog({ failures, close }: { failures: AutosaveFailure[]; close: Close<QuitAnswer> }) {
  const t = useTranslate();
  const [first] = failures;
  return (
    <Modal
      title={t("confirm.quitTitle")}
      onClose={() => close("stay")}
      footer={
        <>
          <button type="button" className="btn" data-autofocus onClick={() => close("stay")}>
            {t("confirm.stay")}
          </button>
          <button type="button" className="btn danger" onClick={() => close("quit")}>
            {t("confirm.quit")}
          </button>
          <button type="button" className="btn primary" onClick={() => close("save")}>
            {t("confirm.saveAndQuit")}
          </button>
        </>
      }
    >
      {first === undefined ? (
        <p>{t("confirm.quitBody")}</p>
      ) : (
        <p>
          {t("confirm.quitLostBody", { names: quoted(failures.map((failure) => failure.name)) })}
          <span className="dialog-detail" dir="auto">
            {errorText(first.error)}
          </span>
        </p>
      )}
    </Modal>
  );
}
