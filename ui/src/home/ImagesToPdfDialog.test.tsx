import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { ImagesToPdfDialog } from "./ImagesToPdfDialog";

vi.mock("../editor/pdf", () => ({ forgetSourcePdf: vi.fn() }));

describe("images to PDF options", () => {
  it("keeps the hidden fields' values when the page takes the image's size", () => {
    const close = vi.fn();
    render(<ImagesToPdfDialog count={2} close={close} />);
    fireEvent.click(screen.getByText("עמוד בגודל התמונה"));
    expect(screen.queryByLabelText("שוליים")).toBeNull();
    fireEvent.click(screen.getByText("אישור"));
    expect(close).toHaveBeenCalledWith(
      expect.objectContaining({ mode: "imageSize", perPage: 1, margin: 28.35 }),
    );
  });

  it("clamps a margin typed in millimetres and sends it in points", () => {
    const close = vi.fn();
    render(<ImagesToPdfDialog count={1} close={close} />);
    const margin = screen.getByLabelText("שוליים") as HTMLInputElement;
    expect(margin.value).toBe("10");
    fireEvent.change(margin, { target: { value: "100" } });
    fireEvent.blur(margin);
    fireEvent.click(screen.getByText("4"));
    fireEvent.click(screen.getByText("אישור"));
    const options = close.mock.calls[0]?.[0];
    expect(options.perPage).toBe(4);
    expect(options.margin).toBeCloseTo(141.73, 2);
  });
});
