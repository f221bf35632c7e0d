// The modal stack and the dialog frame. A dialog is opened with `openModal` and its opener simply
// awaits the value it closes with; every dialog of the interface goes through here.

import { X } from "lucide-react";
import { type ReactNode, useEffect, useId, useRef, useState } from "react";
import { create } from "zustand";
import { IconButton } from "./atoms";
import { ErrorBoundary } from "./ErrorBoundary";
import { useTranslate } from "./i18n/translate";

export type Close<T> = (value?: T) => void;

interface ModalEntry {
  id: number;
  render: (close: Close<unknown>) => ReactNode;
  close: Close<unknown>;
}

export const modalStore = create<{ stack: ModalEntry[] }>(() => ({ stack: [] }));

let lastId = 0;

/** Opens a dialog; settles once, with the value given to `close`, or undefined. */
export function openModal<T>(render: (close: Close<T>) => ReactNode): Promise<T | undefined> {
  return new Promise((resolve) => {
    lastId += 1;
    const id = lastId;
    let settled = false;
    const close: Close<T> = (value) => {
      if (settled) return;
      settled = true;
      modalStore.setState((s) => ({ stack: s.stack.filter((entry) => entry.id !== id) }));
      resolve(value);
    };
    const entry: ModalEntry = { id, render: render as ModalEntry["render"], close: close as Close<unknown> };
    modalStore.setState((s) => ({ stack: [...s.stack, entry] }));
  });
}

// The frames on screen, newest last. Escape closes only the topmost one and never reaches the
// page's shortcuts.
const frames: { onClose: () => void }[] = [];

function onEscape(event: KeyboardEvent): void {
  if (event.key !== "Escape") return;
  const top = frames.at(-1);
  if (!top) return;
  event.preventDefault();
  event.stopPropagation();
  top.onClose();
}

/** True while a dialog is shown; page-level keyboard handlers do nothing then. */
export function anyModalOpen(): boolean {
  return frames.length > 0;
}

const FOCUSABLE =
  'button:not([disabled]), [href], input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

export interface ModalProps {
  title: ReactNode;
  icon?: ReactNode;
  children?: ReactNode;
  footer?: ReactNode;
  size?: "wide" | "xwide";
  closeOnBackdrop?: boolean;
  onClose: () => void;
}

/** The dialog frame: traps the focus while shown and gives it back when it goes. */
export function Modal({ title, icon, children, footer, size, closeOnBackdrop, onClose }: ModalProps) {
  const t = useTranslate();
  const box = useRef<HTMLDivElement>(null);
  const titleId = useId();
  const closeRef = useRef(onClose);
  closeRef.current = onClose;

  useEffect(() => {
    const frame = { onClose: () => closeRef.current() };
    frames.push(frame);
    if (frames.length === 1) window.addEventListener("keydown", onEscape, true);
    const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const node = box.current;
    if (node && !node.contains(document.activeElement)) {
      const preferred =
        node.querySelector<HTMLElement>("[data-autofocus]") ?? node.querySelector<HTMLElement>(FOCUSABLE);
      (preferred ?? node).focus();
    }
    return () => {
      frames.splice(frames.indexOf(frame), 1);
      if (frames.length === 0) window.removeEventListener("keydown", onEscape, true);
      if (opener?.isConnected) opener.focus();
    };
  }, []);

  const trapTab = (event: React.KeyboardEvent) => {
    if (event.key !== "Tab" || !box.current) return;
    const items = [...box.current.querySelectorAll<HTMLElement>(FOCUSABLE)];
    const first = items[0];
    const last = items.at(-1);
    if (!first || !last) return;
    if (event.shiftKey && document.activeElement === first) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && document.activeElement === last) {
      event.preventDefault();
      first.focus();
    }
  };

  return (
    <div
      className="modal-backdrop"
      onPointerDown={(event) => {
        if (event.target === event.currentTarget && closeOnBackdrop !== false) onClose();
      }}
    >
      <div
        ref={box}
        className={`modal${size ? ` ${size}` : ""}`}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
        onKeyDown={trapTab}
      >
        <div className="modal-head">
          {icon}
          <div className="grow" id={titleId}>
            {title}
          </div>
          <IconButton label={t("common.close")} small onClick={onClose} icon={<X size={16} />} />
        </div>
        <div className="modal-body">{children}</div>
        {footer && <div className="modal-foot">{footer}</div>}
      </div>
    </div>
  );
}

export interface DialogFooterProps {
  onCancel(): void;
  onConfirm(): void;
  /** The action's label: Apply unless named. */
  confirm?: string;
  /** The way out without acting: Cancel unless named. */
  cancel?: string;
  disabled?: boolean;
  /** The action destroys something, and looks it. */
  danger?: boolean;
  /**
   * The button that takes the focus as the dialog opens. Without one it goes where the dialog's own
   * frame puts it: a field marked for it, which is right where typing is what the dialog is for.
   */
  focus?: "confirm" | "cancel";
  /** A button at the start edge that undoes what the dialog sets. */
  reset?: { label: string; run(): void };
  /** At the start edge, apart from the buttons: a choice that goes with the action. */
  start?: ReactNode;
}

/**
 * The buttons under a dialog that asks before it acts: Cancel and the dialog's action, and at the
 * start edge a reset or a choice, when there is one.
 */
