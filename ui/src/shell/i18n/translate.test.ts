import { afterEach, describe, expect, it } from "vitest";
import { appStore } from "../store";
import { en, he, hebrewAreas } from "./catalogue";
import { translate, translateIn } from "./translate";

describe("translations", () => {
  afterEach(() => appStore.getState().setSettings({ language: "he" }));

  it("holds every key in both languages with the same placeholders and no markup", () => {
    expect(Object.keys(en).sort()).toEqual(Object.keys(he).sort());
    const placeholders = (text: string) => (text.match(/\{\w+\}/g) ?? []).sort();
    for (const [key, text] of Object.entries(he)) {
      const english = en[key as keyof typeof en];
      expect(placeholders(text), key).toEqual(placeholders(english));
      for (const value of [text, english]) expect(value, key).not.toMatch(/[<\n\u200e\u200f\u202a-\u202e]/);
    }
  });

  it("gives each key one text: an area's table never silently overrides another's", () => {
    const keys = hebrewAreas.flatMap((table) => Object.keys(table));
    expect(keys.filter((key, i) => keys.indexOf(key) !== i)).toEqual([]);
  });

  it("fills placeholders in the chosen language and falls back to English, then to the key", () => {
    expect(translateIn("en", "err.open", { name: "a.pdf", error: "no such file" })).toBe(
      'Cannot open "a.pdf": no such file',
    );
    expect(translateIn("he", "err.open", { name: "a.pdf", error: "no such file" })).toBe(
      'לא ניתן לפתוח את "a.pdf": no such file',
    );
    expect(translateIn("fr", "common.ok")).toBe("OK");
    expect(translateIn("he", "no.suchKey")).toBe("no.suchKey");
  });

  it("replaces values in order, leaves unknown placeholders and ignores extra values", () => {
    expect(translateIn("en", "settings.fontsFound", { n: "{he}", he: 3, extra: 1 })).toBe(
      "3 fonts found, 3 with Hebrew support",
    );
    expect(translateIn("en", "settings.fontsFound", { n: 2.5 })).toBe(
      "2.5 fonts found, {he} with Hebrew support",
    );
  });

  it.each([
    ["en", 1, "1 page"],
    ["en", 2415, "2,415 pages"],
    ["en", 0, "0 pages"],
    ["he", 1, "עמוד אחד"],
    ["he", 2, "2 עמודים"],
    ["he", 12000, "12,000 עמודים"],
  ])("counts grammatically and groups digits: %s %d", (language, n, text) => {
    expect(translateIn(language, "export.rangeCount", { n })).toBe(text);
  });

  it("groups the digits of every number, not only counts", () => {
    expect(translateIn("en", "busy.exportingPages", { done: 1200, total: 2415 })).toBe(
      "Exporting… page 1,200 of 2,415",
    );
  });

  it("reads the language at the moment of the call", () => {
    expect(translate("common.cancel")).toBe("ביטול");
    appStore.getState().setSettings({ language: "en" });
    expect(translate("common.cancel")).toBe("Cancel");
  });
});
