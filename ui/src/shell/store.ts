// The central store: everything that outlives one view, and the undo history of every document and
// annex bundle. Models are frozen immutable values; a step keeps the previous value as its snapshot.

import { type Draft, produce } from "immer";
import { create } from "zustand";
import { immer } from "zustand/middleware/immer";
import {
  committed,
  type History,
  historyOf,
  type Recipe,
  recordedFrom,
  steppedBack,
  steppedForward,
  type Tracked,
} from "./history";
import { newId } from "./ids";
import type { AnnexProject, DocumentModel, FontInfo, SourceInfo } from "./model";

export type Language = "he" | "en";
export type Theme = "system" | "light" | "dark";

export interface UserSettings {
  language: Language;
  theme: Theme;
  plugins: { annex: boolean; [feature: string]: boolean };
  autosaveSeconds: number;
  defaultFontId: string;
  userName: string;
  stabilizer: number;
  recent: string[];
  exportDefaults: Record<string, unknown>;
  annexPresets: { name: string; settings: Record<string, unknown> }[];
  annexDefaults: Record<string, unknown> | null;
  confirmFlattenOnSave: boolean;
  autoUpdate: boolean;
  /** Keys written by other versions stay and are saved again unchanged. */
  [key: string]: unknown;
}

export const SETTINGS_DEFAULTS: UserSettings = {
  language: "he",
  theme: "system",
  plugins: { annex: true },
  autosaveSeconds: 60,
  defaultFontId: "",
  userName: "",
  stabilizer: 0.5,
  recent: [],
  exportDefaults: {},
  annexPresets: [],
  annexDefaults: null,
  confirmFlattenOnSave: true,
  autoUpdate: true,
};

export interface DocEntry extends History<DocumentModel> {
  id: string;
  model: DocumentModel;
  autosaveKey: string;
  originPath?: string;
  projectPath?: string;
  exportPath?: string;
  /** Set for the row documents and cover template of an annex bundle. */
  annexId?: string;
  /** The autosave this document was recovered from, kept until another copy of the work exists. */
  recoveredFrom?: string;
  gestureBase: DocumentModel | null;
}

export interface AnnexEntry extends History<AnnexProject> {
  id: string;
  project: AnnexProject;
  autosaveKey: string;
  projectPath?: string;
  /** The autosave this bundle was recovered from, kept until another copy of the work exists. */
  recoveredFrom?: string;
}

export type TabKind = "home" | "settings" | "editor" | "annex";

export interface Tab {
  id: string;
  kind: TabKind;
  docId?: string;
  annexId?: string;
}

export type TabDescription = Omit<Tab, "id">;

export type ToastKind = "error" | "warning" | "success" | "info";

export interface Toast {
  id: string;
  kind: ToastKind;
  text: string;
  action?: { label: string; run: () => void };
  /** A second line under the text: the back-end's own words about a failure. */
  detail?: string;
}

export type { Recipe };

export type DocExtra = Partial<Omit<DocEntry, "id" | "model">>;
export type AnnexExtra = Partial<Omit<AnnexEntry, "id" | "project">>;

export interface AppState {
  ready: boolean;
  /** The files given at start-up are being opened: the home view waits, so it never flashes by. */
  openingAtStart: boolean;
  settings: UserSettings;
  fonts: FontInfo[];
  defaultFont: string;
  sources: Record<string, SourceInfo>;
  assets: Record<string, { width: number; height: number }>;
  docs: Record<string, DocEntry>;
  annexes: Record<string, AnnexEntry>;
  tabs: Tab[];
  activeTab: string;
  toasts: Toast[];
  busy: string | null;

  setSettings(partial: Partial<UserSettings>): void;
  addSources(sources: SourceInfo[]): void;
  removeSources(ids: string[]): void;
  addAsset(id: string, width: number, height: number): void;
  addDoc(model: DocumentModel, extra?: DocExtra, open?: boolean): string;
  removeDoc(id: string): void;
  commit(id: string, recipe: Recipe<DocumentModel>, mergeKey?: string): void;
  live(id: string, recipe: Recipe<DocumentModel>): void;
  beginGesture(id: string): void;
  endGesture(id: string): void;
  undo(id: string): void;
  redo(id: string): void;
  patchDocState(id: string, patch: DocExtra): void;
  addAnnex(project: AnnexProject, extra?: AnnexExtra): string;
  commitAnnex(id: string, recipe: Recipe<AnnexProject>, mergeKey?: string): void;
  undoAnnex(id: string): void;
  redoAnnex(id: string): void;
  patchAnnexState(id: string, patch: AnnexExtra): void;
  removeAnnex(id: string): void;
  openTab(description: TabDescription): string;
  closeTab(id: string): void;
  setActiveTab(id: string): void;
  toast(kind: ToastKind, text: string, action?: Toast["action"], detail?: string): void;
  dismissToast(id: string): void;
  setBusy(text: string | null): void;
}

