import { fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { DocumentModel } from "../shell/model";
import { appStore } from "../shell/store";
import { AnnexEditor } from "./AnnexEditor";
import { type AnnexRow, newAnnexRow } from "./rows";
import { annexDefaultSettings } from "./settings";

vi.mock("../editor/pdf", () => ({ forgetSourcePdf: vi.fn() }));

const initial = appStore.getState();
const s = () => appStore.getState();

const doc = (id: string, pages: number): DocumentModel =>
  ({
    id,
    name: id,
    pages: Array.from({ length: pages }, () => ({})),
    decorations: {},
    metadata: null,
  }) as DocumentModel;

function bundle(rows: AnnexRow[]): string {
  const annexId = s().addAnnex({ name: "Exhibits", rows, settings: annexDefaultSettings("") });
  for (const name of ["a", "b", "c"]) s().addDoc(doc(name, 10), { annexId }, false);
  render(<AnnexEditor annexId={annexId} active />);
  return annexId;
}

const rowsOf = (annexId: string) => s().annexes[annexId]?.project.rows as AnnexRow[];

beforeEach(() => appStore.setState(initial, true));

describe("annex organiser", () => {
  it("shows each row's label and marks a range the document cannot give", () => {
    bundle([
      newAnnexRow("toc"),
      newAnnexRow("file", { docId: "a", pageRanges: "5-2" }),
      newAnnexRow("file", { docId: "b", pageRanges: "12" }),
      newAnnexRow("file", { docId: "c" }),
    ]);
    expect(screen.getByText("נספח 1")).toBeTruthy();
    expect(screen.getByText("נספח 2")).toBeTruthy();
    expect(screen.queryByText("נספח 3")).toBeNull();
    const ranges = screen.getAllByPlaceholderText("כל העמודים");
    expect(ranges.map((field) => field.getAttribute("aria-invalid"))).toEqual(["false", "true", "false"]);
    // The table of contents already has its row, so it is not offered again.
    expect(screen.queryByRole("button", { name: "תוכן עניינים" })).toBeNull();
  });

  it("makes one undo step of quick typing in one field, and one per field", () => {
    const annexId = bundle([newAnnexRow("file", { docId: "a" }), newAnnexRow("file", { docId: "b" })]);
    const [first, second] = screen.getAllByPlaceholderText("כל העמודים") as [HTMLElement, HTMLElement];
    fireEvent.change(first, { target: { value: "1" } });
    fireEvent.change(first, { target: { value: "1-" } });
    fireEvent.change(first, { target: { value: "1-3" } });
    expect(s().annexes[annexId]?.past).toHaveLength(1);
    fireEvent.change(second, { target: { value: "2" } });
    expect(s().annexes[annexId]?.past).toHaveLength(2);
    expect(rowsOf(annexId).map((row) => row.pageRanges)).toEqual(["1-3", "2"]);
  });

  it("moves a dragged row to the row it is dropped on, and leaves a short or self drop alone", () => {
    const annexId = bundle(["a", "b", "c"].map((docId) => newAnnexRow("file", { docId })));
    const rows = [...document.querySelectorAll<HTMLElement>("[data-row-id]")];
    rows.forEach((row, i) => {
      row.getBoundingClientRect = () => ({ top: i * 50, bottom: i * 50 + 50 }) as DOMRect;
    });
    const list = document.querySelector<HTMLElement>(".annex-rows") as HTMLElement;
    list.getBoundingClientRect = () => ({ top: 0, bottom: 150 }) as DOMRect;
    const handles = document.querySelectorAll<HTMLElement>(".annex-handle");
    const drag = (handle: HTMLElement, from: number, to: number) => {
      fireEvent.pointerDown(handle, { button: 0, pointerId: 1, clientY: from });
      fireEvent.pointerMove(handle, { pointerId: 1, clientY: to });
      fireEvent.pointerUp(handle, { pointerId: 1, clientY: to });
    };
    const order = () => rowsOf(annexId).map((row) => row.docId);

    drag(handles[2] as HTMLElement, 101, 98); // onto the row above, but under the start distance
    drag(handles[2] as HTMLElement, 110, 140); // onto itself
    expect(order()).toEqual(["a", "b", "c"]);
    expect(s().annexes[annexId]?.past).toHaveLength(0);

    drag(handles[2] as HTMLElement, 120, 10);
    expect(order()).toEqual(["c", "a", "b"]);
    expect(s().annexes[annexId]?.past).toHaveLength(1);
  });
});