export function DialogFooter(props: DialogFooterProps) {
  const t = useTranslate();
  return (
    <>
      {(props.reset !== undefined || props.start !== undefined) && (
        <>
          {props.reset && (
            <button type="button" className="btn" onClick={props.reset.run}>
              {props.reset.label}
            </button>
          )}
          {props.start}
          <span className="grow" />
        </>
      )}
      <button
        type="button"
        className="btn"
        data-autofocus={props.focus === "cancel" ? true : undefined}
        onClick={props.onCancel}
      >
        {props.cancel ?? t("common.cancel")}
      </button>
      <button
        type="button"
        className={props.danger ? "btn danger solid" : "btn primary"}
        data-autofocus={props.focus === "confirm" ? true : undefined}
        disabled={props.disabled}
        onClick={props.onConfirm}
      >
        {props.confirm ?? t("common.apply")}
      </button>
    </>
  );
}

/** Draws the stack, newest on top, each dialog inside its own error boundary. */
export function ModalHost() {
  const stack = modalStore((s) => s.stack);
  return (
    <>
      {stack.map((entry) => (
        <ErrorBoundary
          key={entry.id}
          fallback={(error) => <CrashedDialog error={error} onClose={() => entry.close()} />}
        >
          <Rendered entry={entry} />
        </ErrorBoundary>
      ))}
    </>
  );
}

function Rendered({ entry }: { entry: ModalEntry }) {
  return <>{entry.render(entry.close)}</>;
}

function CrashedDialog({ error, onClose }: { error: Error; onClose: () => void }) {
  const t = useTranslate();
  return (
    <Modal title={t("err.viewCrashed")} onClose={onClose}>
      <pre className="code">{error.message}</pre>
    </Modal>
  );
}

export interface ConfirmOptions {
  title: string;
  body: ReactNode;
  ok: string;
  cancel?: string;
  danger?: boolean;
  /** The cancel button takes the focus, so that Enter keeps things as they are. */
  cancelByDefault?: boolean;
}

export async function confirmAction(options: ConfirmOptions): Promise<boolean> {
  const answer = await openModal<boolean>((close) => (
    <Modal
      title={options.title}
      onClose={() => close(false)}
      footer={
        <DialogFooter
          onCancel={() => close(false)}
          onConfirm={() => close(true)}
          confirm={options.ok}
          cancel={options.cancel}
          danger={options.danger}
          focus={options.cancelByDefault === true ? "cancel" : "confirm"}
        />
      }
    >
      <p>{options.body}</p>
    </Modal>
  ));
  return answer === true;
}

export type DiscardAnswer = "save" | "discard" | "cancel";

/**
 * The question for unsaved work. Without `canSave` the save choice is not offered, for callers that
 * have no way to keep the work: a button that cannot keep it must not look as if it did.
 */
export async function confirmDiscard(
  name: string,
  options: { canSave?: boolean } = {},
): Promise<DiscardAnswer> {
  const canSave = options.canSave !== false;
  const answer = await openModal<DiscardAnswer>((close) => (
    <DiscardDialog name={name} canSave={canSave} close={close} />
  ));
  return answer ?? "cancel";
}

function DiscardDialog({
  name,
  canSave,
  close,
}: {
  name: string;
  canSave: boolean;
  close: Close<DiscardAnswer>;
}) {
  const t = useTranslate();
  return (
    <Modal
      title={t("confirm.unsavedTitle")}
      onClose={() => close("cancel")}
      footer={
        <>
          <button type="button" className="btn" onClick={() => close("cancel")}>
            {t("common.cancel")}
          </button>
          <button type="button" className="btn danger" onClick={() => close("discard")}>
            {t("confirm.discard")}
          </button>
          {canSave && (
            <button type="button" className="btn primary" data-autofocus onClick={() => close("save")}>
              {t("confirm.saveProject")}
            </button>
          )}
        </>
      }
    >
      <p>{t("confirm.unsavedBody", { name })}</p>
    </Modal>
  );
}

export interface PromptOptions {
  title: string;
  label: string;
  value?: string;
  ok?: string;
}

/** A one-line text question; the text as typed (never trimmed), or undefined when cancelled. */
export function promptText(options: PromptOptions): Promise<string | undefined> {
  return openModal<string>((close) => <PromptDialog options={options} close={close} />);
}

function PromptDialog({ options, close }: { options: PromptOptions; close: Close<string> }) {
  const t = useTranslate();
  const [text, setText] = useState(options.value ?? "");
  return (
    <Modal
      title={options.title}
      onClose={() => close()}
      footer={
        <DialogFooter
          onCancel={() => close()}
          onConfirm={() => close(text)}
          confirm={options.ok ?? t("common.ok")}
        />
      }
    >
      <label className="field">
        <span className="label">{options.label}</span>
        <input
          className="input"
          dir="auto"
          value={text}
          data-autofocus
          onChange={(event) => setText(event.target.value)}
          onKeyDown={(event) => {
            event.stopPropagation();
            if (event.key !== "Enter") return;
            // Otherwise the key presses the button that gets the focus back once the dialog goes.
            event.preventDefault();
            close(text);
          }}
        />
      </label>
    </Modal>
  );
}
