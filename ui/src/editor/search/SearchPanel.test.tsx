import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { PageModel } from "../../shell/model";
import { appStore } from "../../shell/store";
import { viewStore } from "../viewState";

const runs = vi.fn();
vi.mock("../pdf", () => ({
  openTextReader: () => ({
    text: async () => {
      runs();
      return {
        runs: [{ str: "one two one", transform: [12, 0, 0, 12, 100, 700], width: 80 }],
        view: [0, 0, 600, 800],
      };
    },
    glyphs: async () => [],
    close: () => {},
  }),
}));

const { SearchPanel } = await import("./SearchPanel");

const page = (id: string): PageModel => ({
  id,
  source: { kind: "pdf", sourceId: "s", pageIndex: 0 },
  rotation: 0,
  objects: [],
  resize: null,
  crop: null,
});

beforeEach(() => {
  runs.mockClear();
  appStore.setState({ docs: {}, tabs: [{ id: "home", kind: "home" }], activeTab: "home" });
  appStore.getState().setSettings({ language: "en" });
  appStore.getState().addDoc({ id: "d", name: "d", pages: [page("p")], metadata: null, decorations: {} });
  viewStore.patch("d", { search: { open: true, query: "", hits: [], index: 0, busy: false } });
});

const status = () => document.querySelector(".search-status")?.textContent ?? "";

describe("the search bar", () => {
  it("searches on Enter, steps on Enter again without searching, and closes on Escape", async () => {
    render(<SearchPanel docId="d" />);
    const input = screen.getByPlaceholderText("Search the document…");
    expect(document.activeElement).toBe(input);
    expect(status()).toContain("Type and press Enter");
    fireEvent.change(input, { target: { value: "ONE" } });
    await act(async () => {
      fireEvent.keyDown(input, { key: "Enter" });
    });
    // The search gives the window a turn whenever a slice of time has gone, as on a loaded machine.
    await waitFor(() => expect(status()).toContain("1 of 2"));
    const searched = runs.mock.calls.length;
    fireEvent.keyDown(input, { key: "Enter" });
    expect(status()).toContain("2 of 2");
    fireEvent.keyDown(input, { key: "Enter", shiftKey: true });
    expect(status()).toContain("1 of 2");
    expect(runs.mock.calls.length).toBe(searched);
    expect(document.querySelectorAll(".search-result.on")).toHaveLength(1);
    fireEvent.keyDown(input, { key: "Escape" });
    expect(viewStore.get("d").search).toMatchObject({ open: false, query: "ONE" });
  });

  it("keeps its keys from the editor's shortcuts", () => {
    const outside = vi.fn();
    window.addEventListener("keydown", outside);
    try {
      render(<SearchPanel docId="d" />);
      fireEvent.keyDown(screen.getByPlaceholderText("Search the document…"), { key: "z", ctrlKey: true });
      expect(outside).not.toHaveBeenCalled();
    } finally {
      window.removeEventListener("keydown", outside);
    }
  });
});