export { HISTORY_LIMIT, MERGE_WINDOW_MS } from "./history";

const MAX_TOASTS = 5;

export function toastLifetime(toast: Pick<Toast, "kind" | "action">): number {
  if (toast.kind === "error") return 9000;
  if (toast.action) return 8000;
  return 4500;
}

const HOME_TAB: Tab = { id: "home", kind: "home" };

/** How the store reads and replaces the tracked value of a document or annex bundle entry. */
interface Lens<E, T> {
  value(entry: E): T;
  with(entry: E, tracked: Tracked<T>): E;
}

function tracked<E extends History<T>, T>(entry: E, lens: Lens<E, T>): Tracked<T> {
  const { past, future, dirty, lastMergeKey, lastMergeAt } = entry;
  return { past, future, dirty, lastMergeKey, lastMergeAt, value: lens.value(entry) };
}

const docLens: Lens<DocEntry, DocumentModel> = {
  value: (entry) => entry.model,
  with: (entry, next) => ({ ...entry, ...historyOf(next), model: next.value }),
};

const annexLens: Lens<AnnexEntry, AnnexProject> = {
  value: (entry) => entry.project,
  with: (entry, next) => ({ ...entry, ...historyOf(next), project: next.value }),
};

/** The entry after a history step, or null when the step had nothing to do. */
function stepped<E extends History<T>, T>(
  entry: E,
  lens: Lens<E, T>,
  step: (value: Tracked<T>) => Tracked<T> | null,
): E | null {
  const next = step(tracked(entry, lens));
  return next ? lens.with(entry, next) : null;
}

/** The entry with its running gesture recorded as one step (or dropped when nothing changed). */
function gestureClosed(entry: DocEntry): DocEntry {
  const base = entry.gestureBase;
  if (!base) return entry;
  if (base === entry.model) return { ...entry, gestureBase: null };
  return { ...docLens.with(entry, recordedFrom(tracked(entry, docLens), base)), gestureBase: null };
}

function sameTab(tab: Tab, description: TabDescription): boolean {
  return (
    tab.kind === description.kind && tab.docId === description.docId && tab.annexId === description.annexId
  );
}

