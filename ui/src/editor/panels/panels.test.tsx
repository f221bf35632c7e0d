import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { DocumentModel, FontInfo, NoteObj, Obj } from "../../shell/model";
import { appStore } from "../../shell/store";
import { newHighlightObject, newNoteObject, newShapeObject, newTextObject } from "../edit/factories";
import { fontFamilies, turnedFace } from "../fonts/fontFamilies";
import { TOOL_DEFAULTS, viewStore } from "../viewState";
import { PropertiesPanel } from "./PropertiesPanel";

// With nothing selected the panel shows the page panel, whose dialogs reach the renderer.
vi.mock("../pdf", () => ({ forgetSourcePdf: vi.fn(), displayTextRuns: vi.fn() }));

import { findSelected, normalAngle, refindSelected } from "./selection";
import { localIsoTimestamp } from "./timestamp";

const box = { x: 10, y: 10, w: 100, h: 40 };
const text = (id: string, extra: Partial<Obj> = {}) =>
  ({ ...newTextObject(TOOL_DEFAULTS, 10, 10, 100), id, ...extra }) as Obj;
const shape = (id: string, extra: Partial<Obj> = {}) =>
  ({ ...newShapeObject(TOOL_DEFAULTS, "rect", box), id, ...extra }) as Obj;
const highlight = (id: string) => ({ ...newHighlightObject(TOOL_DEFAULTS, [box], "x"), id }) as Obj;
const note = (id: string, extra: Partial<NoteObj> = {}) =>
  ({ ...newNoteObject(TOOL_DEFAULTS, 50, 50), id, ...extra }) as Obj;

function openWith(objects: Obj[], selection: string[]): void {
  const model: DocumentModel = {
    id: "d",
    name: "d",
    pages: [
      {
        id: "p",
        source: { kind: "blank", width: 600, height: 800 },
        rotation: 0,
        objects,
        resize: null,
        crop: null,
      },
    ],
    metadata: null,
    decorations: {},
  };
  appStore.getState().addDoc(model);
  viewStore.patch("d", { selection, tool: "select" });
  render(<PropertiesPanel docId="d" />);
}

const entry = () => appStore.getState().docs.d;
const objectsNow = () => entry()?.model.pages[0]?.objects ?? [];
const objectNow = (id: string) => objectsNow().find((obj) => obj.id === id) as Obj;

function typeNumber(label: string, value: string) {
  const field = screen.getByLabelText(label);
  fireEvent.change(field, { target: { value } });
  fireEvent.keyDown(field, { key: "Enter" });
}

beforeEach(() => {
  appStore.setState({ docs: {}, tabs: [{ id: "home", kind: "home" }], activeTab: "home" });
  appStore.getState().setSettings({ language: "en", userName: "" });
  viewStore.patch("d", { selection: [], tool: "select" });
});

describe("what the panel shows", () => {
  it("shows only what two kinds share, and hides the opacity behind a highlight listed first", () => {
    openWith([text("t"), shape("s")], ["t", "s"]);
    expect(screen.getByText("2 objects")).toBeTruthy();
    expect(screen.getByLabelText("Opacity")).toBeTruthy();
    expect(screen.getByTitle("Align left")).toBeTruthy();
    expect(screen.queryByLabelText("Size")).toBeNull();
    expect(screen.queryByLabelText("X")).toBeNull();
  });

  it("hides the opacity when a highlight comes first", () => {
    openWith([highlight("h"), shape("s")], ["h", "s"]);
    expect(screen.queryByLabelText("Opacity")).toBeNull();
  });

  it("shows the tool's options when nothing that exists is selected, and the page for the select tool", () => {
    openWith([shape("s")], ["gone"]);
    expect(document.querySelector(".page-panel")).toBeTruthy();
    act(() => viewStore.patch("d", { tool: "rect" }));
    expect(screen.getByText("Rectangle")).toBeTruthy();
    expect(screen.getByLabelText("Line style")).toBeTruthy();
  });

  it("enables distribution only from three objects", () => {
    openWith([shape("a"), shape("b")], ["a", "b"]);
    expect((screen.getByTitle("Distribute horizontally") as HTMLButtonElement).disabled).toBe(true);
  });
});

