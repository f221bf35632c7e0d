// Loading, saving and applying the user's settings. The back-end stores the object whole and knows
// none of its keys.

import { api } from "./api";
import { appStore, SETTINGS_DEFAULTS, type UserSettings } from "./store";

const SAVE_DELAY_MS = 300;
let pendingSave: ReturnType<typeof setTimeout> | undefined;
let saving: Promise<void> = Promise.resolve();

/** The defaults overwritten key by key by what was stored; `plugins` merges one level deep. */
export function mergeSettings(stored: unknown): UserSettings {
  const loaded = stored !== null && typeof stored === "object" && !Array.isArray(stored) ? stored : {};
  const plugins = (loaded as { plugins?: unknown }).plugins;
  return {
    ...SETTINGS_DEFAULTS,
    ...loaded,
    plugins: {
      ...SETTINGS_DEFAULTS.plugins,
      ...(plugins !== null && typeof plugins === "object" ? plugins : {}),
    },
  } as UserSettings;
}

export async function loadSettings(): Promise<void> {
  let stored: unknown = {};
  try {
    stored = await api.loadSettings();
  } catch {
    // A missing or unreadable settings file means the defaults.
  }
  appStore.getState().setSettings(mergeSettings(stored));
  applyTheme();
}

function saveNow(): Promise<void> {
  pendingSave = undefined;
  const settings = appStore.getState().settings;
  // One save after another, so that an older one never lands after a newer one.
  saving = saving.then(() => api.saveSettings(settings).then(ignore, ignore));
  return saving;
}

const ignore = () => {};

/** Saves the settings 300 ms after the last change; a failed save is ignored. */
export function persistSettings(): void {
  clearTimeout(pendingSave);
  pendingSave = setTimeout(() => void saveNow(), SAVE_DELAY_MS);
}

/** Writes a change still waiting for its save at once, and waits for any save under way. */
export function flushSettings(): Promise<void> {
  if (pendingSave === undefined) return saving;
  clearTimeout(pendingSave);
  return saveNow();
}

export function updateSettings(partial: Partial<UserSettings>): void {
  appStore.getState().setSettings(partial);
  persistSettings();
  applyTheme();
}

const darkQuery = () => window.matchMedia?.("(prefers-color-scheme: dark)");

export function applyTheme(): void {
  const { theme, language } = appStore.getState().settings;
  const dark = theme === "dark" || (theme === "system" && darkQuery()?.matches === true);
  const root = document.documentElement;
  root.dataset.theme = dark ? "dark" : "light";
  root.lang = language;
  root.dir = language === "he" ? "rtl" : "ltr";
}

/** Follows the system's light or dark preference while the theme is "system". */
export function watchSystemTheme(): void {
  darkQuery()?.addEventListener("change", applyTheme);
}
