import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ContextMenuHost, menuStore, openContextMenu, openMenuFrom, placeMenu } from "./contextMenu";

afterEach(() => {
  vi.useRealTimers();
  menuStore.setState({ x: 0, y: 0, items: null });
});

function openAt(x: number, y: number, items: Parameters<typeof openContextMenu>[1]) {
  act(() => openContextMenu({ clientX: x, clientY: y, preventDefault: () => {} }, items));
}

describe("context menu", () => {
  it("stays 6 px inside the window", () => {
    expect(placeMenu(1390, 890, 200, 120, 1400, 900)).toEqual({ left: 1194, top: 774 });
    expect(placeMenu(10, 20, 200, 120, 1400, 900)).toEqual({ left: 10, top: 20 });
  });

  it("runs an enabled item after closing, and ignores disabled ones and separators", () => {
    const run = vi.fn();
    const never = vi.fn();
    render(<ContextMenuHost />);
    openAt(5, 5, [
      { label: "Copy", run },
      { separator: true },
      { label: "Paste", disabled: true, run: never },
      { label: "Plain" },
    ]);
    fireEvent.click(screen.getByText("Paste"));
    expect(never).not.toHaveBeenCalled();
    expect(menuStore.getState().items).not.toBeNull();
    fireEvent.click(screen.getByText("Copy"));
    expect(run).toHaveBeenCalledOnce();
    expect(menuStore.getState().items).toBeNull();
    openAt(5, 5, [{ label: "Plain" }]);
    fireEvent.click(screen.getByText("Plain"));
    expect(menuStore.getState().items).toBeNull();
  });

  it("closes on the next press elsewhere, any key or leaving the window, but not on the opening press", () => {
    vi.useFakeTimers();
    render(<ContextMenuHost />);
    for (const close of [
      () => fireEvent.pointerDown(document.body),
      () => fireEvent.keyDown(window, { key: "Escape" }),
      () => fireEvent.blur(window),
    ]) {
      openAt(5, 5, [{ label: "Copy" }]);
      fireEvent.pointerDown(document.body);
      expect(menuStore.getState().items).not.toBeNull();
      act(() => vi.advanceTimersByTime(0));
      fireEvent.pointerDown(screen.getByText("Copy"));
      expect(menuStore.getState().items).not.toBeNull();
      close();
      expect(menuStore.getState().items).toBeNull();
    }
  });

  it("is used from the keyboard when opened from its button: arrows move, Enter runs, Escape goes back", () => {
    vi.useFakeTimers();
    const run = vi.fn();
    const never = vi.fn();
    render(
      <>
        <button type="button">More</button>
        <ContextMenuHost />
      </>,
    );
    const button = screen.getByText("More");
    const items = [
      { label: "Save", run: never },
      { label: "Closed", disabled: true, run: never },
      { label: "Export", run },
    ];
    act(() => openMenuFrom(button, items));
    act(() => vi.advanceTimersByTime(0));
    expect(document.activeElement?.textContent).toBe("Save");
    fireEvent.keyDown(window, { key: "ArrowDown" });
    expect(document.activeElement?.textContent).toBe("Export");
    fireEvent.keyDown(window, { key: "ArrowDown" });
    expect(document.activeElement?.textContent).toBe("Save");
    fireEvent.keyDown(window, { key: "ArrowUp" });
    fireEvent.keyDown(window, { key: "Enter" });
    expect(menuStore.getState().items).not.toBeNull();
    fireEvent.click(document.activeElement as HTMLElement);
    expect(run).toHaveBeenCalledOnce();
    expect(never).not.toHaveBeenCalled();
    act(() => openMenuFrom(button, items));
    act(() => vi.advanceTimersByTime(0));
    fireEvent.keyDown(window, { key: "Escape" });
    expect(menuStore.getState().items).toBeNull();
    expect(document.activeElement).toBe(button);
  });

  it("replaces an open menu with a new one at the new position", () => {
    render(<ContextMenuHost />);
    openAt(5, 5, [{ label: "First" }]);
    openAt(50, 60, [{ label: "Second" }]);
    expect(screen.queryByText("First")).toBeNull();
    expect(menuStore.getState()).toMatchObject({ x: 50, y: 60 });
  });
});
