import { act, fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { ContextMenuHost } from "../shell/contextMenu";
import { ModalHost, modalStore } from "../shell/modal";
import type { DocumentModel } from "../shell/model";
import { appStore } from "../shell/store";
import { type Handler, installFakeShell } from "../testing/fakeShell";
import { AnnexEditor } from "./AnnexEditor";
import { type AnnexRow, newAnnexRow } from "./rows";
import { annexDefaultSettings } from "./settings";

vi.mock("../editor/pdf", () => ({
  forgetSourcePdf: vi.fn(),
  loadBytesPdf: () => ({ promise: new Promise(() => {}) }),
}));

const initial = appStore.getState();
const s = () => appStore.getState();

const doc = (id: string, pages: number): DocumentModel =>
  ({
    id,
    name: id,
    pages: Array.from({ length: pages }, () => ({
      source: { kind: "blank", width: 595, height: 842 },
      objects: [],
    })),
    decorations: {},
    metadata: null,
  }) as unknown as DocumentModel;

function bundle(rows: AnnexRow[]): string {
  const annexId = s().addAnnex({ name: "Exhibits", rows, settings: annexDefaultSettings("") });
  for (const name of ["a", "b", "c"]) s().addDoc(doc(name, 10), { annexId }, false);
  render(
    <>
      <AnnexEditor annexId={annexId} active />
      <ModalHost />
      <ContextMenuHost />
    </>,
  );
  return annexId;
}

const rowsOf = (annexId: string) => s().annexes[annexId]?.project.rows as AnnexRow[];

beforeEach(() => {
  appStore.setState(initial, true);
  modalStore.setState({ stack: [] });
});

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
    const toolbar = document.querySelector(".annex-toolbar") as HTMLElement;
    expect([...toolbar.querySelectorAll("button")].some((b) => b.textContent === "תוכן עניינים")).toBe(false);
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

  it("scrolls the list while a dragged row is held at its edge, and drops it on the row brought there", async () => {
    const annexId = bundle(
      Array.from({ length: 10 }, (_, i) => newAnnexRow("file", { docId: "a", title: `r${i}` })),
    );
    // Rows 50 px high in a list 150 px high: the pointer held at its bottom edge.
    const list = document.querySelector<HTMLElement>(".annex-rows") as HTMLElement;
    let scrollTop = 0;
    Object.defineProperty(list, "scrollTop", {
      configurable: true,
      get: () => scrollTop,
      set: (v: number) => {
        scrollTop = Math.max(0, Math.min(350, v));
      },
    });
    list.getBoundingClientRect = () => ({ top: 0, bottom: 150, left: 0, width: 300 }) as DOMRect;
    [...document.querySelectorAll<HTMLElement>("[data-row-id]")].forEach((row, i) => {
      row.getBoundingClientRect = () =>
        ({ top: i * 50 - scrollTop, bottom: i * 50 + 50 - scrollTop }) as DOMRect;
    });
    const handle = document.querySelectorAll<HTMLElement>(".annex-handle")[0] as HTMLElement;
    fireEvent.pointerDown(handle, { button: 0, pointerId: 1, clientY: 20 });
    fireEvent.pointerMove(handle, { pointerId: 1, clientY: 148 });
    await vi.waitFor(() => expect(scrollTop).toBe(350), { timeout: 3000 });
    fireEvent.pointerUp(handle, { pointerId: 1, clientY: 148 });
    expect(rowsOf(annexId).map((row) => row.title)).toEqual(
      [1, 2, 3, 4, 5, 6, 7, 8, 9, 0].map((n) => `r${n}`),
    );
  });
});

/** Starts an export: the combined file from its button, the file with its list from the menu. */
function startExport(withList: boolean) {
  if (!withList) {
    fireEvent.click(screen.getByRole("button", { name: /ייצוא קובץ מאוחד/ }));
    return;
  }
  fireEvent.click(document.querySelector(".annex-toolbar .annex-more") as HTMLElement);
  fireEvent.click(screen.getByRole("menuitem", { name: /רשימת נספחים/ }));
}

