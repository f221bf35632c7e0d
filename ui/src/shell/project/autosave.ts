// Autosave copies: one project file per changed document or bundle, under the entry's own key. A
// copy that was recovered from is dropped only once the work it holds has been written again.

import { api } from "../api";
import { collectReferencedIds } from "../ids";
import { appStore } from "../store";
import { annexManifest, annexUnsaved, editorManifest, editorModels } from "./manifest";

const store = () => appStore.getState();

export interface AutosaveFailure {
  /** The document's or bundle's name, as its tab shows it. */
  name: string;
  error: unknown;
}

/** Drops an entry's autosave copies, the one it was recovered from too; a failure leaves a file behind. */
export function discardAutosaves(entry: { autosaveKey: string; recoveredFrom?: string }): void {
  for (const key of [entry.autosaveKey, entry.recoveredFrom]) {
    if (key !== undefined) void api.discardAutosave(key).catch(() => {});
  }
}

/** An autosave of saved work remembers its project, so that the recovered work saves there again. */
const savedTo = (projectPath: string | undefined) => (projectPath === undefined ? {} : { projectPath });

type Kept = { kind: "doc" | "annex"; id: string };

/** The recovered-from copy of an entry goes once the entry has a copy of its own. */
function dropRecoveredCopy({ kind, id }: Kept): void {
  const entry = kind === "doc" ? store().docs[id] : store().annexes[id];
  const key = entry?.recoveredFrom;
  if (key === undefined) return;
  void api.discardAutosave(key).catch(() => {});
  if (kind === "doc") store().patchDocState(id, { recoveredFrom: undefined });
  else store().patchAnnexState(id, { recoveredFrom: undefined });
}

async function write(
  name: string,
  kept: Kept,
  save: () => Promise<unknown>,
): Promise<AutosaveFailure | null> {
  try {
    await save();
  } catch (error) {
    return { name, error };
  }
  dropRecoveredCopy(kept);
  return null;
}

/**
 * Writes a copy of every changed document that belongs to no bundle, and of every bundle that
 * changed or holds a changed document. Answers the ones whose copy could not be written.
 */
export async function autosaveAll(): Promise<AutosaveFailure[]> {
  const { docs, annexes } = store();
  const writes: Promise<AutosaveFailure | null>[] = [];
  for (const entry of Object.values(docs)) {
    if (!entry.dirty || entry.annexId !== undefined) continue;
    const ids = collectReferencedIds(editorModels(entry));
    const manifest = { ...editorManifest(entry), ...savedTo(entry.projectPath) };
    writes.push(
      write(entry.model.name, { kind: "doc", id: entry.id }, () =>
        api.autosave(entry.autosaveKey, manifest, ids.sourceIds, ids.assetIds),
      ),
    );
  }
  for (const annex of Object.values(annexes)) {
    if (!annexUnsaved(annex)) continue;
    const built = annexManifest(annex.id);
    if (!built) continue;
    const ids = collectReferencedIds(built.docs);
    writes.push(
      write(annex.project.name, { kind: "annex", id: annex.id }, () =>
        api.autosave(
          annex.autosaveKey,
          { ...built.manifest, ...savedTo(annex.projectPath) },
          ids.sourceIds,
          ids.assetIds,
        ),
      ),
    );
  }
  const outcomes = await Promise.all(writes);
  return outcomes.filter((outcome): outcome is AutosaveFailure => outcome !== null);
}

/** The autosave keys that open work writes or still holds on to; they are not offered for recovery. */
export function keysInUse(): Set<string> {
  const { docs, annexes } = store();
  const keys = new Set<string>();
  for (const entry of [...Object.values(docs), ...Object.values(annexes)]) {
    keys.add(entry.autosaveKey);
    if (entry.recoveredFrom !== undefined) keys.add(entry.recoveredFrom);
  }
  return keys;
}
