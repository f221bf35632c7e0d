import { fireEvent, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { DocumentModel, TextObj } from "../../shell/model";
import { appStore } from "../../shell/store";
import { TOOL_DEFAULTS, useViewStore, viewStore } from "../viewState";
import { TextEditor } from "./TextEditor";

vi.mock("../../shell/api", () => ({ api: { fontBytes: () => new Promise(() => {}) } }));

let docId = "";
const box: TextObj = {
  id: "t",
  type: "text",
  x: 10,
  y: 10,
  w: 40,
  h: 18,
  text: "",
  fontId: "f",
  fontSize: 14,
  autoWidth: true,
};

function open(text: string) {
  appStore.setState({ docs: {} });
  useViewStore.setState({ byDoc: {}, options: TOOL_DEFAULTS, clipboard: null });
  const model: DocumentModel = {
    id: "d",
    name: "d",
    pages: [
      {
        id: "p",
        source: { kind: "blank", width: 600, height: 800 },
        rotation: 0,
        objects: [{ ...box, text }],
        resize: null,
        crop: null,
      },
    ],
    metadata: null,
    decorations: {},
  };
  docId = appStore.getState().addDoc(model, {}, false);
  viewStore.patch(docId, { editingTextId: "t", selection: ["t"] });
}

const current = () => appStore.getState().docs[docId]?.model.pages[0]?.objects[0] as TextObj | undefined;

function mount() {
  const view = render(<TextEditor docId={docId} pageIndex={0} obj={current() as TextObj} />);
  return view.container.querySelector("textarea") as HTMLTextAreaElement;
}

describe("typing into a text box", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("makes one undo step of a burst of typing and a new one after a pause", () => {
    open("");
    const field = mount();
    expect(document.activeElement).toBe(field);
    for (const text of ["ש", "של", "שלו"]) fireEvent.change(field, { target: { value: text } });
    expect(current()?.text).toBe("שלו");
    expect(appStore.getState().docs[docId]?.past).toHaveLength(1);
    vi.advanceTimersByTime(1300);
    fireEvent.change(field, { target: { value: "שלום" } });
    expect(appStore.getState().docs[docId]?.past).toHaveLength(2);
  });

  it("keeps its keys from the editor's shortcuts and ends on Escape, dropping a box left empty", () => {
    open("");
    const field = mount();
    const outside = vi.fn();
    window.addEventListener("keydown", outside);
    fireEvent.keyDown(field, { key: "r" });
    fireEvent.keyDown(field, { key: "Escape" });
    window.removeEventListener("keydown", outside);
    expect(outside).not.toHaveBeenCalled();
    expect(viewStore.get(docId).editingTextId).toBeNull();
    expect(current()).toBeUndefined();
  });

  it("keeps a box with text when the field loses the focus", () => {
    open("Hello");
    fireEvent.blur(mount());
    expect(viewStore.get(docId).editingTextId).toBeNull();
    expect(current()?.text).toBe("Hello");
  });
});
