import { describe, expect, it, vi } from "vitest";
import { appStore } from "../shell/store";
import { defaultOutputName } from "./exporting";

vi.mock("../editor/pdf", () => ({ forgetSourcePdf: vi.fn() }));

describe("the suggested name", () => {
  it("suggests the bundle's name with the day's date, or a word for annexes when it has none", () => {
    const day = new Date(2026, 2, 5);
    expect(defaultOutputName("", day)).toBe("נספחים_05-03-2026.pdf");
    expect(defaultOutputName("Smith v Jones", day)).toBe("Smith v Jones_05-03-2026.pdf");
    appStore.setState({ settings: { ...appStore.getState().settings, language: "en" } });
    expect(defaultOutputName("", day)).toBe("Annexes_05-03-2026.pdf");
  });

  it("gives a name that other systems take: an abbreviation's quote as gershayim, no separators", () => {
    const day = new Date(2026, 2, 5);
    expect(defaultOutputName("ת\"א 1234-05 כהן נ' לוי", day)).toBe("ת״א 1234-05 כהן נ' לוי_05-03-2026.pdf");
    expect(defaultOutputName('"Smith" v. Jones: 2/3?', day)).toBe("Smith v. Jones- 2-3_05-03-2026.pdf");
    expect(defaultOutputName("..\\", day)).toBe("Annexes_05-03-2026.pdf");
  });
});
