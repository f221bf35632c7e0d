// The interface's own context menu: at most one at a time, at the pointer, kept inside the window.

import { type ReactNode, useEffect, useLayoutEffect, useRef, useState } from "react";
import { create } from "zustand";

export interface MenuItem {
  label?: string;
  icon?: ReactNode;
  kbd?: string;
  disabled?: boolean;
  danger?: boolean;
  separator?: boolean;
  run?: () => void;
}

interface MenuState {
  x: number;
  y: number;
  /** The menu's end edge goes at x, not its start edge (a menu dropping from a button in Hebrew). */
  fromEnd?: boolean;
  /** The button it drops from: the menu takes the keyboard, and gives it back there. */
  opener?: HTMLElement;
  items: MenuItem[] | null;
}

export const menuStore = create<MenuState>(() => ({ x: 0, y: 0, items: null }));

const EDGE = 6;

export function openContextMenu(
  event: { clientX: number; clientY: number; preventDefault?: () => void },
  items: MenuItem[],
) {
  event.preventDefault?.();
  menuStore.setState({ x: event.clientX, y: event.clientY, fromEnd: false, opener: undefined, items });
}

/** A menu that drops from a button: under it, aligned with its start edge. */
export function openMenuFrom(button: HTMLElement, items: MenuItem[]) {
  const rect = button.getBoundingClientRect();
  const rtl = getComputedStyle(button).direction === "rtl";
  menuStore.setState({
    x: rtl ? rect.right : rect.left,
    y: rect.bottom + 4,
    fromEnd: rtl,
    opener: button,
    items,
  });
}

export function closeContextMenu() {
  menuStore.setState({ items: null });
}

/**
 * The arrows, Home and End move among a menu's items; Enter and Space press the one focused. Any
 * other key closes the menu. Without this a menu opened from its button with the keyboard could
 * never be used from it.
 */
function onMenuKey(event: KeyboardEvent, menu: HTMLElement | null): void {
  const items = menu ? [...menu.querySelectorAll<HTMLButtonElement>(".ctx-item:not(:disabled)")] : [];
  const at = items.indexOf(document.activeElement as HTMLButtonElement);
  const moves: Record<string, number | undefined> = {
    ArrowDown: at + 1,
    ArrowUp: at < 0 ? items.length - 1 : at - 1,
    Home: 0,
    End: items.length - 1,
  };
  const to = moves[event.key];
  if (to !== undefined && items.length > 0) {
    event.preventDefault();
    event.stopPropagation();
    items[(to + items.length) % items.length]?.focus();
    return;
  }
  if ((event.key === "Enter" || event.key === " ") && at >= 0) return;
  const { opener } = menuStore.getState();
  closeContextMenu();
  if (event.key === "Escape") {
    event.preventDefault();
    event.stopPropagation();
    opener?.focus();
  }
}

/** Where a menu of the given size goes so that it stays 6 px inside the window. */
export function placeMenu(
  x: number,
  y: number,
  width: number,
  height: number,
  viewWidth: number,
  viewHeight: number,
) {
  return { left: Math.min(x, viewWidth - width - EDGE), top: Math.min(y, viewHeight - height - EDGE) };
}

export function ContextMenuHost() {
  const { x, y, fromEnd, opener, items } = menuStore();
  const menu = useRef<HTMLDivElement>(null);
  const [position, setPosition] = useState<{ left: number; top: number } | null>(null);

  useLayoutEffect(() => {
    const node = menu.current;
    if (!items || !node) {
      setPosition(null);
      return;
    }
    const left = fromEnd ? Math.max(EDGE, x - node.offsetWidth) : x;
    setPosition(
      placeMenu(left, y, node.offsetWidth, node.offsetHeight, window.innerWidth, window.innerHeight),
    );
  }, [x, y, fromEnd, items]);

  // Only once it is placed: a hidden menu cannot take the focus.
  useEffect(() => {
    if (position && opener) menu.current?.querySelector<HTMLElement>(".ctx-item:not(:disabled)")?.focus();
  }, [position, opener]);

  useEffect(() => {
    if (!items) return;
    // Wait one turn so that the press that opened the menu does not close it.
    const onKey = (event: KeyboardEvent) => onMenuKey(event, menu.current);
    const timer = setTimeout(() => {
      window.addEventListener("pointerdown", closeContextMenu);
      window.addEventListener("keydown", onKey, true);
      window.addEventListener("blur", closeContextMenu);
    }, 0);
    return () => {
      clearTimeout(timer);
      window.removeEventListener("pointerdown", closeContextMenu);
      window.removeEventListener("keydown", onKey, true);
      window.removeEventListener("blur", closeContextMenu);
    };
  }, [items]);

  if (!items) return null;
  return (
    <div
      ref={menu}
      className="ctx-menu"
      role="menu"
      style={{
        left: position?.left ?? x,
        top: position?.top ?? y,
        visibility: position ? "visible" : "hidden",
      }}
      onPointerDown={(event) => event.stopPropagation()}
      onContextMenu={(event) => event.preventDefault()}
    >
      {items.map((item, index) =>
        item.separator ? (
          // biome-ignore lint/suspicious/noArrayIndexKey: menu rows are fixed for the menu's life
          <hr key={index} className="ctx-sep" />
        ) : (
          <button
            // biome-ignore lint/suspicious/noArrayIndexKey: menu rows are fixed for the menu's life
            key={index}
            type="button"
            role="menuitem"
            className={`ctx-item${item.danger ? " danger" : ""}`}
            disabled={item.disabled}
            onClick={() => {
              closeContextMenu();
              opener?.focus();
              item.run?.();
            }}
          >
            {item.icon}
            <span className="grow">{item.label}</span>
            {item.kbd && <span className="kbd">{item.kbd}</span>}
          </button>
        ),
      )}
    </div>
  );
}
