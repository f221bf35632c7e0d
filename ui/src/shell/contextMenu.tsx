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
  items: MenuItem[] | null;
}

export const menuStore = create<MenuState>(() => ({ x: 0, y: 0, items: null }));

const EDGE = 6;

export function openContextMenu(
  event: { clientX: number; clientY: number; preventDefault?: () => void },
  items: MenuItem[],
) {
  event.preventDefault?.();
  menuStore.setState({ x: event.clientX, y: event.clientY, fromEnd: false, items });
}

/** A menu that drops from a button: under it, aligned with its start edge. */
export function openMenuFrom(button: HTMLElement, items: MenuItem[]) {
  const rect = button.getBoundingClientRect();
  const rtl = getComputedStyle(button).direction === "rtl";
  menuStore.setState({ x: rtl ? rect.right : rect.left, y: rect.bottom + 4, fromEnd: rtl, items });
}

export function closeContextMenu() {
  menuStore.setState({ items: null });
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
  const { x, y, fromEnd, items } = menuStore();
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

  useEffect(() => {
    if (!items) return;
    // Wait one turn so that the press that opened the menu does not close it.
    const timer = setTimeout(() => {
      window.addEventListener("pointerdown", closeContextMenu);
      window.addEventListener("keydown", closeContextMenu);
      window.addEventListener("blur", closeContextMenu);
    }, 0);
    return () => {
      clearTimeout(timer);
      window.removeEventListener("pointerdown", closeContextMenu);
      window.removeEventListener("keydown", closeContextMenu);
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
