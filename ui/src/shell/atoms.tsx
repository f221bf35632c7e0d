// The form controls every dialog and panel is built from. Each shows a value its caller owns and
// reports a new one through `onChange`; the number and text fields keep only the text being typed.

import {
  type CSSProperties,
  type KeyboardEvent,
  type MouseEvent,
  type ReactNode,
  useEffect,
  useRef,
  useState,
} from "react";

export const SWATCHES = [
  "#000000",
  "#ffffff",
  "#c00000",
  "#e53935",
  "#fb8c00",
  "#fdd835",
  "#43a047",
  "#1e88e5",
  "#1a237e",
  "#8e24aa",
  "#6d4c41",
  "#757575",
];

/** Key presses in fields must never reach the page's shortcuts. */
const keepKeys = (event: KeyboardEvent) => event.stopPropagation();

export function Toggle(props: {
  checked: boolean;
  onChange: (checked: boolean) => void;
  label?: ReactNode;
  disabled?: boolean;
}) {
  return (
    <label className={`toggle${props.disabled ? " disabled" : ""}`}>
      <input
        type="checkbox"
        role="switch"
        aria-checked={props.checked}
        checked={props.checked}
        disabled={props.disabled}
        onChange={(event) => props.onChange(event.target.checked)}
      />
      <span className="track" aria-hidden="true" />
      {props.label !== undefined && <span>{props.label}</span>}
    </label>
  );
}

export function Checkbox(props: {
  checked: boolean;
  onChange: (checked: boolean) => void;
  label?: ReactNode;
  title?: string;
  disabled?: boolean;
}) {
  return (
    <label className="checkbox" title={props.title}>
      <input
        type="checkbox"
        checked={props.checked}
        disabled={props.disabled}
        onChange={(event) => props.onChange(event.target.checked)}
      />
      {props.label !== undefined && <span>{props.label}</span>}
    </label>
  );
}

/** Rounded to two decimals, without trailing zeros: 2.5 → "2.5", 1.999 → "2". */
export function formatNumber(value: number): string {
  return String(Math.round(value * 100) / 100);
}

/** The number at the start of a typed text, a comma taken as the decimal point; NaN when none. */
export function readNumber(text: string): number {
  return Number.parseFloat(text.replace(",", "."));
}

function clamp(value: number, min?: number, max?: number): number {
  let result = value;
  if (min !== undefined) result = Math.max(min, result);
  if (max !== undefined) result = Math.min(max, result);
  return result;
}

export function NumberInput(props: {
  value: number;
  onChange: (value: number) => void;
  min?: number;
  max?: number;
  step?: number;
  width?: number;
  suffix?: ReactNode;
  disabled?: boolean;
  "aria-label"?: string;
}) {
  const { value, onChange, min, max, step = 1 } = props;
  const [text, setText] = useState(() => formatNumber(value));
  // Only text the user edited is committed: tabbing through the field must not write back the
  // rounded display in place of the caller's exact value.
  const edited = useRef(false);

  useEffect(() => {
    setText(formatNumber(value));
    edited.current = false;
  }, [value]);

  const commit = (typed: string) => {
    edited.current = false;
    const number = readNumber(typed);
    if (!Number.isFinite(number)) {
      setText(formatNumber(value));
      return;
    }
    const clamped = clamp(number, min, max);
    if (clamped !== value) onChange(clamped);
    setText(formatNumber(clamped));
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    event.stopPropagation();
    if (event.key === "Enter") {
      if (edited.current) commit(text);
    } else if (event.key === "ArrowUp" || event.key === "ArrowDown") {
      event.preventDefault();
      const amount = (event.shiftKey ? 10 : 1) * step * (event.key === "ArrowUp" ? 1 : -1);
      const current = readNumber(text);
      const sum = (Number.isFinite(current) ? current : 0) + amount;
      commit(String(Math.round(sum * 1000) / 1000));
    }
  };

  return (
    <span className="row num-field">
      <input
        className="input num"
        inputMode="decimal"
        dir="ltr"
        style={props.width !== undefined ? { width: props.width } : undefined}
        value={text}
        disabled={props.disabled}
        aria-label={props["aria-label"]}
        onChange={(event) => {
          edited.current = true;
          setText(event.target.value);
        }}
        onBlur={() => {
          if (edited.current) commit(text);
        }}
        onKeyDown={onKeyDown}
      />
      {props.suffix !== undefined && <span className="muted small">{props.suffix}</span>}
    </span>
  );
}

