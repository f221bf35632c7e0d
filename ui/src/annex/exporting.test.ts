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
});
