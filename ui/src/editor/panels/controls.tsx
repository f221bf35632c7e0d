// Small controls the panels and dialogs repeat: labelled numbers and colours, sliders and
// multi-line text.

import { type ReactNode, useEffect, useRef } from "react";
import { ColorRow, Field, NumberInput } from "../../shell/atoms";

export function NumberField(props: {
  label: string;
  value: number;
  onChange: (value: number) => void;
  min?: number;
  max?: number;
  step?: number;
  suffix?: ReactNode;
  width?: number;
}) {
  return (
    <Field label={props.label}>
      <NumberInput
        width={props.width ?? 60}
        min={props.min}
        max={props.max}
        step={props.step}
        suffix={props.suffix}
        value={props.value}
        aria-label={props.label}
        onChange={props.onChange}
      />
    </Field>
  );
}

interface ColorFieldProps {
  label: string;
  value: string | null;
  swatches?: string[];
}

/** A colour that stays set: the empty choice is not offered. */
export function ColorField(props: ColorFieldProps & { onChange: (color: string) => void }) {
  const { onChange } = props;
  return (
    <Field label={props.label}>
      <ColorRow
        swatches={props.swatches}
        value={props.value}
        onChange={(color) => {
          if (color) onChange(color);
        }}
      />
    </Field>
  );
}

/** A colour that may be none: the empty swatch gives null, unless `allowNone` is false. */
export function OptionalColorField(
  props: ColorFieldProps & { allowNone?: boolean; onChange: (color: string | null) => void },
) {
  const { onChange, allowNone = true } = props;
  return (
    <Field label={props.label}>
      <ColorRow
        swatches={props.swatches}
        allowNone={allowNone}
        value={props.value}
        onChange={(color) => {
          if (color || allowNone) onChange(color);
        }}
      />
    </Field>
  );
}

export function Slider(props: {
  label: string;
  value: number;
  min: number;
  max: number;
  step: number;
  onChange: (value: number) => void;
  hint?: string;
}) {
  return (
    <Field label={props.label} hint={props.hint}>
      <div className="row">
        <input
          type="range"
          className="grow"
          aria-label={props.label}
          min={props.min}
          max={props.max}
          step={props.step}
          value={props.value}
          onKeyDown={(e) => e.stopPropagation()}
          onChange={(e) => props.onChange(Number(e.target.value))}
        />
        <span className="small muted slider-value">{Math.round(props.value * 100)}%</span>
      </div>
    </Field>
  );
}

export function TextArea(props: {
  label: string;
  value: string;
  rows: number;
  onChange: (value: string) => void;
  /** Called once the field has taken the keyboard, when it was asked to. */
  onFocused?: () => void;
  takeFocus?: boolean;
}) {
  const ref = useRef<HTMLTextAreaElement>(null);
  const { takeFocus, onFocused } = props;
  useEffect(() => {
    if (!takeFocus || !ref.current) return;
    ref.current.focus({ preventScroll: true });
    onFocused?.();
  }, [takeFocus, onFocused]);
  return (
    <Field label={props.label}>
      <textarea
        ref={ref}
        className="input"
        dir="auto"
        rows={props.rows}
        aria-label={props.label}
        value={props.value}
        onKeyDown={(e) => e.stopPropagation()}
        onChange={(e) => props.onChange(e.target.value)}
      />
    </Field>
  );
}
