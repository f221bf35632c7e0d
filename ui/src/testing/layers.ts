// The interface's layering, checked over its import statements: what may reach the bridge, how the
// rest reaches the editor, and what the editor may not reach back into.

import { posix } from "node:path";

/** A module's path under src/ ("shell/api.ts") and the specifiers it imports. */
export interface ModuleImports {
  path: string;
  imports: string[];
}

export interface Violation {
  path: string;
  target: string;
  rule: string;
}

const IMPORT = /\b(?:import|export)\s(?:[^"';]*?\sfrom\s)?["']([^"']+)["']|\bimport\(\s*["']([^"']+)["']/g;

/** Every module specifier of a source text. */
export function importsOf(source: string): string[] {
  const found: string[] = [];
  for (const match of source.matchAll(IMPORT)) found.push((match[1] ?? match[2]) as string);
  return found;
}

const SOURCE_EXT = [".ts", ".tsx"];

/** A relative specifier as a path under src/ with its extension, or null for a package. */
export function resolveImport(
  from: string,
  specifier: string,
  exists: (path: string) => boolean,
): string | null {
  if (!specifier.startsWith(".")) return null;
  const base = posix.normalize(posix.join(posix.dirname(from), specifier));
  for (const candidate of [
    base,
    ...SOURCE_EXT.map((e) => base + e),
    ...SOURCE_EXT.map((e) => `${base}/index${e}`),
  ])
    if (exists(candidate)) return candidate;
  return base;
}

/** Tests, the fake shell and the preview page stand outside the layers. */
const outsideLayers = (path: string) =>
  /\.test\.tsx?$/.test(path) || path.startsWith("testing/") || path.startsWith("dev/");

const BRIDGE_GATES = new Set(["shell/api.ts", "shell/native.ts"]);
/** The editor's entries: the whole editor, and the renderer's start that the page runs first. */
const EDITOR_ENTRIES = new Set(["editor/index.ts", "editor/renderer.ts"]);
const NOT_FROM_EDITOR = new Set(["shell/files.ts", "shell/AppRoot.tsx", "shell/windowDuties.ts"]);

function ruleBroken(path: string, target: string): string | null {
  if (outsideLayers(path)) return null;
  if (target === "bridge.ts" && !BRIDGE_GATES.has(path))
    return "the bridge is reached only through shell/api.ts and shell/native.ts";
  const inEditor = path.startsWith("editor/");
  if (!inEditor && target.startsWith("editor/") && !EDITOR_ENTRIES.has(target))
    return "the editor is reached only through editor/index.ts (and the renderer's start)";
  if (inEditor && NOT_FROM_EDITOR.has(target))
    return "the editor does not reach back into the shell's own modules";
  return null;
}

export function layerViolations(modules: ModuleImports[]): Violation[] {
  const known = new Set(modules.map((m) => m.path));
  const exists = (path: string) => known.has(path);
  const violations: Violation[] = [];
  for (const module of modules) {
    for (const specifier of module.imports) {
      const target = resolveImport(module.path, specifier, exists);
      if (target === null) continue;
      const rule = ruleBroken(module.path, target);
      if (rule) violations.push({ path: module.path, target, rule });
    }
  }
  return violations;
}
