import { beforeEach, describe, expect, it, vi } from "vitest";
import { fakeSource, installFakeShell } from "../testing/fakeShell";
import type { OpenResult } from "./api";
import {
  addRecent,
  baseName,
  checkSourcesChanged,
  isImagePath,
  isProjectPath,
  openAny,
  openProjectFile,
} from "./files";
import { modalStore } from "./modal";
import type { DocumentModel } from "./model";
import { provideSourcePdfs } from "./sourcePdfs";
import { appStore } from "./store";

// The renderer as the file module sees it: which sources it is handed and which it forgets.
const getSourcePage = vi.fn(async (_id: string, _index: number): Promise<unknown> => ({}));
const sourceBytesArrived = vi.fn(async (_id: string) => {});
provideSourcePdfs({
  load: vi.fn(async () => ({})),
  page: getSourcePage,
  bytesArrived: sourceBytesArrived,
  forget: vi.fn(),
});

const initial = appStore.getState();
const s = () => appStore.getState();
const docs = () => Object.values(s().docs);

const opened = (path: string, id: string): OpenResult => ({
  path,
  source: { ...fakeSource(id, baseName(path)), path },
  error: null,
  needsPassword: false,
});

/** Answers the password prompt on top of the modal stack once it shows. */
async function answerPrompt(password: string | undefined) {
  await vi.waitFor(() => expect(modalStore.getState().stack).toHaveLength(1));
  modalStore.getState().stack[0]?.close(password);
}

beforeEach(() => {
  appStore.setState(initial, true);
  modalStore.setState({ stack: [] });
});

describe("path helpers", () => {
  it.each([
    ["/scans/a.PNG", true, false],
    ["/scans/a.tiff", true, false],
    ["/home/dana/b.QVALE", false, true],
    ["/notes.txt", false, false],
  ])("%s: image %s, project %s", (path, image, project) => {
    expect(isImagePath(path)).toBe(image);
    expect(isProjectPath(path)).toBe(project);
  });

  it("keeps the recent list unique, newest first, at most 12", () => {
    for (let i = 1; i <= 13; i++) addRecent(`/d/${i}.pdf`);
    addRecent("/d/5.pdf");
    const recent = s().settings.recent;
    expect(recent).toHaveLength(12);
    expect(recent[0]).toBe("/d/5.pdf");
    expect(recent.filter((p) => p === "/d/5.pdf")).toHaveLength(1);
    expect(recent).not.toContain("/d/1.pdf");
  });

  it("keeps two paths that differ only in letter case apart: they are two files here", () => {
    addRecent("/d/Brief.pdf");
    addRecent("/d/brief.pdf");
    expect(s().settings.recent).toEqual(["/d/brief.pdf", "/d/Brief.pdf"]);
  });
});