describe("checks and export", () => {
  const shell = (handlers: Record<string, Handler>) =>
    installFakeShell({ file_info: () => ({ exists: false, size: 0, sha256: null }), ...handlers });
  const failing = () => {
    throw new Error("invalid input: missing document");
  };
  const files = () => ["a", "b"].map((docId) => newAnnexRow("file", { docId }));

  it("says that a check failed instead of finding no problems", async () => {
    shell({ annex_preflight: failing });
    bundle(files());
    fireEvent.click(screen.getByRole("button", { name: /בדיקה לפני ייצוא/ }));
    expect(await screen.findByRole("alert")).toBeTruthy();
    expect(screen.getByRole("alert").textContent).toContain("missing document");
    expect(screen.queryByText(/לא נמצאו בעיות/)).toBeNull();
  });

  it.each([
    ["the combined file", false],
    ["the file with its list", true],
  ])("does not export %s after a check that failed or found errors", async (_, withList) => {
    const fake = shell({
      annex_preflight: failing,
      "dialog:save": () => "/out/bundle.pdf",
      annex_export: () => null,
    });
    const annexId = bundle(files());
    startExport(withList);
    expect(await screen.findByRole("alert")).toBeTruthy();
    expect(s().toasts.some((toast) => toast.kind === "error")).toBe(true);

    const [first, second] = rowsOf(annexId) as [AnnexRow, AnnexRow];
    fake.handlers.annex_preflight = () => [
      { severity: "error", rowId: first.id, code: "missingDocument", detail: "" },
      { severity: "error", rowId: second.id, code: "emptyRange", detail: "9" },
    ];
    startExport(withList);
    expect(await screen.findByText(/טווח העמודים "9"/)).toBeTruthy();
    expect(s().toasts.map((toast) => toast.text)).toContain("יש 2 שגיאות שצריך לתקן לפני הייצוא");
    expect(fake.called("dialog:save")).toEqual([]);
    expect(fake.called("annex_export")).toEqual([]);
  });

  it("checks again once the bundle changes, so that a mended fault loses its mark without the tab", async () => {
    const fake = shell({ annex_preflight: () => [] });
    const annexId = bundle(files());
    const [first] = rowsOf(annexId) as [AnnexRow];
    fake.handlers.annex_preflight = ({ input }) =>
      (input as { project: { rows: AnnexRow[] } }).project.rows[0]?.pageRanges === "9"
        ? [{ severity: "error", rowId: first.id, code: "emptyRange", detail: "9" }]
        : [];
    act(() =>
      s().commitAnnex(
        annexId,
        (project) => void Object.assign(project.rows[0] as AnnexRow, { pageRanges: "9" }),
      ),
    );
    startExport(false);
    expect(await screen.findByRole("tab", { name: "בדיקות (1)" })).toBeTruthy();
    expect(s().toasts.map((toast) => toast.text)).toContain("יש שגיאה אחת שצריך לתקן לפני הייצוא");
    fireEvent.click(screen.getByRole("tab", { name: "הגדרות" }));
    expect(document.querySelector(".annex-row .pill.err")).toBeTruthy();

    fireEvent.change(screen.getAllByPlaceholderText("כל העמודים")[0] as HTMLElement, {
      target: { value: "1" },
    });
    await vi.waitFor(() => expect(screen.getByRole("tab", { name: "בדיקות" })).toBeTruthy(), {
      timeout: 3000,
    });
    expect(document.querySelector(".annex-row .pill.err")).toBeNull();
  });

  it("asks before replacing the files the command names beside the target, and writes only then", async () => {
    const fake = shell({
      annex_preflight: () => [],
      "dialog:save": () => "/out/bundle.pdf",
      annex_export: ({ replace }) =>
        replace
          ? {
              report: { pageCount: 3, verify: [] },
              files: ["/out/bundle_part1.pdf", "/out/bundle.csv"],
              replace: [],
            }
          : { report: {}, files: [], replace: ["/out/bundle_part1.pdf", "/out/bundle.csv"] },
    });
    bundle(files());
    startExport(true);
    await vi.waitFor(() => expect(modalStore.getState().stack).toHaveLength(1));
    expect(document.body.textContent).toContain("bundle_part1.pdf, bundle.csv");
    fireEvent.click(screen.getByRole("button", { name: "ביטול" }));
    await vi.waitFor(() => expect(modalStore.getState().stack).toHaveLength(0));
    expect(fake.called("annex_export").map((call) => call.replace)).toEqual([false]);
    expect(s().toasts.some((toast) => toast.kind === "success")).toBe(false);

    startExport(true);
    await vi.waitFor(() => expect(modalStore.getState().stack).toHaveLength(1));
    fireEvent.click(screen.getByRole("button", { name: "החלפה" }));
    await vi.waitFor(() => expect(fake.called("annex_export")).toHaveLength(3));
    expect(fake.called("annex_export").map((call) => call.replace)).toEqual([false, false, true]);
    expect(fake.called("annex_export")[2]).toMatchObject({ path: "/out/bundle.pdf", csv: true });
    await vi.waitFor(() =>
      expect(
        s()
          .toasts.filter((toast) => toast.kind === "success")
          .map((toast) => toast.text),
      ).toEqual(["הקובץ המאוחד נוצר (3 עמודים), ורשימת הנספחים נשמרה בקובץ bundle.csv."]),
    );
  });
});

