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
      ? [{ key: "a1", path: "/tmp/a1.qvale", modified: "28/12/2026 17:40", size: 1200 }]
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
  blank_source: () => fakeSource(`s${next++}`, "blank.pdf", 1),
  release_sources: () => null,
  "dialog:open": () => ["/home/dana/cases/appeal.pdf"],
  "window:set-title": () => null,
  "window:close": () => null,
});

document.documentElement.dataset.preview = "1";
await import("../main");

if (query.has("toast")) {
  const { appStore } = await import("../shell/store");
  appStore.getState().toast("success", "נשמר: כתב תביעה.qvale");
  appStore.getState().toast("error", 'לא ניתן לפתוח את "notes.txt": not a PDF file');
}
if (query.has("dialog")) {
  const { confirmDiscard } = await import("../shell/modal");
  void confirmDiscard("כתב תביעה");
}
if (query.get("tab") === "settings") {
  const { appStore } = await import("../shell/store");
  appStore.getState().openTab({ kind: "settings" });
}
