import { readdirSync, readFileSync } from "node:fs";
import { join, relative } from "node:path";
import { describe, expect, it } from "vitest";
import { importsOf, layerViolations, type ModuleImports } from "./testing/layers";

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

  it("finds each kind of crossing, and lets tests and the entry modules through", () => {
    const modules: ModuleImports[] = [
      { path: "bridge.ts", imports: [] },
      { path: "shell/api.ts", imports: ["../bridge"] },
      { path: "shell/native.ts", imports: ["../bridge"] },
      { path: "shell/files.ts", imports: ["../editor"] },
      { path: "shell/AppRoot.tsx", imports: ["../editor/index"] },
      { path: "editor/index.ts", imports: ["./pdf"] },
      { path: "editor/pdf.ts", imports: [] },
      { path: "editor/renderer.ts", imports: ["./pdf"] },
      { path: "main.tsx", imports: ["./editor/renderer", "./app"] },
      { path: "app.tsx", imports: ["./editor"] },
      { path: "shell/api.test.ts", imports: ["../bridge", "../editor/pdf"] },
      { path: "export/exportFlow.tsx", imports: ["../bridge", "../editor/pdf"] },
      { path: "editor/EditorView.tsx", imports: ["../shell/files", "../shell/store", "react"] },
      { path: "home/HomeView.tsx", imports: ["../bridge.ts"] },
    ];
    expect(layerViolations(modules).map((v) => `${v.path} -> ${v.target}`)).toEqual([
      "export/exportFlow.tsx -> bridge.ts",
      "export/exportFlow.tsx -> editor/pdf.ts",
      "editor/EditorView.tsx -> shell/files.ts",
      "home/HomeView.tsx -> bridge.ts",
    ]);
  });

  it("reads every form of import statement", () => {
    const source = `import a from "./a";\nimport { b,\n c } from "../b";\nimport "./side";\nexport { d } from "./d";\nexport * from "./e";\nconst f = await import("./f");\nimport type { G } from "./g";`;
    expect(importsOf(source)).toEqual(["./a", "../b", "./side", "./d", "./e", "./f", "./g"]);
  });
});
