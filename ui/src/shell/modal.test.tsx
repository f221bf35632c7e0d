import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import {
  anyModalOpen,
  confirmAction,
  confirmDiscard,
  DialogFooter,
  Modal,
  ModalHost,
  modalStore,
  openModal,
  promptText,
} from "./modal";

afterEach(() => modalStore.setState({ stack: [] }));

function open<T>(title: string, value: T) {
  let result!: Promise<T | undefined>;
  act(() => {
    result = openModal<T>((close) => (
      <Modal title={title} onClose={() => close()}>
        <button type="button" onClick={() => close(value)}>
          {`choose ${title}`}
        </button>
      </Modal>
    ));
  });
  return result;
}

describe("modal stack", () => {
  it("stacks dialogs and settles only the one closed", async () => {
    render(<ModalHost />);
    const first = open("first", 1);
    const second = open("second", 2);
    const dialogs = screen.getAllByRole("dialog");
    expect(dialogs).toHaveLength(2);
    expect(screen.getByRole("dialog", { name: "second" })).toBe(dialogs[1]);
    expect(dialogs[1]?.textContent).toContain("second");
    act(() => screen.getByText("choose second").click());
    await expect(second).resolves.toBe(2);
    expect(screen.getAllByRole("dialog")).toHaveLength(1);
    fireEvent.keyDown(window, { key: "Escape" });
    await expect(first).resolves.toBeUndefined();
    expect(anyModalOpen()).toBe(false);
  });

  it("closes on a press on the backdrop only, and keeps Escape from the page", async () => {
    render(<ModalHost />);
    const result = open("x", 1);
    fireEvent.pointerDown(screen.getByRole("dialog"));
    expect(screen.queryByRole("dialog")).not.toBeNull();
    const pageKeys: string[] = [];
    const listener = (event: KeyboardEvent) => pageKeys.push(event.key);
    window.addEventListener("keydown", listener);
    fireEvent.pointerDown(document.querySelector(".modal-backdrop") as Element);
    await expect(result).resolves.toBeUndefined();
    open("y", 1);
    fireEvent.keyDown(window, { key: "Escape" });
    window.removeEventListener("keydown", listener);
    expect(pageKeys).toEqual([]);
  });

  it("gives the focus back to the element that had it", async () => {
    render(
      <>
        <button type="button">opener</button>
        <ModalHost />
      </>,
    );
    const opener = screen.getByText("opener");
    opener.focus();
    const result = open("f", 1);
    expect(document.activeElement).not.toBe(opener);
    expect(screen.getByRole("dialog").contains(document.activeElement)).toBe(true);
    act(() => screen.getByText("choose f").click());
    await result;
    expect(document.activeElement).toBe(opener);
  });
});

function Broken(): never {
  throw new Error("render failed");
}

describe("a failing dialog", () => {
  it("is replaced by a crash frame that settles with no value and leaves the others", async () => {
    const quiet = vi.spyOn(console, "error").mockImplementation(() => {});
    render(<ModalHost />);
    const first = open("first", 1);
    let broken!: Promise<unknown>;
    act(() => {
      broken = openModal(() => <Broken />);
    });
    expect(screen.getAllByRole("dialog")[1]?.textContent).toContain("render failed");
    act(() => screen.getAllByLabelText("סגירה")[1]?.click());
    await expect(broken).resolves.toBeUndefined();
    expect(screen.getByRole("dialog").textContent).toContain("first");
    act(() => screen.getByText("choose first").click());
    await expect(first).resolves.toBe(1);
    quiet.mockRestore();
  });
});

describe("ready-made dialogs", () => {
  it("confirmAction focuses the dangerous confirming button and answers false when closed", async () => {
    render(<ModalHost />);
    let answer!: Promise<boolean>;
    act(() => {
      answer = confirmAction({ title: "T", body: "B", ok: "Delete", danger: true });
    });
    const ok = screen.getByText("Delete");
    expect(ok.className).toContain("danger");
    expect(document.activeElement).toBe(ok);
    act(() => screen.getByLabelText("סגירה").click());
    await expect(answer).resolves.toBe(false);
  });

  it("confirmDiscard answers cancel when closed by Escape", async () => {
    render(<ModalHost />);
    let answer!: Promise<string>;
    act(() => {
      answer = confirmDiscard("contract");
    });
    expect(screen.getByRole("dialog").textContent).toContain('ב"contract"');
    fireEvent.keyDown(window, { key: "Escape" });
    await expect(answer).resolves.toBe("cancel");
  });

  it("promptText answers the text as typed, also empty, and nothing when cancelled", async () => {
    render(<ModalHost />);
    let answer!: Promise<string | undefined>;
    act(() => {
      answer = promptText({ title: "Name", label: "name", value: "x" });
    });
    const input = screen.getByRole("textbox");
    fireEvent.change(input, { target: { value: "" } });
    fireEvent.keyDown(input, { key: "Enter" });
    await expect(answer).resolves.toBe("");
    act(() => {
      answer = promptText({ title: "Name", label: "name" });
    });
    act(() => screen.getByText("ביטול").click());
    await expect(answer).resolves.toBeUndefined();
  });

  it.each([
    ["confirm", "Go"],
    ["cancel", "ביטול"],
    [undefined, "סגירה"],
  ] as const)(
    "a footer that names %s for the focus leaves it on %s as the dialog opens",
    (focus, focused) => {
      render(
        <Modal
          title="T"
          onClose={() => {}}
          footer={<DialogFooter onCancel={() => {}} onConfirm={() => {}} confirm="Go" focus={focus} />}
        />,
      );
      expect(document.activeElement).toBe(screen.getByRole("button", { name: focused }));
    },
  );

  it("a footer's action held back by `disabled` is not taken, while Cancel and the reset still answer", () => {
    const calls: string[] = [];
    render(
      <DialogFooter
        onCancel={() => calls.push("cancel")}
        onConfirm={() => calls.push("confirm")}
        disabled
        reset={{ label: "Reset", run: () => calls.push("reset") }}
      />,
    );
    for (const label of ["החלה", "ביטול", "Reset"]) fireEvent.click(screen.getByText(label));
    expect(calls).toEqual(["cancel", "reset"]);
    expect((screen.getByText("החלה") as HTMLButtonElement).disabled).toBe(true);
  });
});
