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