describe("editing objects", () => {
  it("locks a mixed selection at once, in one undo step", () => {
    openWith([shape("a", { locked: true }), shape("b")], ["a", "b"]);
    fireEvent.click(screen.getByTitle("Lock"));
    expect(objectsNow().map((obj) => obj.locked)).toEqual([true, true]);
    expect(entry()?.past).toHaveLength(1);
    expect(screen.getByTitle("Unlock")).toBeTruthy();
  });

  it.each([
    [-90, 270],
    [450, 90],
    [360, 0],
  ])("stores a rotation of %i as %i", (typed, stored) => {
    expect(normalAngle(typed)).toBe(stored);
  });

  it("turns a text's automatic width off when its width is typed", () => {
    openWith([text("t", { autoWidth: true } as Partial<Obj>)], ["t"]);
    typeNumber("Width", "150");
    expect(objectNow("t")).toMatchObject({ w: 150, autoWidth: false });
  });

  it("gives a border chosen for a text without one a width of 1, and keeps the width for no border", () => {
    openWith([text("t")], ["t"]);
    const border = screen.getByText("Border").parentElement as HTMLElement;
    fireEvent.click(within(border).getByLabelText("#c00000"));
    expect(objectNow("t")).toMatchObject({ borderColor: "#c00000", borderWidth: 1 });
    fireEvent.click(within(border).getByLabelText("—"));
    expect(objectNow("t")).toMatchObject({ borderColor: null, borderWidth: 1 });
  });

  it("sets a highlight's opacity with its style", () => {
    openWith([highlight("h")], ["h"]);
    fireEvent.click(screen.getByText("Underline"));
    expect(objectNow("h")).toMatchObject({ style: "underline", opacity: 1 });
    fireEvent.click(screen.getByText("Highlight"));
    expect(objectNow("h")).toMatchObject({ style: "highlight", opacity: 0.45 });
  });

  it("makes one undo step of typing with short pauses, and a new one after a long pause", () => {
    vi.useFakeTimers();
    try {
      openWith([text("t")], ["t"]);
      const field = screen.getByLabelText("Text");
      for (const typed of ["a", "ab", "abc"]) {
        fireEvent.change(field, { target: { value: typed } });
        vi.advanceTimersByTime(500);
      }
      expect(entry()?.past).toHaveLength(1);
      vi.advanceTimersByTime(1500);
      fireEvent.change(field, { target: { value: "abcd" } });
      expect(entry()?.past).toHaveLength(2);
      expect(objectNow("t")).toMatchObject({ text: "abcd" });
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("the selected objects after a change", () => {
  const pageWith = (id: string, objects: Obj[]) =>
    ({
      id,
      source: { kind: "blank", width: 600, height: 800 },
      rotation: 0,
      objects,
      resize: null,
      crop: null,
    }) as const;
  /** A page that fails the test when anyone reads its objects. */
  const untouchable = (id: string) =>
    Object.defineProperty({ id }, "objects", {
      get() {
        throw new Error(`page ${id} was read`);
      },
    });

  it("are read from the pages they were on, not from every page of a long document", () => {
    const selection = ["s"];
    const model = (pages: unknown[]) =>
      ({ id: "d", name: "d", pages, metadata: null, decorations: {} }) as DocumentModel;
    const before = findSelected(model([pageWith("a", []), pageWith("b", [shape("s")])]), selection);
    const moved = { ...shape("s"), x: 99 } as Obj;
    const after = refindSelected(model([untouchable("a"), pageWith("b", [moved])]), selection, before);
    expect(after.objects).toEqual([moved]);
  });

  it("are looked for everywhere again once they are not where they were", () => {
    const selection = ["s"];
    const model = (pages: unknown[]) =>
      ({ id: "d", name: "d", pages, metadata: null, decorations: {} }) as DocumentModel;
    const before = findSelected(model([pageWith("a", []), pageWith("b", [shape("s")])]), selection);
    const after = refindSelected(model([pageWith("b", []), pageWith("a", [shape("s")])]), selection, before);
    expect(after.objects.map((obj) => obj.id)).toEqual(["s"]);
    expect(after.pages).toEqual([{ index: 1, id: "a" }]);
  });
});

describe("note replies", () => {
  it("gives a note just placed the keyboard once, and a note merely selected none", () => {
    viewStore.patch("d", { typingNoteId: "n" });
    openWith([note("n"), note("m")], ["n"]);
    expect(document.activeElement).toBe(screen.getByLabelText("Note text"));
    expect(viewStore.get("d").typingNoteId).toBeNull();
    (document.activeElement as HTMLElement).blur();
    act(() => viewStore.patch("d", { selection: ["m"] }));
    expect(document.activeElement).toBe(document.body);
  });

  it("sends a reply with Ctrl+Enter under the note's author when no user name is set", () => {
    openWith([note("n", { author: "Dana" })], ["n"]);
    const box = screen.getByPlaceholderText("Write a reply…");
    fireEvent.change(box, { target: { value: "   " } });
    expect((screen.getByRole("button", { name: "Reply" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.keyDown(box, { key: "Enter", ctrlKey: true });
    expect((objectNow("n") as NoteObj).replies).toBeUndefined();
    fireEvent.change(box, { target: { value: " Agreed \n" } });
    fireEvent.keyDown(box, { key: "Enter", ctrlKey: true });
    expect((objectNow("n") as NoteObj).replies).toMatchObject([{ author: "Dana", text: "Agreed" }]);
    expect((box as HTMLTextAreaElement).value).toBe("");
    expect(screen.getByText("Replies (1)")).toBeTruthy();
    fireEvent.click(within(document.querySelector(".note-reply") as HTMLElement).getByTitle("Delete"));
    expect((objectNow("n") as NoteObj).replies).toEqual([]);
  });

  it("writes the local time with its offset east of UTC", () => {
    const date = new Date(2024, 2, 5, 9, 7, 2);
    const stamp = localIsoTimestamp(date);
    expect(stamp).toMatch(/^2024-03-05T09:07:02[+-]\d\d:\d\d$/);
    const east = -date.getTimezoneOffset();
    const [hours, minutes] = stamp.slice(-5).split(":").map(Number);
    const written = (stamp.at(-6) === "-" ? -1 : 1) * ((hours ?? 0) * 60 + (minutes ?? 0));
    expect(written - east).toBe(0);
  });
});

describe("font families", () => {
  const face = (id: string, family: string, bold: boolean, italic = false): FontInfo => ({
    id,
    family,
    style: "",
    bold,
    italic,
    hebrew: family === "David",
  });

  it("enters a family at its regular face, or at its only face when it has no regular one", () => {
    const families = fontFamilies([
      face("sb", "Sans", true),
      face("sr", "Sans", false),
      face("db", "David", true),
    ]);
    expect(families.map((f) => [f.name, f.entryId, f.hebrew])).toEqual([
      ["Sans", "sr", false],
      ["David", "db", true],
    ]);
    const david = families[1] as (typeof families)[number];
    expect(turnedFace(david, david.faces[0] as FontInfo, "bold")).toBeNull();
    const sans = families[0] as (typeof families)[number];
    expect(turnedFace(sans, sans.faces[1] as FontInfo, "bold")?.id).toBe("sb");
    expect(turnedFace(sans, sans.faces[1] as FontInfo, "italic")).toBeNull();
  });
});
