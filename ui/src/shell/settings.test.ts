import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell } from "../testing/fakeShell";
import { applyTheme, loadSettings, mergeSettings, updateSettings } from "./settings";
import { appStore, SETTINGS_DEFAULTS } from "./store";

const initial = appStore.getState();

beforeEach(() => appStore.setState(initial, true));
afterEach(() => vi.useRealTimers());

describe("settings", () => {
  it("merges stored settings over the defaults, plugins one level deep, unknown keys kept", () => {
    expect(mergeSettings({ plugins: {} })).toEqual(SETTINGS_DEFAULTS);
    const merged = mergeSettings({ plugins: { beta: true }, exportDefaults: { grayscale: true }, future: 1 });
    expect(merged.plugins).toEqual({ annex: true, beta: true });
    expect(merged.exportDefaults).toEqual({ grayscale: true });
    expect(merged.future).toBe(1);
    expect(mergeSettings(null)).toEqual(SETTINGS_DEFAULTS);
    expect(mergeSettings([1, 2])).toEqual(SETTINGS_DEFAULTS);
  });

  it("falls back to the defaults when loading fails", async () => {
    installFakeShell({
      load_settings: () => {
        throw new Error("unreadable");
      },
    });
    await loadSettings();
    expect(appStore.getState().settings).toEqual(SETTINGS_DEFAULTS);
  });

  it("saves a burst of changes once, 300 ms after the last, and applies language and theme at once", async () => {
    vi.useFakeTimers();
    const shell = installFakeShell({ save_settings: () => null });
    updateSettings({ language: "en" });
    expect(document.documentElement.dir).toBe("ltr");
    expect(document.documentElement.lang).toBe("en");
    vi.advanceTimersByTime(200);
    updateSettings({ theme: "dark" });
    expect(document.documentElement.dataset.theme).toBe("dark");
    vi.advanceTimersByTime(299);
    expect(shell.calls).toHaveLength(0);
    vi.advanceTimersByTime(1);
    await vi.waitFor(() => expect(shell.called("save_settings")).toHaveLength(1));
    expect(shell.called("save_settings")[0]?.settings).toMatchObject({ language: "en", theme: "dark" });
  });

  it("follows the system's preference only while the theme is system", () => {
    const dark = { matches: true, addEventListener: () => {} };
    vi.stubGlobal("matchMedia", () => dark);
    appStore.getState().setSettings({ theme: "system", language: "he" });
    applyTheme();
    expect(document.documentElement.dataset.theme).toBe("dark");
    expect(document.documentElement.dir).toBe("rtl");
    appStore.getState().setSettings({ theme: "light" });
    applyTheme();
    expect(document.documentElement.dataset.theme).toBe("light");
    vi.unstubAllGlobals();
  });
});
