// The development preview: the real interface on a fake shell, for looking at it in a browser.
// Served by the development server only; the build has index.html alone.

import { fakeSource, installFakeShell } from "./fakeShell";

const query = new URLSearchParams(location.search);
const settings = {
  language: query.get("lang") ?? "he",
  theme: query.get("theme") ?? "light",
  recent: [
    "/home/dana/תיקים/כתב תביעה.pdf",
    "/home/dana/cases/exhibits-bundle.qvale",
    "/home/dana/scans/contract signed.pdf",
  ],
  exportDefaults: { grayscale: true },
};
let next = 1;

/** A small PDF of `pages` A4 pages with one line each, so the editor has something to show. */
function samplePdf(pages: number): Uint8Array {
  const objects = [
    "<< /Type /Catalog /Pages 2 0 R >>",
    "",
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  ];
  const kids: string[] = [];
  for (let n = 1; n <= pages; n++) {
    const content = `BT /F1 28 Tf 72 760 Td (Page ${n} of the lease) Tj ET`;
    objects.push(`<< /Length ${content.length} >>\nstream\n${content}\nendstream`);
    const contentRef = objects.length;
    objects.push(
      `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.276 841.89] /Resources << /Font << /F1 3 0 R >> >> /Contents ${contentRef} 0 R >>`,
    );
    kids.push(`${objects.length} 0 R`);
  }
  objects[1] = `<< /Type /Pages /Kids [${kids.join(" ")}] /Count ${pages} >>`;
  let body = "%PDF-1.4\n";
  const offsets: number[] = [];
  objects.forEach((object, i) => {
    offsets.push(body.length);
    body += `${i + 1} 0 obj\n${object}\nendobj\n`;
  });
  const xref = body.length;
  body += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const offset of offsets) body += `${String(offset).padStart(10, "0")} 00000 n \n`;
  body += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return new TextEncoder().encode(body);
}

installFakeShell({
  load_settings: () => settings,
  save_settings: () => null,
  app_info: () => ({
    version: "1.2.0",
    dataDir: "/home/dana/.local/share/com.family.quirevale",
    defaultFont: "LiberationSans-Regular.ttf#0",
  }),
  list_fonts: () => [
    {
      id: "LiberationSans-Regular.ttf#0",
      family: "Liberation Sans",
      style: "Regular",
      bold: false,
      italic: false,
      hebrew: true,
    },
    {
      id: "DavidCLM-Medium.otf#0",
      family: "David CLM",
      style: "Medium",
      bold: false,
      italic: false,
      hebrew: true,
    },
    {
      id: "DejaVuSans.ttf#0",
      family: "DejaVu Sans",
      style: "Book",
      bold: false,
      italic: false,
      hebrew: true,
    },
  ],
  startup_files: () => [],
  list_autosaves: () =>
    query.has("recovery")
      ? [
          {
            key: "a1",
            path: "/tmp/a1.qvale",
            modified: "28/12/2026 17:40",
            size: 1200,
            names: ["חוזה שכירות"],
          },
        ]
      : [],
  discard_autosave: () => null,
  ocr_languages: () => [
    { tag: "he-IL", name: "עברית" },
    { tag: "en-US", name: "English" },
  ],
  autosave: () => null,
  open_paths: (args) =>
    (args.paths as string[]).map((path) => ({
      path,
      source: { ...fakeSource(`s${next++}`, path.slice(path.lastIndexOf("/") + 1), 3), path },
      error: null,
      needsPassword: false,
    })),
  source_bytes: () => samplePdf(3),
  blank_source: () => fakeSource(`s${next++}`, "blank.pdf", 1),
  release_sources: () => null,
  "dialog:open": () => ["/home/dana/cases/appeal.pdf"],
  "window:set-title": () => null,
  "window:close": () => null,
});

document.documentElement.dataset.preview = "1";
await import("../main");

if (query.has("open")) {
  const { openAny } = await import("../shell/files");
  await openAny(["/home/dana/תיקים/חוזה שכירות.pdf"]);
  if (query.has("dirty")) {
    const { appStore } = await import("../shell/store");
    const [doc] = Object.values(appStore.getState().docs);
    if (doc) appStore.getState().patchDocState(doc.id, { dirty: true });
  }
}
if (query.has("toast")) {
  const { appStore } = await import("../shell/store");
  appStore.getState().toast("success", "נשמר: כתב תביעה.qvale");
  appStore
    .getState()
    .toast(
      "error",
      'לא ניתן לפתוח את "notes.txt": זה אינו קובץ נתמך (לא PDF ולא תמונה)',
      undefined,
      "PDF error: notes.txt: unable to find trailer dictionary",
    );
}
if (query.has("dialog")) {
  const { confirmDiscard } = await import("../shell/modal");
  void confirmDiscard("כתב תביעה");
}
if (query.has("password")) {
  const { promptPassword } = await import("../shell/PasswordDialog");
  void promptPassword("חוזה שכירות.pdf", true);
}
if (query.has("busy")) {
  const { appStore } = await import("../shell/store");
  appStore.getState().setBusy("פותח…");
}
if (query.get("tab") === "settings") {
  const { appStore } = await import("../shell/store");
  appStore.getState().openTab({ kind: "settings" });
}
if (query.has("modal")) await showModal(query.get("modal") ?? "");

/** Opens one dialog by name over the preview, on the first open document where it needs one. */
async function showModal(name: string): Promise<void> {
  const { appStore } = await import("../shell/store");
  const docId = Object.keys(appStore.getState().docs)[0] ?? "";
  const firstPage = () => appStore.getState().docs[docId]?.model.pages[0]?.id ?? "";
  const openers: Record<string, () => Promise<unknown>> = {
    ocr: async () => (await import("../scans/ocr")).openOcrDialog(docId),
    straighten: async () => (await import("../scans/straighten")).openStraightenDialog(docId),
    annexImages: async () => (await import("../annex/ImagesDialog")).askImageArrangement(3),
    imagesToPdf: async () => {
      const { openModal } = await import("../shell/modal");
      const { ImagesToPdfDialog } = await import("../home/ImagesToPdfDialog");
      const { createElement } = await import("react");
      return openModal((close) => createElement(ImagesToPdfDialog, { count: 3, close }));
    },
    decorations: async () =>
      (await import("../editor/decorations/DecorationsDialog")).openDecorationsDialog(docId),
    export: async () => (await import("../export/exportFlow")).openExportDialog(docId),
    confirm: async () =>
      (await import("../shell/modal")).confirmAction({
        title: "למחוק את הגרסה?",
        body: "הגרסה תימחק לצמיתות.",
        ok: "מחיקה",
        danger: true,
        cancelByDefault: true,
      }),
    prompt: async () =>
      (await import("../shell/modal")).promptText({ title: "שם חדש", label: "שם", value: "חוזה" }),
    pageSize: async () => (await import("../editor/pages/PageSizeDialog")).openPageSizeDialog(docId),
    crop: async () => (await import("../editor/pages/CropDialog")).openCropDialog(docId, firstPage()),
    insert: async () => (await import("../editor/pages/InsertPagesDialog")).openInsertPagesDialog(docId),
    extract: async () => (await import("../editor/extract/ExtractDialog")).openExtractDialog(docId),
    metadata: async () => (await import("../editor/pages/MetadataDialog")).openMetadataDialog(docId),
  };
  void openers[name]?.();
}
