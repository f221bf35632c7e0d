import { act, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { ColorRow, IconButton, NumberInput, Segmented, TextField } from "./atoms";

function number(props: Partial<Parameters<typeof NumberInput>[0]> & { value: number }) {
  const onChange = vi.fn();
  render(<NumberInput onChange={onChange} aria-label="n" {...props} />);
  return { input: screen.getByLabelText("n") as HTMLInputElement, onChange };
}

function typeInto(input: HTMLInputElement, text: string) {
  fireEvent.focus(input);
  fireEvent.change(input, { target: { value: text } });
}

function Host() {
  const [value, setValue] = useState(1);
  return (
    <>
      <NumberInput value={value} onChange={() => {}} aria-label="n" />
      <button type="button" onClick={() => setValue(2.5)}>
        set
      </button>
    </>
  );
}

describe("NumberInput", () => {
  it("shows the value rounded, and commits typed text on Enter with a comma as the point", () => {
    const { input, onChange } = number({ value: 12.3456 });
    expect(input.value).toBe("12.35");
    typeInto(input, "7,5");
    fireEvent.keyDown(input, { key: "Enter" });
    expect(onChange).toHaveBeenCalledWith(7.5);
  });

  it("restores an unreadable text on blur and reports nothing", () => {
    const { input, onChange } = number({ value: 12.3456 });
    typeInto(input, "abc");
    fireEvent.blur(input);
    expect(onChange).not.toHaveBeenCalled();
    expect(input.value).toBe("12.35");
  });

  it("does not write the rounded display back when the user only passes through", () => {
    const { input, onChange } = number({ value: 12.3456 });
    fireEvent.focus(input);
    fireEvent.blur(input);
    fireEvent.keyDown(input, { key: "Enter" });
    expect(onChange).not.toHaveBeenCalled();
  });

  it.each([
    { typed: "900", reported: 500 },
    { typed: "0", reported: 1 },
    { typed: "12pt", reported: 12 },
  ])("clamps and reads $typed as $reported", ({ typed, reported }) => {
    const { input, onChange } = number({ value: 10, min: 1, max: 500 });
    typeInto(input, typed);
    fireEvent.blur(input);
    expect(onChange).toHaveBeenCalledWith(reported);
    expect(input.value).toBe(String(reported));
  });

  it("reformats a text that reads as the current value without reporting it", () => {
    const { input, onChange } = number({ value: 5 });
    typeInto(input, "5.000");
    fireEvent.blur(input);
    expect(onChange).not.toHaveBeenCalled();
    expect(input.value).toBe("5");
  });

  it.each([
    { value: 0.2, step: 0.1, key: "ArrowUp", shift: false, text: undefined, reported: 0.3 },
    { value: 5, step: 1, key: "ArrowDown", shift: true, text: undefined, reported: -5 },
    { value: 0, step: 1, key: "ArrowUp", shift: false, text: "1,5", reported: 2.5 },
  ])("steps $value by $key (shift $shift)", ({ value, step, key, shift, text, reported }) => {
    const { input, onChange } = number({ value, step });
    if (text) typeInto(input, text);
    fireEvent.keyDown(input, { key, shiftKey: shift });
    expect(onChange).toHaveBeenCalledWith(reported);
  });

  it("keeps key presses from the page's shortcuts", () => {
    const onWindowKey = vi.fn();
    window.addEventListener("keydown", onWindowKey);
    const { input } = number({ value: 1 });
    fireEvent.keyDown(input, { key: "Delete" });
    window.removeEventListener("keydown", onWindowKey);
    expect(onWindowKey).not.toHaveBeenCalled();
  });

  it("shows a new caller value", () => {
    render(<Host />);
    act(() => screen.getByText("set").click());
    expect((screen.getByLabelText("n") as HTMLInputElement).value).toBe("2.5");
  });
});

describe("TextField with commitOnBlur", () => {
  it("reports once on leaving, and nothing when unchanged", () => {
    const onChange = vi.fn();
    const onEnter = vi.fn();
    render(<TextField value="a" onChange={onChange} commitOnBlur onEnter={onEnter} aria-label="t" />);
    const input = screen.getByLabelText("t") as HTMLInputElement;
    fireEvent.blur(input);
    expect(onChange).not.toHaveBeenCalled();
    fireEvent.change(input, { target: { value: "ab" } });
    fireEvent.change(input, { target: { value: "abc" } });
    expect(onChange).not.toHaveBeenCalled();
    fireEvent.keyDown(input, { key: "Enter" });
    expect(onChange).toHaveBeenCalledExactlyOnceWith("abc");
    expect(onEnter).toHaveBeenCalledOnce();
  });
});

describe("choices", () => {
  it("marks the swatch of an upper-case value and reports the chosen segment again", () => {
    const onColor = vi.fn();
    render(<ColorRow value="#FDD835" onChange={onColor} allowNone />);
    expect(screen.getByLabelText("#fdd835").className).toContain("on");
    fireEvent.click(screen.getByLabelText("—"));
    expect(onColor).toHaveBeenCalledWith(null);

    const onSegment = vi.fn();
    render(
      <Segmented
        value="a"
        onChange={onSegment}
        options={[
          { value: "a", label: "A" },
          { value: "b", label: "B" },
        ]}
      />,
    );
    fireEvent.click(screen.getByText("A"));
    expect(onSegment).toHaveBeenCalledWith("a");
  });
});

describe("IconButton", () => {
  it("is named by its label alone, while its tooltip adds the shortcut, and held back it answers nothing", () => {
    const onClick = vi.fn();
    render(
      <>
        <IconButton
          label="Save"
          shortcut="Ctrl+S"
          className="save-project"
          onClick={onClick}
          icon={<svg />}
        />
        <IconButton label="Undo" small pressed disabled onClick={onClick} icon={<svg />} />
      </>,
    );
    const save = screen.getByRole("button", { name: "Save" });
    expect(save.title).toBe("Save (Ctrl+S)");
    expect(save.className).toBe("icon-btn save-project");
    fireEvent.click(save);
    const undo = screen.getByRole("button", { name: "Undo" });
    expect([undo.title, undo.className, undo.getAttribute("aria-pressed")]).toEqual([
      "Undo",
      "icon-btn sm active",
      "true",
    ]);
    fireEvent.click(undo);
    expect(onClick).toHaveBeenCalledTimes(1);
  });
});