describe("labels out of sight", () => {
  it("renumbers the rows near the view at once and the others once the view comes near them or the user pauses", async () => {
    const annexId = bundle(Array.from({ length: 12 }, () => newAnnexRow("file", { docId: "a" })));
    // Rows 50 px high in a list that shows two of them.
    const list = document.querySelector<HTMLElement>(".annex-rows") as HTMLElement;
    let scrollTop = 0;
    Object.defineProperty(list, "clientHeight", { configurable: true, get: () => 100 });
    Object.defineProperty(list, "scrollTop", { configurable: true, get: () => scrollTop });
    document.querySelectorAll<HTMLElement>("[data-row-id]").forEach((row, i) => {
      Object.defineProperty(row, "offsetTop", { configurable: true, get: () => i * 50 });
      Object.defineProperty(row, "offsetHeight", { configurable: true, get: () => 50 });
    });
    const labels = () => [...document.querySelectorAll(".annex-label")].map((cell) => cell.textContent);
    fireEvent.scroll(list);
    act(() =>
      s().commitAnnex(annexId, (project) => {
        project.settings.labelPrefix = "Ex";
      }),
    );
    const renumbered = labels();
    expect(renumbered.slice(0, 4)).toEqual(["Ex 1", "Ex 2", "Ex 3", "Ex 4"]);
    expect(renumbered.slice(4)).toEqual([5, 6, 7, 8, 9, 10, 11, 12].map((n) => `נספח ${n}`));

    // A small scroll keeps the reach; one that brings far rows near gives them their labels.
    scrollTop = 20;
    fireEvent.scroll(list);
    expect(labels()[5]).toBe("נספח 6");
    scrollTop = 450;
    fireEvent.scroll(list);
    expect(labels().slice(7)).toEqual(["Ex 8", "Ex 9", "Ex 10", "Ex 11", "Ex 12"]);
    // Rows the view has left keep the labels they were given; a change reaches the rows near it.
    act(() =>
      s().commitAnnex(annexId, (project) => {
        project.settings.labelPrefix = "Tab";
      }),
    );
    expect(labels()).toEqual([
      ...[1, 2, 3, 4].map((n) => `Ex ${n}`),
      ...[5, 6, 7].map((n) => `נספח ${n}`),
      ...[8, 9, 10, 11, 12].map((n) => `Tab ${n}`),
    ]);
    // A pause lets the rows out of reach catch up, so that none keeps a stale label.
    await vi.waitFor(() => expect(labels()).toEqual(Array.from({ length: 12 }, (_, i) => `Tab ${i + 1}`)));
  });
});

describe("settings", () => {
  it("edits settings as steps of the bundle, with measures shown in millimetres", () => {
    const annexId = bundle([newAnnexRow("file", { docId: "a" })]);
    const settings = () => s().annexes[annexId]?.project.settings as Record<string, unknown>;
    const isolated = (labels: string[]) => labels.map((label) => `\u2068${label}\u2069`).join(", ");
    expect(screen.getByText(`דוגמה: ${isolated(["נספח 1", "נספח 2", "נספח 3"])}`)).toBeTruthy();
    fireEvent.click(screen.getByRole("switch", { name: /מספור היררכי/ }));
    expect(settings().hierarchical).toBe(true);
    expect(screen.getByText(`דוגמה: ${isolated(["נספח א/1", "נספח א/2", "נספח א/3"])}`)).toBeTruthy();
    // The label of the first row follows the setting at once.
    expect(screen.getByText("נספח 1")).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "עמודי שער" }));
    expect((screen.getByRole("textbox", { name: "שוליים בצדדים" }) as HTMLInputElement).value).toBe("21");
    fireEvent.click(screen.getByRole("button", { name: "פלט" }));
    expect(screen.queryByRole("textbox", { name: "שוליים בצדדים" })).toBeNull();
    fireEvent.click(screen.getByRole("switch", { name: /פיצול/ }));
    expect(settings().splitMb).toBe(10);
    expect(screen.getByRole("textbox", { name: "גודל מרבי לקובץ" })).toBeTruthy();
    expect(s().annexes[annexId]?.past).toHaveLength(2);
    fireEvent.click(screen.getByRole("button", { name: "ביטול פעולה" }));
    expect(settings().splitMb).toBeNull();
  });

  it("shows the defaults the export uses for settings a bundle saved before them lacks", () => {
    const annexId = bundle([newAnnexRow("file", { docId: "a" })]);
    act(() =>
      s().commitAnnex(annexId, (project) => {
        for (const key of ["labelPrefix", "coverMargin", "coverAlign", "crossLinks"])
          delete project.settings[key];
      }),
    );
    expect(screen.getByText("נספח 1")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "עמודי שער" }));
    expect((screen.getByRole("textbox", { name: "שוליים בצדדים" }) as HTMLInputElement).value).toBe("21");
    const align = screen.getByRole("group", { name: "יישור" });
    expect(align.querySelector("[aria-pressed=true]")?.textContent).toBe("מרכז");
    fireEvent.click(screen.getByRole("button", { name: "תוכן עניינים", expanded: false }));
    expect(screen.getByRole("switch", { name: /קישור אזכורי נספחים/ }).getAttribute("aria-checked")).toBe(
      "true",
    );
  });
});

