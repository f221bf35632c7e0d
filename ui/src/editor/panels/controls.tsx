// Small controls the panel repeats: a labelled slider and a multi-line text field.

import { Field } from "../../shell/atoms";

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
}) {
  return (
    <Field label={props.label}>
      <textarea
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