describe("openAny", () => {
  it("turns all images into one A4 document named after the first", async () => {
    const shell = installFakeShell({ images_to_source: () => fakeSource("img", "images.pdf", 2) });
    await openAny(["/p/scan.PNG", "/p/photo.jpg"]);
    const [call] = shell.called("images_to_source");
    expect(call).toMatchObject({
      paths: ["/p/scan.PNG", "/p/photo.jpg"],
      name: "scan.pdf",
      options: {
        mode: "fitPage",
        pageWidth: 595.276,
        pageHeight: 841.89,
        margin: 28.35,
        perPage: 1,
        autoOrient: true,
      },
    });
    const [doc] = docs();
    expect(doc?.model.name).toBe("scan");
    expect(doc?.model.pages).toHaveLength(2);
    expect(doc?.dirty).toBe(false);
    expect(doc?.originPath).toBeUndefined();
    expect(s().settings.recent).toEqual([]);
    expect(s().busy).toBeNull();
  });

  it("loads projects first, then opens the other files as clean documents with their origin", async () => {
    const shell = installFakeShell({
      load_project: () => ({ manifest: { kind: "editor", docs: {} }, sources: [], assetIds: [] }),
      open_paths: (args) => (args.paths as string[]).map((path, i) => opened(path, `s${i}`)),
    });
    await openAny(["/p/a.pdf", "/p/b.qvale"]);
    expect(shell.calls.map((c) => c.name)).toEqual(["load_project", "open_paths"]);
    const [doc] = docs();
    expect(doc).toMatchObject({ dirty: false, originPath: "/p/a.pdf" });
    expect(doc?.projectPath).toBeUndefined();
    expect(doc?.model.name).toBe("a");
    expect(s().settings.recent).toEqual(["/p/a.pdf", "/p/b.qvale"]);
  });

  it("shows a short document once the renderer has its first page, not before", async () => {
    installFakeShell({ open_paths: (args) => (args.paths as string[]).map((path) => opened(path, "short")) });
    let pageRead = () => {};
    vi.mocked(getSourcePage).mockReturnValueOnce(
      new Promise((resolve) => {
        pageRead = () => resolve({} as never);
      }),
    );
    const opening = openAny(["/p/short.pdf"]);
    await vi.waitFor(() => expect(getSourcePage).toHaveBeenCalledWith("short", 0));
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(docs()).toHaveLength(0);
    pageRead();
    await opening;
    expect(docs()).toHaveLength(1);
  });

  it.each([
    ["a short document whose first page is slow to read", 1000, "page"],
    ["a long document whose bytes are slow to come", 50_000_000, "bytes"],
  ] as const)("shows %s after a short wait, not when it is read", async (_, fileSize, slow) => {
    installFakeShell({
      open_paths: (args) =>
        (args.paths as string[]).map((path) => {
          const result = opened(path, "slow");
          return { ...result, source: result.source && { ...result.source, fileSize } };
        }),
    });
    const never = new Promise<never>(() => {});
    if (slow === "page") vi.mocked(getSourcePage).mockReturnValueOnce(never);
    else vi.mocked(sourceBytesArrived).mockReturnValueOnce(never);
    const started = performance.now();
    await openAny(["/p/slow.pdf"]);
    expect(performance.now() - started).toBeLessThan(1000);
    expect(docs()).toHaveLength(1);
  });

  it("names the file that failed and still opens the others", async () => {
    installFakeShell({
      open_paths: () => [
        { path: "/p/notes.txt", source: null, error: "PDF error: no trailer", needsPassword: false },
        opened("/p/b.pdf", "s2"),
      ],
    });
    await openAny(["/p/notes.txt", "/p/b.pdf"]);
    expect(docs()).toHaveLength(1);
    expect(s().toasts.map((t) => [t.text, t.detail])).toEqual([
      [
        'לא ניתן לפתוח את "\u2068notes.txt\u2069": זה אינו קובץ נתמך (לא PDF ולא תמונה)',
        "PDF error: no trailer",
      ],
    ]);
  });

  it("words a file's failure by its kind in the interface's language, with no English line", async () => {
    installFakeShell({
      open_paths: () => [
        {
          path: "/p/gone.pdf",
          source: null,
          error: "No such file or directory (os error 2)",
          needsPassword: false,
          errorKind: "notFound",
        },
        {
          path: "/p/folder.pdf",
          source: null,
          error: "Is a directory (os error 21)",
          needsPassword: false,
          errorKind: "notAFile",
        },
        {
          path: "/p/x.pdf",
          source: null,
          error: "PDF error: no trailer",
          needsPassword: false,
          errorKind: "other",
        },
      ],
    });
    await openAny(["/p/gone.pdf", "/p/folder.pdf", "/p/x.pdf"]);
    expect(s().toasts.map((t) => [t.text, t.detail])).toEqual([
      ['לא ניתן לפתוח את "\u2068gone.pdf\u2069": הקובץ לא נמצא', undefined],
      ['לא ניתן לפתוח את "\u2068folder.pdf\u2069": זו תיקייה או התקן, לא קובץ', undefined],
      ['לא ניתן לפתוח את "\u2068x.pdf\u2069": זה אינו PDF תקין, או שהקובץ פגום', "PDF error: no trailer"],
    ]);
  });

  it("shows the tab of a file that is open already, and opens it again once it changed on disk", async () => {
    let onDisk = "hash-s1";
    let next = 1;
    const shell = installFakeShell({
      open_paths: () => {
        const id = `s${next++}`;
        return [
          {
            path: "/p/a.pdf",
            source: { ...fakeSource(id, "a.pdf"), path: "/p/a.pdf", sha256: onDisk },
            error: null,
            needsPassword: false,
          },
        ];
      },
      file_info: () => ({ exists: true, size: 1000, sha256: onDisk }),
    });
    await openAny(["/p/a.pdf"]);
    const first = s().activeTab;
    s().openTab({ kind: "home" });
    await openAny(["/p/a.pdf"]);
    expect(shell.called("open_paths")).toHaveLength(1);
    expect(docs()).toHaveLength(1);
    expect(s().activeTab).toBe(first);
    expect(s().toasts).toEqual([]);

    onDisk = "hash-changed";
    await openAny(["/p/a.pdf"]);
    expect(shell.called("open_paths")).toHaveLength(2);
    expect(docs()).toHaveLength(2);
    expect(s().activeTab).not.toBe(first);
    expect(s().toasts.map((t) => [t.kind, t.text])).toEqual([
      [
        "info",
        'הקובץ "\u2068a.pdf\u2069" השתנה בדיסק מאז שנפתח: הוא נפתח שוב בכרטיסייה חדשה, והכרטיסייה שכבר פתוחה נשארת כפי שהייתה.',
      ],
    ]);
  });

  it("asks for a password until it opens, showing the banner only after a wrong one", async () => {
    const signed = { ...fakeSource("s1", "secret.pdf"), hasSignatures: true };
    const shell = installFakeShell({
      open_paths: (args) => {
        if (args.password === null) {
          return [
            {
              path: "/p/secret.pdf",
              source: null,
              error: "the document is password protected",
              needsPassword: true,
            },
            {
              path: "/p/other.pdf",
              source: null,
              error: "the document is password protected",
              needsPassword: true,
            },
          ];
        }
        if (args.password === "right")
          return [{ path: "/p/secret.pdf", source: signed, error: null, needsPassword: false }];
        return [{ path: "/p/secret.pdf", source: null, error: "wrong password", needsPassword: true }];
      },
    });
    const done = openAny(["/p/secret.pdf", "/p/other.pdf"]);
    await answerPrompt("bad");
    await vi.waitFor(() => expect(shell.called("open_paths")).toHaveLength(2));
    await answerPrompt("right");
    await answerPrompt(undefined);
    await done;
    expect(docs().map((d) => d.model.name)).toEqual(["secret"]);
    // Only the signed warning: the cancelled file shows no error.
    expect(s().toasts.map((t) => t.kind)).toEqual(["warning"]);
  });
});

