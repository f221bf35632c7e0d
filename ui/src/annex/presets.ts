// Setting templates and the settings new bundles start from, kept in the user's settings. Neither
// carries a cover template: that is a document of one bundle.

import { updateSettings } from "../shell/settings";
import { appStore } from "../shell/store";
import type { AnnexSettings } from "./settings";

const withoutTemplate = (settings: AnnexSettings) => ({ ...settings, coverTemplateDoc: null });

/** Keeps the settings under `name`, at the end of the list, replacing a template of that name. */
export function savePreset(name: string, settings: AnnexSettings): void {
  const kept = appStore.getState().settings.annexPresets.filter((preset) => preset.name !== name);
  updateSettings({ annexPresets: [...kept, { name, settings: withoutTemplate(settings) }] });
}

export function deletePreset(name: string): void {
  const kept = appStore.getState().settings.annexPresets.filter((preset) => preset.name !== name);
  updateSettings({ annexPresets: kept });
}

export function setDefaultAnnexSettings(settings: AnnexSettings): void {
  updateSettings({ annexDefaults: withoutTemplate(settings) });
}
