import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PreviewQueue } from "./previewQueue";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

/** A build whose every call waits until the test lets it finish. */
function builds() {
  const pending: ((value: number) => void)[] = [];
  let started = 0;
  const build = () => {
    const n = ++started;
    return new Promise<number>((resolve) => pending.push(() => resolve(n)));
  };
  return { build, pending, started: () => started };
}

describe("preview builds", () => {
  it("builds once after a pause in the changes", async () => {
    const b = builds();
    const shown: unknown[] = [];
    const queue = new PreviewQueue(b.build, (o) => shown.push(o));
    queue.schedule();
    await vi.advanceTimersByTimeAsync(300);
    queue.schedule();
    await vi.advanceTimersByTimeAsync(599);
    expect(b.started()).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(b.started()).toBe(1);
    b.pending[0]?.(0);
    await vi.advanceTimersByTimeAsync(0);
    expect(shown).toEqual([{ ok: true, value: 1 }]);
  });

  it("never runs two builds at once and never shows one that a later change outdated", async () => {
    const b = builds();
    const shown: unknown[] = [];
    const queue = new PreviewQueue(b.build, (o) => shown.push(o));
    queue.schedule();
    await vi.advanceTimersByTimeAsync(600);
    queue.schedule();
    await vi.advanceTimersByTimeAsync(600);
    queue.schedule();
    await vi.advanceTimersByTimeAsync(600);
    expect(b.started()).toBe(1);
    b.pending[0]?.(0);
    await vi.advanceTimersByTimeAsync(0);
    expect(shown).toEqual([]);
    expect(b.started()).toBe(2);
    b.pending[1]?.(0);
    await vi.advanceTimersByTimeAsync(0);
    expect(shown).toEqual([{ ok: true, value: 2 }]);
    expect(b.started()).toBe(2);
  });

  it("shows a failure of the latest build, and nothing once closed", async () => {
    const shown: unknown[] = [];
    const queue = new PreviewQueue(
      () => Promise.reject(new Error("no pages")),
      (o) => shown.push(o),
    );
    queue.schedule();
    await vi.advanceTimersByTimeAsync(600);
    expect(shown).toEqual([{ ok: false, error: new Error("no pages") }]);
    queue.schedule();
    queue.close();
    await vi.advanceTimersByTimeAsync(1000);
    expect(shown).toHaveLength(1);
  });
});
