// A page for looking at the editor without the window: a fake back-end answers the commands the
// editor sends, with a PDF fetched from the address given as ?fixtures=. Never part of a build.
import { createRoot } from "react-dom/client";
import { setTransport } from "../bridge";
import { EditorView } from "../editor/EditorView";
import { openExportDialog } from "../export/exportFlow";
import "../export";
import "../home";
import "../inspect";
import "../projects";
import "../scans";
import { ContextMenuHost } from "../shell/contextMenu";
import { newDocFromSource } from "../shell/ids";
import { ModalHost } from "../shell/modal";
import { applyTheme } from "../shell/settings";
import "../shell/styles.css";
import type { SourceInfo, SourcePage } from "../shell/model";
import { appStore } from "../shell/store";

const params = new URLSearchParams(location.search);
const fixtures = params.get("fixtures") ?? "http://127.0.0.1:8765/";
const file = params.get("pdf") ?? "four.pdf";
const language = params.get("lang") === "en" ? "en" : "he";

let written: SourceInfo | null = null;

const json = (value: unknown) =>
  new Response(JSON.stringify(value), { headers: { "content-type": "application/json" } });

async function fakeBackend(url: string, init: RequestInit): Promise<Response> {
  const name = url.slice(url.lastIndexOf("/") + 1);
  const args = typeof init.body === "string" ? JSON.parse(init.body) : {};
  switch (name) {
    case "source_bytes": {
      const bytes = await (await fetch(fixtures + file)).arrayBuffer();
      return new Response(bytes, { headers: { "content-type": "application/octet-stream" } });
    }
    case "dialog:save":
      return json(args.defaultPath ?? "/home/user/out.pdf");
    case "open_paths":
      return json([{ path: args.paths[0], source: written, error: null, needsPassword: false }]);
    case "export_document":
      return json({
        report: {
          pageCount: args.doc.pages.length,
          byteSize: 123456,
          redactedPages: params.has("redact") ? [0] : [],
          flattenedPages: [],
          flattenedWithoutText: [],
          warnings: [],
          issues: [{ code: "font", page: 0, detail: "Helvetica" }],
        },
        verify: [],
        path: args.path,
        validated: true,
      });
    default:
      return json(null);
  }
}

async function start() {
  setTransport(fakeBackend);
  document.documentElement.lang = language;
  document.documentElement.dir = language === "he" ? "rtl" : "ltr";
  const pages = (await (await fetch(`${fixtures}${file}.json`)).json()) as SourcePage[];
  const source: SourceInfo = {
    id: "src1",
    name: file,
    path: `/home/user/${file}`,
    pageCount: pages.length,
    pages,
    sha256: "",
    fileSize: 0,
    wasEncrypted: false,
    editingRestricted: false,
    hasSignatures: params.has("signed"),
    hasForms: false,
    fromImage: false,
    title: "",
  };
  // The "written" file is the fixture itself, so the redaction check finds the text it covers.
  written = { ...source, id: "written", path: "/home/user/out.pdf" };
  const store = appStore.getState();
  store.setSettings({ language, theme: params.get("theme") === "dark" ? "dark" : "light" });
  applyTheme();
  store.addSources([source]);
  const docId = store.addDoc(newDocFromSource(source), { originPath: source.path ?? undefined });
  if (params.has("redact")) {
    store.commit(docId, (doc) => {
      doc.pages[0]?.objects.push({ id: "r1", type: "redaction", x: 40, y: 190, w: 300, h: 40 } as never);
    });
  }
  const root = document.getElementById("root");
  if (!root) return;
  createRoot(root).render(
    <>
      <EditorView docId={docId} active />
      <ModalHost />
      <ContextMenuHost />
    </>,
  );
  if (params.has("export")) setTimeout(() => void openExportDialog(docId), 300);
}

void start();
