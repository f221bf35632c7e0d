import { beforeEach, describe, expect, it, vi } from "vitest";
import type { SourceInfo } from "../shell/model";
import { appStore } from "../shell/store";
import { installFakeShell } from "../testing/fakeShell";
import { addFilesToAnnex, annexDocs, newAnnexProject } from "./bundle";
import type { AnnexRow } from "./rows";

vi.mock("../editor/pdf", () => ({ forgetSourcePdf: vi.fn() }));

const initial = appStore.getState();
const s = () => appStore.getState();

let counter = 0;
const source = (name: string, sha = name, pages = 2): SourceInfo =>
  ({
    id: `src${++counter}`,
    name,
    path: `/in/${name}`,
    pageCount: pages,
    pages: Array.from({ length: pages }, () => ({ width: 595, height: 842, rotation: 0 })),
    sha256: sha,
    fileSize: 1,
    wasEncrypted: false,
    editingRestricted: false,
    hasSignatures: false,
    hasForms: false,
    fromImage: false,
  }) as SourceInfo;

function shell(shas: Record<string, string> = {}) {
  return installFakeShell({
    open_paths: ({ paths }) =>
      (paths as string[]).map((path) => ({
        path,
        source: source(path.slice(path.lastIndexOf("/") + 1), shas[path]),
        error: null,
        needsPassword: false,
      })),
    images_to_source: ({ paths, name }) => ({
      ...source(String(name), undefined, (paths as string[]).length),
      fromImage: true,
    }),
  });
}

beforeEach(() => appStore.setState(initial, true));

describe("a new bundle", () => {
  it("starts with its table of contents row and the default settings", () => {
    const id = newAnnexProject();
    const project = s().annexes[id]?.project;
    expect(project?.rows.map((row) => (row as AnnexRow).kind)).toEqual(["toc"]);
    expect(project?.settings.labelPrefix).toBe("נספח");
    expect(s().tabs.some((tab) => tab.annexId === id)).toBe(true);
  });
});

describe("adding files", () => {
  it("adds documents then image groups in one undo step, ignoring project files", async () => {
    const fake = shell();
    const id = newAnnexProject();
    const paths = ["/in/a.pdf", "/in/x.PNG", "/in/b.pdf", "/in/y.jpg", "/in/z.webp", "/in/old.qvale"];
    await addFilesToAnnex(id, paths, "together", undefined, 2);
    const rows = s().annexes[id]?.project.rows as AnnexRow[];
    expect(rows.map((row) => (row.docId ? s().docs[row.docId]?.model.name : row.kind))).toEqual([
      "toc",
      "a",
      "b",
      "x",
    ]);
    expect(fake.called("open_paths")[0]?.paths).toEqual(["/in/a.pdf", "/in/b.pdf"]);
    const images = fake.called("images_to_source");
    expect(images.map((call) => [call.paths, (call.options as { perPage: number }).perPage])).toEqual([
      [["/in/x.PNG", "/in/y.jpg", "/in/z.webp"], 2],
    ]);
    expect(s().annexes[id]?.past).toHaveLength(1);
    // The row documents belong to the bundle and open no tab of their own.
    expect(Object.keys(annexDocs(id))).toHaveLength(3);
    expect(s().tabs.filter((tab) => tab.kind === "editor")).toHaveLength(0);
  });

  it("makes one row per image in the default mode, at the position asked for", async () => {
    shell();
    const id = newAnnexProject();
    await addFilesToAnnex(id, ["/in/x.png", "/in/y.png"]);
    await addFilesToAnnex(id, ["/in/a.pdf"], "each", 1);
    const rows = (s().annexes[id]?.project.rows ?? []) as AnnexRow[];
    const names = rows.map((row) => s().docs[row.docId ?? ""]?.model.name);
    expect(names).toEqual([undefined, "a", "x", "y"]);
  });

  it("warns once when the same document is added twice", async () => {
    shell({ "/in/a.pdf": "same", "/in/b.pdf": "same", "/in/c.pdf": "same" });
    const id = newAnnexProject();
    await addFilesToAnnex(id, ["/in/a.pdf", "/in/b.pdf", "/in/c.pdf"]);
    expect(s().toasts.filter((toast) => toast.kind === "warning")).toHaveLength(1);
  });
});