describe("saving", () => {
  it("keeps the bundle's title when it is saved as a project under another file name", async () => {
    const fake = installFakeShell({
      save_project: () => null,
      "dialog:save": () => "/cases/2026/case.qvale",
    });
    const annexId = bundle([newAnnexRow("file", { docId: "a" })]);
    fireEvent.click(screen.getByRole("button", { name: "שמירת פרויקט" }));
    await vi.waitFor(() => expect(fake.called("save_project")).toHaveLength(1));
    expect(s().annexes[annexId]?.project.name).toBe("Exhibits");
    expect(s().annexes[annexId]?.projectPath).toBe("/cases/2026/case.qvale");
    const manifest = fake.called("save_project")[0]?.manifest as { annex: { name: string } };
    expect(manifest.annex.name).toBe("Exhibits");
  });
});

describe("groups", () => {
  it("brings a group it adds into view with its name chosen for typing", () => {
    bundle(["a", "b", "c"].map((docId) => newAnnexRow("file", { docId })));
    const shown = vi.fn();
    HTMLElement.prototype.scrollIntoView = shown;
    fireEvent.click(screen.getByRole("button", { name: "קבוצה" }));
    const field = document.activeElement as HTMLInputElement;
    expect(field.closest(".group-row")).toBeTruthy();
    expect([field.selectionStart, field.selectionEnd]).toEqual([0, "קבוצה חדשה".length]);
    expect(shown).toHaveBeenCalled();
  });
});

describe("setting templates", () => {
  it("applies a template saved in another bundle in one step, clearing this bundle's cover template", async () => {
    const annexId = bundle([newAnnexRow("file", { docId: "a" })]);
    s().commitAnnex(annexId, (project) => {
      project.settings.coverTemplateDoc = "b";
    });
    s().setSettings({
      annexPresets: [{ name: "court", settings: { ...annexDefaultSettings(""), labelPrefix: "Exhibit" } }],
    });
    fireEvent.click(screen.getByRole("button", { name: "תבניות הגדרות" }));
    fireEvent.click(screen.getByRole("menuitem", { name: "החלת תבנית: court" }));
    const settings = s().annexes[annexId]?.project.settings;
    expect([settings?.labelPrefix, settings?.coverTemplateDoc]).toEqual(["Exhibit", null]);
    expect(s().annexes[annexId]?.past).toHaveLength(2);
    expect(screen.getByText("Exhibit 1")).toBeTruthy();
  });
});

describe("preview", () => {
  const framed = (report: object) => {
    const json = new TextEncoder().encode(JSON.stringify(report));
    const out = new Uint8Array(4 + json.length + 4);
    new DataView(out.buffer).setUint32(0, json.length, true);
    out.set(json, 4);
    out.set(new TextEncoder().encode("%PDF"), 4 + json.length);
    return out;
  };

  it("is built when its tab is shown and after a change, and shows what the latest build found", async () => {
    let pages = 3;
    const fake = installFakeShell({ annex_build_preview: () => framed({ pageCount: pages, tocPages: 1 }) });
    const annexId = bundle([newAnnexRow("file", { docId: "a" })]);
    expect(fake.called("annex_build_preview")).toEqual([]);
    fireEvent.click(screen.getByRole("tab", { name: "תצוגה מקדימה" }));
    expect(await screen.findByText("3 עמודים · תוכן עניינים: 1 עמ׳", {}, { timeout: 2000 })).toBeTruthy();
    pages = 5;
    s().commitAnnex(annexId, (project) => {
      project.name = "Renamed";
    });
    expect(await screen.findByText("5 עמודים · תוכן עניינים: 1 עמ׳", {}, { timeout: 2000 })).toBeTruthy();
    expect(fake.called("annex_build_preview")).toHaveLength(2);
  });
});

