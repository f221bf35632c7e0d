import { beforeAll, describe, expect, it, vi } from "vitest";
import { unprovidedDialogs } from "./shell/dialogs";
import { sourcePdfs } from "./shell/sourcePdfs";
import { annexOrganiser, views } from "./shell/views";
import { installFakeShell } from "./testing/fakeShell";

// pdf.js needs a browser; the composition root only hands the renderer's functions to the shell.
vi.mock("./editor/pdf", () => ({
  forgetSourcePdf: vi.fn(),
  getSourcePage: vi.fn(),
  loadSourcePdf: vi.fn(),
  sourceBytesArrived: vi.fn(),
}));

// Loading the root loads the whole interface, which takes seconds on a busy machine.
beforeAll(async () => {
  installFakeShell({ load_settings: () => ({}), startup_files: () => [], list_fonts: () => [] });
  await import("./app");
}, 60_000);

describe("the composition root", () => {
  it("leaves no dialog, view or renderer hook of the shell unprovided", async () => {
    const pdf = await import("./editor/pdf");
    expect(unprovidedDialogs()).toEqual([]);
    expect(Object.values(views()).every((view) => typeof view === "function")).toBe(true);
    expect(annexOrganiser()).toBeDefined();
    expect(sourcePdfs().forget).toBe(pdf.forgetSourcePdf);
  });
});
