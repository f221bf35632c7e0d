import { describe, expect, it, vi } from "vitest";
import { appStore } from "../shell/store";
import { defaultOutputName, indexPath, partPath } from "./exporting";

vi.mock("../editor/pdf", () => ({ forgetSourcePdf: vi.fn() }));

describe("names beside the target", () => {
  it.each([
    ["/out/bundle.pdf", "/out/bundle_part2.pdf", "/out/bundle.csv"],
    ["/out/bundle", "/out/bundle_part2.pdf", "/out/bundle.csv"],
    ["/out/archive.tar.pdf", "/out/archive.tar_part2.pdf", "/out/archive.tar.csv"],
    ["/out/.pdf", "/out/.pdf_part2.pdf", "/out/.pdf.csv"],
  ])("%s has part %s and index %s", (target, part, index) => {
    expect(partPath(target, 2)).toBe(part);
    expect(indexPath(target)).toBe(index);
  });

  it("suggests the bundle's name with the day's date, or a word for annexes when it has none", () => {
    const day = new Date(2026, 2, 5);
    expect(defaultOutputName("", day)).toBe("נספחים_05-03-2026.pdf");
    expect(defaultOutputName("Smith v Jones", day)).toBe("Smith v Jones_05-03-2026.pdf");
    appStore.setState({ settings: { ...appStore.getState().settings, language: "en" } });
    expect(defaultOutputName("", day)).toBe("Annexes_05-03-2026.pdf");
  });
});