describe("selection", () => {
  it("sets a field on every selected row in one step, and Delete removes the selection", () => {
    const annexId = bundle(["a", "b", "c"].map((docId) => newAnnexRow("file", { docId })));
    const rows = () => [...document.querySelectorAll<HTMLElement>("[data-row-id]")];
    fireEvent.click(rows()[0] as HTMLElement);
    expect(screen.queryByText(/נבחרו/)).toBeNull();
    fireEvent.click(rows()[2] as HTMLElement, { ctrlKey: true });
    expect(screen.getByText("נבחרו 2 שורות")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "החרגה מהייצוא" }));
    expect(rowsOf(annexId).map((row) => row.include)).toEqual([false, true, false]);
    expect(s().annexes[annexId]?.past).toHaveLength(1);

    fireEvent.click(rows()[1] as HTMLElement);
    fireEvent.keyDown(rows()[1] as HTMLElement, { key: "Delete" });
    expect(rowsOf(annexId).map((row) => row.docId)).toEqual(["a", "c"]);
    // A key pressed in a text field is the field's own.
    fireEvent.click(rows()[0] as HTMLElement);
    fireEvent.keyDown(screen.getAllByPlaceholderText("כל העמודים")[0] as HTMLElement, { key: "Delete" });
    expect(rowsOf(annexId)).toHaveLength(2);
  });
});

describe("adding and tidying", () => {
  it("asks how several images are arranged, and adds nothing when that is cancelled", async () => {
    const fake = installFakeShell({
      "dialog:open": () => ["/in/x.png", "/in/y.jpg", "/in/z.gif"],
      open_paths: () => [],
      images_to_source: ({ paths, name }) => ({
        id: `src-${String(name)}`,
        name,
        path: (paths as string[])[0],
        pageCount: 1,
        pages: [{ width: 595, height: 842, rotation: 0 }],
        sha256: String(name),
        fromImage: true,
      }),
    });
    const annexId = bundle([]);
    fireEvent.click(screen.getAllByRole("button", { name: /הוספת מסמכים/ })[0] as HTMLElement);
    expect(await screen.findByText("נבחרו 3 תמונות")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "ביטול" }));
    await vi.waitFor(() => expect(modalStore.getState().stack).toHaveLength(0));
    expect(fake.called("images_to_source")).toEqual([]);

    fireEvent.click(screen.getAllByRole("button", { name: /הוספת מסמכים/ })[0] as HTMLElement);
    await screen.findByText("נבחרו 3 תמונות");
    fireEvent.click(screen.getByRole("button", { name: "4" }));
    fireEvent.click(screen.getByRole("button", { name: "אישור" }));
    await vi.waitFor(() => expect(rowsOf(annexId)).toHaveLength(1));
    expect(
      fake.called("images_to_source").map((call) => (call.options as { perPage: number }).perPage),
    ).toEqual([4]);
  });

  it("takes the blank pages a check found out of their rows, and leaves a row that is all blank", async () => {
    const annexId = bundle([
      newAnnexRow("file", { docId: "a", pageRanges: "2-4" }),
      newAnnexRow("file", { docId: "b", pageRanges: "1" }),
    ]);
    const [first, second] = rowsOf(annexId) as [AnnexRow, AnnexRow];
    const fake = installFakeShell({
      annex_preflight: () => [
        { severity: "warning", rowId: first.id, code: "blankPage", detail: "3" },
        { severity: "warning", rowId: second.id, code: "blankPage", detail: "1" },
      ],
    });
    fireEvent.click(screen.getByRole("button", { name: /בדיקה לפני ייצוא/ }));
    fireEvent.click(await screen.findByRole("button", { name: /הסרת 2 עמודים ריקים/ }));
    expect(rowsOf(annexId).map((row) => row.pageRanges)).toEqual(["2, 4", "1"]);
    expect(s().annexes[annexId]?.past).toHaveLength(1);
    expect(s().toasts.map((toast) => toast.text)).toContain("מסמך אחד ריק לגמרי והושאר כפי שהוא");
    await vi.waitFor(() => expect(fake.called("annex_preflight")).toHaveLength(2));
  });
});
