import { render } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { PathText } from "./PathText";

describe("PathText", () => {
  it("isolates every folder name and keeps the whole path left to right", () => {
    const { container } = render(<PathText path="/home/dana/תיקים/כתב תביעה.pdf" />);
    const span = container.firstElementChild as HTMLElement;
    expect(span.dir).toBe("ltr");
    expect([...span.querySelectorAll("bdi")].map((b) => b.textContent)).toEqual([
      "",
      "home",
      "dana",
      "תיקים",
      "כתב תביעה.pdf",
    ]);
    expect(span.textContent).toBe("/home/dana/תיקים/כתב תביעה.pdf");
  });

  it("shows a byte of a name that isn't UTF-8 as the replacement character", () => {
    const { container } = render(<PathText path={"/home/dana/caf\u{10FFE9}.pdf"} />);
    const span = container.firstElementChild as HTMLElement;
    expect(span.textContent).toBe("/home/dana/caf\uFFFD.pdf");
    expect(span.title).toBe("/home/dana/caf\uFFFD.pdf");
  });
});
