import { beforeEach, describe, expect, it, vi } from "vitest";
import { appStore } from "../shell/store";
import { deletePreset, savePreset, setDefaultAnnexSettings } from "./presets";
import { annexDefaultSettings } from "./settings";

vi.mock("../editor/pdf", () => ({}));

const initial = appStore.getState();
const presets = () => appStore.getState().settings.annexPresets;

beforeEach(() => appStore.setState(initial, true));

describe("setting templates", () => {
  it("replaces a template saved under the same name and moves it to the end, never keeping a cover template", () => {
    const withTemplate = { ...annexDefaultSettings("f"), coverTemplateDoc: "letterhead" };
    savePreset("court", withTemplate);
    savePreset("office", annexDefaultSettings("f"));
    savePreset("court", { ...withTemplate, labelPrefix: "Exhibit" });
    expect(presets().map((preset) => [preset.name, preset.settings.labelPrefix])).toEqual([
      ["office", "נספח"],
      ["court", "Exhibit"],
    ]);
    expect(presets().every((preset) => preset.settings.coverTemplateDoc === null)).toBe(true);
    deletePreset("court");
    expect(presets().map((preset) => preset.name)).toEqual(["office"]);
    setDefaultAnnexSettings(withTemplate);
    expect(appStore.getState().settings.annexDefaults).toMatchObject({ fontId: "f", coverTemplateDoc: null });
  });
});
