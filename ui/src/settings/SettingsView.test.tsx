import { render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { appStore } from "../shell/store";
import { installFakeShell } from "../testing/fakeShell";
import { SettingsView } from "./SettingsView";

beforeEach(() => {
  installFakeShell({ app_info: () => ({ version: "1.2.0", dataDir: "/d", defaultFont: "f#0" }) });
});

describe("the settings view", () => {
  it.each([
    ["en", "Check for updates", "Version 1.2.0"],
    ["he", "בדיקת עדכונים", "גרסה 1.2.0"],
  ] as const)("says beside the update check which version runs (%s)", async (language, title, hint) => {
    appStore.getState().setSettings({ language });
    render(<SettingsView />);
    const shown = await screen.findByText(hint);
    expect(shown.getAttribute("dir")).toBe("ltr");
    expect(shown.closest(".setting")?.querySelector(".setting-title")?.textContent).toBe(title);
  });
});