export const appStore = create<AppState>()(
  immer((set, get) => {
    // History actions build the next entry from the plain state and store it whole: a value read
    // through a draft would be a proxy, and snapshots must keep their identity.
    const putDoc = (entry: DocEntry) =>
      set((s) => {
        s.docs[entry.id] = entry as Draft<DocEntry>;
      });
    const putAnnex = (entry: AnnexEntry) =>
      set((s) => {
        s.annexes[entry.id] = entry as Draft<AnnexEntry>;
      });

    return {
      ready: false,
      openingAtStart: false,
      settings: SETTINGS_DEFAULTS,
      fonts: [],
      defaultFont: "",
      sources: {},
      assets: {},
      docs: {},
      annexes: {},
      tabs: [HOME_TAB],
      activeTab: "home",
      toasts: [],
      busy: null,

      setSettings: (partial) =>
        set((s) => {
          s.settings = { ...get().settings, ...partial } as Draft<UserSettings>;
        }),

      addSources: (sources) =>
        set((s) => {
          for (const source of sources) s.sources[source.id] = source;
        }),

      removeSources: (ids) =>
        set((s) => {
          for (const id of ids) delete s.sources[id];
        }),

      addAsset: (id, width, height) =>
        set((s) => {
          s.assets[id] = { width, height };
        }),

      addDoc: (docModel, extra, open = true) => {
        const entry: DocEntry = {
          id: docModel.id,
          model: docModel,
          past: [],
          future: [],
          dirty: false,
          autosaveKey: newId(),
          gestureBase: null,
          lastMergeAt: 0,
          ...extra,
        };
        putDoc(entry);
        if (open) get().openTab({ kind: "editor", docId: docModel.id });
        return docModel.id;
      },

      removeDoc: (id) =>
        set((s) => {
          delete s.docs[id];
        }),

      commit: (id, recipe, mergeKey) => {
        const entry = get().docs[id];
        const next = entry && stepped(entry, docLens, (t) => committed(t, recipe, mergeKey));
        if (next) putDoc(next);
      },

      live: (id, recipe) => {
        const entry = get().docs[id];
        if (!entry) return;
        const next = produce(entry.model, recipe);
        if (next !== entry.model) putDoc({ ...entry, model: next });
      },

      beginGesture: (id) => {
        const entry = get().docs[id];
        if (entry) putDoc({ ...entry, gestureBase: entry.model });
      },

      endGesture: (id) => {
        const entry = get().docs[id];
        if (entry?.gestureBase) putDoc(gestureClosed(entry));
      },

      // An undo or redo during a drag first records the drag as its own step, so that the
      // gesture's base cannot later be pushed over the history it no longer belongs to.
      undo: (id) => {
        const found = get().docs[id];
        if (!found) return;
        const entry = gestureClosed(found);
        const next = stepped(entry, docLens, steppedBack) ?? entry;
        if (next !== found) putDoc(next);
      },

      redo: (id) => {
        const found = get().docs[id];
        if (!found) return;
        const entry = gestureClosed(found);
        const next = stepped(entry, docLens, steppedForward) ?? entry;
        if (next !== found) putDoc(next);
      },

      // A patch always gives the entry a new identity, so views that read it look again.
      patchDocState: (id, patch) => {
        const entry = get().docs[id];
        if (entry) putDoc({ ...entry, ...patch });
      },

      addAnnex: (annexProject, extra) => {
        const id = newId();
        const entry: AnnexEntry = {
          id,
          project: annexProject,
          past: [],
          future: [],
          dirty: false,
          autosaveKey: newId(),
          lastMergeAt: 0,
          ...extra,
        };
        putAnnex(entry);
        get().openTab({ kind: "annex", annexId: id });
        return id;
      },

      commitAnnex: (id, recipe, mergeKey) => {
        const entry = get().annexes[id];
        const next = entry && stepped(entry, annexLens, (t) => committed(t, recipe, mergeKey));
        if (next) putAnnex(next);
      },

      undoAnnex: (id) => {
        const entry = get().annexes[id];
        const next = entry && stepped(entry, annexLens, steppedBack);
        if (next) putAnnex(next);
      },

      redoAnnex: (id) => {
        const entry = get().annexes[id];
        const next = entry && stepped(entry, annexLens, steppedForward);
        if (next) putAnnex(next);
      },

      patchAnnexState: (id, patch) => {
        const entry = get().annexes[id];
        if (entry) putAnnex({ ...entry, ...patch });
      },

      removeAnnex: (id) =>
        set((s) => {
          delete s.annexes[id];
        }),

      openTab: (description) => {
        const existing = get().tabs.find((tab) => sameTab(tab, description));
        const reusable =
          description.kind === "settings" ||
          description.kind === "home" ||
          description.docId !== undefined ||
          description.annexId !== undefined;
        if (existing && reusable) {
          set((s) => {
            s.activeTab = existing.id;
          });
          return existing.id;
        }
        const tab: Tab = { ...description, id: newId() };
        set((s) => {
          s.tabs.push(tab);
          s.activeTab = tab.id;
        });
        return tab.id;
      },

      closeTab: (id) =>
        set((s) => {
          const index = s.tabs.findIndex((tab) => tab.id === id);
          if (index < 0) return;
          s.tabs.splice(index, 1);
          if (s.tabs.length === 0) s.tabs.push({ ...HOME_TAB });
          if (s.activeTab === id) {
            const next = s.tabs[Math.max(index - 1, 0)] ?? s.tabs[0];
            s.activeTab = next?.id ?? "home";
          }
        }),

      setActiveTab: (id) =>
        set((s) => {
          s.activeTab = id;
        }),

      toast: (kind, text, action, detail) => {
        const toast: Toast = { id: newId(), kind, text, action, ...(detail ? { detail } : {}) };
        set((s) => {
          s.toasts = [...get().toasts.slice(-(MAX_TOASTS - 1)), toast] as Draft<Toast>[];
        });
        setTimeout(() => get().dismissToast(toast.id), toastLifetime(toast));
      },

      dismissToast: (id) =>
        set((s) => {
          const index = s.toasts.findIndex((toast) => toast.id === id);
          if (index >= 0) s.toasts.splice(index, 1);
        }),

      setBusy: (text) =>
        set((s) => {
          s.busy = text;
        }),
    };
  }),
);

/** Reading the state outside views: always read again after an await. */
export const store = () => appStore.getState();
