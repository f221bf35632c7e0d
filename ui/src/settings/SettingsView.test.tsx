import { render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { appStore } from "../shell/store";
import { updateStore } from "../shell/update";
import { installFakeShell } from "../testing/fakeShell";
import { SettingsView } from "./SettingsView";

const info = () => ({ version: "1.2.0", dataDir: "/d", defaultFont: "f#0" });

beforeEach(() => {
  updateStore.setState({ source: null });
  installFakeShell({ app_info: info, "updater:source": () => true });
});

describe("the settings view", () => {
  it.each([
    ["en", "Check for updates", "Version 1.2.0"],
    ["he", "בדיקת עדכונים", "גרסה 1.2.0"],
  ] as const)("says beside the update check which version runs (%s)", async (language, title, hint) => {
    appStore.getState().setSettings({ language });
    render(<SettingsView />);
    const version = await screen.findByText("1.2.0", { selector: "bdi" });
    expect(version.getAttribute("dir")).toBe("ltr");
    const setting = version.closest(".setting");
    expect(setting?.querySelector(".hint")?.textContent).toBe(hint);
    expect(setting?.querySelector(".setting-title")?.textContent).toBe(title);
  });

  it("offers no update checks in a build without an update source, and says so", async () => {
    installFakeShell({ app_info: info, "updater:source": () => false });
    appStore.getState().setSettings({ language: "en" });
    render(<SettingsView />);
    await screen.findByText(/no update source/);
    expect(screen.queryByText("Check for updates automatically")).toBeNull();
    expect(screen.queryByText("Check now")).toBeNull();
  });
});