describe("a file name that isn't UTF-8", () => {
  const path = "/p/caf\u{10FFE9}.pdf"; // "é" in Latin-1, as the back-end carries the byte

  it("is sent back exactly as it came and remembered so, but shown with the replacement character", async () => {
    const shell = installFakeShell({
      open_paths: () => [{ path, source: null, error: "PDF error: no trailer", needsPassword: false }],
    });
    await openAny([path]);
    expect(shell.called("open_paths")).toEqual([{ paths: [path], password: null }]);
    expect(s().toasts.map((t) => t.text)).toEqual([
      'לא ניתן לפתוח את "\u2068caf\uFFFD.pdf\u2069": זה אינו PDF תקין, או שהקובץ פגום',
    ]);

    installFakeShell({ open_paths: () => [opened(path, "s1")] });
    await openAny([path]);
    expect(docs()[0]?.originPath).toBe(path);
    expect(s().settings.recent).toEqual([path]);
  });
});

describe("projects", () => {
  const model = (id: string, sourceId: string): DocumentModel =>
    ({
      id,
      name: "brief",
      metadata: null,
      pages: [
        { id: "p", source: { kind: "pdf", sourceId, pageIndex: 0 }, rotation: 0, resize: null, crop: null },
      ],
    }) as unknown as DocumentModel;

  it("gives back the history and normalises old models", async () => {
    installFakeShell({
      load_project: () => ({
        manifest: {
          version: 1,
          kind: "editor",
          docs: { d1: model("d1", "s1") },
          meta: { d1: { originPath: "/p/brief.pdf" } },
          history: { d1: { past: [model("d1", "s0")], future: [] } },
        },
        sources: [fakeSource("s1", "brief.pdf")],
        assetIds: [],
      }),
    });
    expect(await openProjectFile("/p/brief.qvale")).toBe(true);
    const entry = s().docs.d1;
    expect(entry).toMatchObject({ projectPath: "/p/brief.qvale", originPath: "/p/brief.pdf", dirty: false });
    expect(entry?.model.decorations).toEqual({});
    expect(entry?.model.pages[0]?.objects).toEqual([]);
    expect(entry?.past[0]?.pages[0]?.objects).toEqual([]);
    expect(s().sources.s1).toBeDefined();
    expect(s().settings.recent).toEqual(["/p/brief.qvale"]);
  });

  it("loads a recovery copy dirty, without a project path and outside the recent list", async () => {
    installFakeShell({
      load_project: () => ({
        manifest: { kind: "editor", docs: { d1: model("d1", "s1") } },
        sources: [],
        assetIds: [],
      }),
    });
    await openProjectFile("/data/autosave/k.qvale", { asRecovery: true });
    expect(s().docs.d1).toMatchObject({ dirty: true, projectPath: undefined, past: [], future: [] });
    expect(s().settings.recent).toEqual([]);
  });

  it("opens an annex bundle in its tab only, its documents tied to it", async () => {
    installFakeShell({
      load_project: () => ({
        manifest: {
          kind: "annex",
          docs: { d1: model("d1", "s1") },
          annex: { name: "bundle", rows: [{ docId: "d1" }], settings: { coverTemplateDoc: null } },
        },
        sources: [],
        assetIds: [],
      }),
    });
    await openProjectFile("/p/bundle.qvale");
    const [annex] = Object.values(s().annexes);
    expect(s().docs.d1?.annexId).toBe(annex?.id);
    expect(s().tabs.map((t) => t.kind)).toEqual(["home", "annex"]);
  });

  it("reports a project that cannot be loaded", async () => {
    installFakeShell({
      load_project: () => {
        throw new Error("project file error: not a zip archive");
      },
    });
    expect(await openProjectFile("/p/x.qvale")).toBe(false);
    expect(s().toasts[0]?.text).toBe("לא ניתן לפתוח את הפרויקט: קובץ הפרויקט פגום או אינו נתמך");
    expect(s().toasts[0]?.detail).toBe("project file error: not a zip archive");
    expect(s().busy).toBeNull();
  });

  it("warns once per changed source file, with a reload action, and not for deleted ones", async () => {
    installFakeShell({
      file_info: (args) =>
        args.path === "/home/user/gone.pdf"
          ? { exists: false, size: 0, sha256: null }
          : { exists: true, size: 1, sha256: "new-hash" },
      reload_source: (args) => ({ ...fakeSource(args.id as string, "changed.pdf"), sha256: "new-hash" }),
    });
    await checkSourcesChanged([fakeSource("a", "changed.pdf"), fakeSource("b", "gone.pdf")]);
    expect(s().toasts).toHaveLength(1);
    s().toasts[0]?.action?.run();
    await vi.waitFor(() => expect(s().sources.a?.sha256).toBe("new-hash"));
  });
});
