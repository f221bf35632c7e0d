import { readdirSync, readFileSync } from "node:fs";
import { join, relative } from "node:path";
import { describe, expect, it } from "vitest";
import { importCircles, importsOf, layerViolations, type ModuleImports } from "./testing/layers";

function sourceModules(root: string): ModuleImports[] {
  const modules: ModuleImports[] = [];
  for (const entry of readdirSync(root, { recursive: true, withFileTypes: true })) {
    if (!entry.isFile() || !/\.tsx?$/.test(entry.name)) continue;
    const full = join(entry.parentPath, entry.name);
    modules.push({ path: relative(root, full), imports: importsOf(readFileSync(full, "utf8")) });
  }
  return modules;
}

describe("layers", () => {
  it("holds in the interface's own sources", () => {
    expect(layerViolations(sourceModules(__dirname))).toEqual([]);
  });

  it("holds no import circle in the interface's own sources", () => {
    expect(importCircles(sourceModules(__dirname))).toEqual([]);
  });

  it.each([
    { name: "two modules", graph: { "a.ts": ["./b"], "b.ts": ["./a"] }, circles: [["a.ts", "b.ts"]] },
    { name: "a module and itself", graph: { "a.ts": ["./a"] }, circles: [["a.ts"]] },
    {
      name: "a long way round beside a chain that ends",
      graph: {
        "shell/files.ts": ["../editor"],
        "editor/index.ts": ["./EditorView"],
        "editor/EditorView.tsx": ["../export/flow", "./geometry"],
        "editor/geometry.ts": [],
        "export/flow.tsx": ["../shell/files", "../editor/geometry"],
        "home/HomeView.tsx": ["../shell/files"],
      },
      circles: [["editor/EditorView.tsx", "editor/index.ts", "export/flow.tsx", "shell/files.ts"]],
    },
    {
      name: "a test, a glob and a package",
      graph: {
        "a.ts": ["react", "./b"],
        "b.ts": [],
        "a.test.ts": ["./a"],
        "c.ts": ["./a.test"],
        "shell/features.ts": ["../annex/index.ts"],
        "annex/index.ts": ["../shell/features"],
      },
      circles: [["annex/index.ts", "shell/features.ts"]],
    },
  ])("finds the import circle of $name", ({ graph, circles }) => {
    const modules = Object.entries(graph).map(([path, imports]) => ({ path, imports }));
    expect(importCircles(modules)).toEqual(circles);
  });

  it("finds each kind of crossing, and lets tests and the entry modules through", () => {
    const modules: ModuleImports[] = [
      { path: "bridge.ts", imports: [] },
      { path: "shell/api.ts", imports: ["../bridge"] },
      { path: "shell/native.ts", imports: ["../bridge"] },
      { path: "shell/files.ts", imports: ["../editor"] },
      { path: "shell/AppRoot.tsx", imports: ["../editor/index"] },
      { path: "editor/index.ts", imports: ["./pdf"] },
      { path: "editor/pdf/index.ts", imports: ["./documents"] },
      { path: "editor/pdf/documents.ts", imports: ["pdfjs-dist", "../../shell/api"] },
      { path: "editor/EditorToolbar.tsx", imports: [] },
      { path: "editor/pages/insertion.ts", imports: [] },
      { path: "projects/VersionsDialog.tsx", imports: ["../shell/files"] },
      { path: "shell/windowDuties.ts", imports: ["./files", "../projects/VersionsDialog", "react"] },
      { path: "editor/renderer.ts", imports: ["./pdf"] },
      { path: "main.tsx", imports: ["./editor/renderer", "./app"] },
      { path: "app.tsx", imports: ["./editor", "./editor/pages/insertion", "./projects/VersionsDialog"] },
      { path: "shell/api.test.ts", imports: ["../bridge", "../editor/pdf"] },
      { path: "export/exportFlow.tsx", imports: ["../bridge", "../editor/pdf", "../editor/EditorToolbar"] },
      { path: "editor/EditorView.tsx", imports: ["../shell/files", "../shell/store", "react"] },
      { path: "home/HomeView.tsx", imports: ["../bridge.ts"] },
      { path: "annex/AnnexPreview.tsx", imports: ["pdfjs-dist", "../editor/pdf/documents"] },
    ];
    expect(layerViolations(modules).map((v) => `${v.path} -> ${v.target}`)).toEqual([
      "annex/AnnexPreview.tsx -> pdfjs-dist",
      "shell/files.ts -> editor/index.ts",
      "shell/AppRoot.tsx -> editor/index.ts",
      "shell/windowDuties.ts -> projects/VersionsDialog.tsx",
      "export/exportFlow.tsx -> bridge.ts",
      "export/exportFlow.tsx -> editor/EditorToolbar.tsx",
      "editor/EditorView.tsx -> shell/files.ts",
      "home/HomeView.tsx -> bridge.ts",
      "annex/AnnexPreview.tsx -> editor/pdf/documents.ts",
    ]);
  });

  it("reads every form of import statement", () => {
    const source = `import a from "./a";\nimport { b,\n c } from "../b";\nimport "./side";\nexport { d } from "./d";\nexport * from "./e";\nconst f = await import("./f");\nimport type { G } from "./g";\nconst h = import.meta.glob<H>("../h/index.ts", { eager: true });`;
    expect(importsOf(source)).toEqual(["./a", "../b", "./side", "./d", "./e", "./f", "./g", "../h/index.ts"]);
  });
});
