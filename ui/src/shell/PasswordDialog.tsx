import { KeyRound } from "lucide-react";
import { useState } from "react";
import { useTranslate } from "./i18n/translate";
import { type Close, DialogFooter, Modal, openModal } from "./modal";

/** Asks for the password of an encrypted file; the typed text, or undefined when cancelled. */
export function promptPassword(name: string, wrong: boolean): Promise<string | undefined> {
  return openModal<string>((close) => <PasswordDialog name={name} wrong={wrong} close={close} />);
}

function PasswordDialog({ name, wrong, close }: { name: string; wrong: boolean; close: Close<string> }) {
  const t = useTranslate();
  const [password, setPassword] = useState("");
  return (
    <Modal
      title={t("password.title")}
      icon={<KeyRound size={18} />}
      onClose={() => close()}
      footer={
        <DialogFooter
          onCancel={() => close()}
          onConfirm={() => close(password)}
          confirm={t("password.open")}
          disabled={password === ""}
        />
      }
    >
      <p>{t("password.body", { name })}</p>
      {wrong && <div className="banner danger">{t("password.wrong")}</div>}
      <input
        className="input full"
        type="password"
        aria-label={t("password.title")}
        data-autofocus
        value={password}
        onChange={(event) => setPassword(event.target.value)}
        onKeyDown={(event) => {
          event.stopPropagation();
          if (event.key !== "Enter") return;
          // The key's default would press whatever holds the focus once the dialog has gone: the
          // button that opened the file, which would then ask for another file.
          event.preventDefault();
          if (password !== "") close(password);
        }}
      />
      <p className="hint">{t("password.hint")}</p>
    </Modal>
  );
}
