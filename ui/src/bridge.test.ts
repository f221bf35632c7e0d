import { describe, expect, it, vi } from "vitest";
import { emitEvent, installEventSink, onEvent } from "./bridge";

describe("shell events", () => {
  it("delivers events sent before the page listened, and only once", () => {
    window.__quirevalePending = [
      ["open-files", ["/a.pdf"]],
      ["file-drag-enter", null],
    ];
    installEventSink();
    window.__quirevaleEvent?.("open-files", ["/b.pdf"]);
    const opened = vi.fn();
    const dragged = vi.fn();
    const stop = onEvent("open-files", opened);
    onEvent("file-drag-enter", dragged);
    expect(opened.mock.calls).toEqual([[["/a.pdf"]], [["/b.pdf"]]]);
    expect(dragged).not.toHaveBeenCalled();
    stop();
    onEvent("open-files", opened);
    expect(opened).toHaveBeenCalledTimes(2);
  });

  it("keeps other listeners when one fails", () => {
    const good = vi.fn();
    const quiet = vi.spyOn(console, "error").mockImplementation(() => {});
    onEvent("close-requested", () => {
      throw new Error("boom");
    });
    onEvent("close-requested", good);
    emitEvent("close-requested", null);
    expect(good).toHaveBeenCalledOnce();
    quiet.mockRestore();
  });
});
