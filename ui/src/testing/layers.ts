// The interface's layering, checked over its import statements: what may reach the bridge, that the
// shell stands on nothing above it, how the rest reaches the editor, and that no modules import each
// other in a circle.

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

const IMPORT =
  /\b(?:import|export)\s(?:[^"';]*?\sfrom\s)?["']([^"']+)["']|\bimport\(\s*["']([^"']+)["']|\bimport\.meta\.glob(?:<[^>]*>)?\(\s*["']([^"']+)["']/g;

/** Every module specifier of a source text, a glob's pattern among them. */
export function importsOf(source: string): string[] {
  const found: string[] = [];
  for (const match of source.matchAll(IMPORT)) found.push((match[1] ?? match[2] ?? match[3]) as string);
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
/**
 * The editor's entries: its view, the renderer's start that the page runs first, and the helpers
 * other features share, each in a module of its own so that using one does not load the editor.
 */
const EDITOR_ENTRIES = new Set([
  "editor/index.ts",
  "editor/renderer.ts",
  "editor/pdf/index.ts",
  "editor/pageRanges.ts",
  "editor/geometry.ts",
  "editor/viewState.ts",
  "editor/fonts/FontPicker.tsx",
]);
/** The composition root fills the shell's registries, and so reaches into every feature. */
const COMPOSITION_ROOT = "app.tsx";
const NOT_FROM_EDITOR = new Set(["shell/files.ts", "shell/AppRoot.tsx", "shell/windowDuties.ts"]);

function ruleBroken(path: string, target: string): string | null {
  if (outsideLayers(path)) return null;
  if (target === "bridge.ts" && !BRIDGE_GATES.has(path))
    return "the bridge is reached only through shell/api.ts and shell/native.ts";
  if (path.startsWith("shell/") && target !== "bridge.ts" && !target.startsWith("shell/"))
    return "the shell imports no feature: a feature registers what the shell opens";
  const inEditor = path.startsWith("editor/");
  if (!inEditor && path !== COMPOSITION_ROOT && target.startsWith("editor/") && !EDITOR_ENTRIES.has(target))
    return "the editor is reached only through its view and its shared helpers";
  if (inEditor && NOT_FROM_EDITOR.has(target))
    return "the editor does not reach back into the shell's own modules";
  return null;
}

/** Each import as the module path it reaches, packages left out. */
function importGraph(modules: ModuleImports[]): Map<string, string[]> {
  const known = new Set(modules.map((m) => m.path));
  const exists = (path: string) => known.has(path);
  const graph = new Map<string, string[]>();
  for (const module of modules) {
    const targets = module.imports.map((specifier) => resolveImport(module.path, specifier, exists));
    graph.set(
      module.path,
      targets.filter((target): target is string => target !== null),
    );
  }
  return graph;
}

/** pdf.js is read by the renderer's folder alone, and by the start of its worker. */
const talksToPdfjs = (path: string) => path.startsWith("editor/pdf/") || path === "editor/startedWorker.ts";

export function layerViolations(modules: ModuleImports[]): Violation[] {
  const violations: Violation[] = [];
  for (const module of modules) {
    if (outsideLayers(module.path) || talksToPdfjs(module.path)) continue;
    for (const specifier of module.imports)
      if (specifier === "pdfjs-dist" || specifier.startsWith("pdfjs-dist/"))
        violations.push({ path: module.path, target: specifier, rule: "only editor/pdf talks to pdf.js" });
  }
  for (const [path, targets] of importGraph(modules)) {
    for (const target of targets) {
      const rule = ruleBroken(path, target);
      if (rule) violations.push({ path, target, rule });
    }
  }
  return violations;
}

/**
 * The groups of modules that reach each other through their imports, each sorted, with the
 * modules outside the layers left out: none of them can be read, tested or changed alone.
 */
export function importCircles(modules: ModuleImports[]): string[][] {
  const layered = modules.filter((module) => !outsideLayers(module.path));
  const graph = importGraph(layered);
  // Tarjan's strongly connected components, with an explicit stack so that a long chain of
  // imports cannot overflow the call stack.
  const index = new Map<string, number>();
  const low = new Map<string, number>();
  const onStack = new Set<string>();
  const stack: string[] = [];
  const circles: string[][] = [];
  let next = 0;
  for (const root of graph.keys()) {
    if (index.has(root)) continue;
    const work: { node: string; edge: number }[] = [{ node: root, edge: 0 }];
    index.set(root, next);
    low.set(root, next++);
    stack.push(root);
    onStack.add(root);
    while (work.length > 0) {
      const frame = work[work.length - 1] as { node: string; edge: number };
      const targets = graph.get(frame.node) ?? [];
      if (frame.edge < targets.length) {
        const target = targets[frame.edge++] as string;
        if (!graph.has(target)) continue;
        if (!index.has(target)) {
          index.set(target, next);
          low.set(target, next++);
          stack.push(target);
          onStack.add(target);
          work.push({ node: target, edge: 0 });
        } else if (onStack.has(target)) {
          low.set(frame.node, Math.min(low.get(frame.node) as number, index.get(target) as number));
        }
        continue;
      }
      work.pop();
      const parent = work[work.length - 1];
      if (parent)
        low.set(parent.node, Math.min(low.get(parent.node) as number, low.get(frame.node) as number));
      if (low.get(frame.node) !== index.get(frame.node)) continue;
      const group: string[] = [];
      let member: string;
      do {
        member = stack.pop() as string;
        onStack.delete(member);
        group.push(member);
      } while (member !== frame.node);
      const selfImport = group.length === 1 && targets.includes(frame.node);
      if (group.length > 1 || selfImport) circles.push(group.sort());
    }
  }
  return circles;
}