export function TextField(props: {
  value: string;
  onChange: (value: string) => void;
  placeholder?: string;
  style?: CSSProperties;
  autoFocus?: boolean;
  dir?: "auto" | "ltr" | "rtl";
  commitOnBlur?: boolean;
  onEnter?: () => void;
  "aria-label"?: string;
}) {
  const { value, onChange, commitOnBlur } = props;
  const [text, setText] = useState(value);
  useEffect(() => setText(value), [value]);

  const report = () => {
    if (commitOnBlur && text !== value) onChange(text);
  };

  return (
    <input
      className="input"
      dir={props.dir ?? "auto"}
      style={props.style}
      placeholder={props.placeholder}
      // biome-ignore lint/a11y/noAutofocus: callers ask for it where a field is the dialog's purpose
      autoFocus={props.autoFocus}
      aria-label={props["aria-label"]}
      value={commitOnBlur ? text : value}
      onChange={(event) => (commitOnBlur ? setText(event.target.value) : onChange(event.target.value))}
      onBlur={report}
      onKeyDown={(event) => {
        event.stopPropagation();
        if (event.key === "Enter") {
          report();
          props.onEnter?.();
        }
      }}
    />
  );
}

export interface Option<T extends string = string> {
  value: T;
  label: ReactNode;
  title?: string;
}

export function SelectBox<T extends string>(props: {
  value: T;
  onChange: (value: T) => void;
  options: Option<T>[];
  style?: CSSProperties;
  disabled?: boolean;
  "aria-label"?: string;
}) {
  return (
    <select
      className="select"
      style={props.style}
      value={props.value}
      disabled={props.disabled}
      aria-label={props["aria-label"]}
      onKeyDown={keepKeys}
      onChange={(event) => props.onChange(event.target.value as T)}
    >
      {props.options.map((option) => (
        <option key={option.value} value={option.value}>
          {typeof option.label === "string" ? option.label : option.value}
        </option>
      ))}
    </select>
  );
}

export function Segmented<T extends string>(props: {
  value: T;
  onChange: (value: T) => void;
  options: Option<T>[];
  "aria-label"?: string;
  /** The segments fill the whole width; a label too long for its share takes two lines. */
  fill?: boolean;
}) {
  return (
    // A fieldset is no flex container in WebKit: the segments sit in a track of their own.
    <fieldset className={props.fill ? "segmented fill" : "segmented"} aria-label={props["aria-label"]}>
      <div className="segmented-track">
        {props.options.map((option) => (
          <button
            key={option.value}
            type="button"
            aria-pressed={option.value === props.value}
            className={option.value === props.value ? "on" : undefined}
            title={option.title}
            onClick={() => props.onChange(option.value)}
          >
            {option.label}
          </button>
        ))}
      </div>
    </fieldset>
  );
}

export function ColorRow(props: {
  value: string | null;
  onChange: (value: string | null) => void;
  swatches?: string[];
  allowNone?: boolean;
}) {
  const current = props.value?.toLowerCase() ?? "";
  return (
    <div className="color-row">
      {props.allowNone && (
        <button
          type="button"
          className={`swatch none${current === "" ? " on" : ""}`}
          title="—"
          aria-label="—"
          aria-pressed={current === ""}
          onClick={() => props.onChange(null)}
        />
      )}
      {(props.swatches ?? SWATCHES).map((color) => (
        <button
          key={color}
          type="button"
          className={`swatch${current === color ? " on" : ""}`}
          style={{ background: color }}
          title={color}
          aria-label={color}
          aria-pressed={current === color}
          onClick={() => props.onChange(color)}
        />
      ))}
      <input
        type="color"
        className="color-input"
        aria-label={props.value ?? "#000000"}
        value={props.value && /^#[0-9a-f]{6}$/i.test(props.value) ? props.value : "#000000"}
        onChange={(event) => props.onChange(event.target.value)}
      />
    </div>
  );
}

export function Field(props: { label: ReactNode; children: ReactNode; hint?: ReactNode; row?: boolean }) {
  return (
    <div className={`field${props.row ? " row" : ""}`}>
      <span className="label">{props.label}</span>
      {props.children}
      {props.hint !== undefined && <span className="hint">{props.hint}</span>}
    </div>
  );
}

/**
 * A button that shows only an icon. Its label is its name for assistive technology and its tooltip,
 * with the shortcut when it has one; `pressed` shows it active.
 */
export function IconButton(props: {
  label: string;
  shortcut?: string | null;
  icon: ReactNode;
  onClick: (event: MouseEvent<HTMLButtonElement>) => void;
  disabled?: boolean;
  pressed?: boolean;
  small?: boolean;
  /** Classes of its own: a look (`danger`), or a name the window's tests find it by. */
  className?: string;
}) {
  const classes = ["icon-btn", props.small ? "sm" : "", props.pressed ? "active" : "", props.className ?? ""];
  return (
    <button
      type="button"
      className={classes.filter(Boolean).join(" ")}
      title={props.shortcut ? `${props.label} (${props.shortcut})` : props.label}
      aria-label={props.label}
      aria-pressed={props.pressed}
      disabled={props.disabled}
      onClick={props.onClick}
    >
      {props.icon}
    </button>
  );
}
