import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { joinClasses } from "../ui/joinClasses";
import type { MenuItem } from "./treeActions";

const MARGIN = 4;

/** A menu at the pointer, kept inside the window; a press outside or Escape closes it. */
export function TreeContextMenu({ x, y, items, onClose }: { x: number; y: number; items: MenuItem[]; onClose: () => void }) {
  const ref = useRef<HTMLDivElement>(null);
  const [pos, setPos] = useState({ left: x, top: y });

  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const { width, height } = el.getBoundingClientRect();
    setPos({
      left: Math.max(MARGIN, Math.min(x, window.innerWidth - width - MARGIN)),
      top: Math.max(MARGIN, Math.min(y, window.innerHeight - height - MARGIN)),
    });
  }, [x, y]);

  useEffect(() => {
    const onPress = (e: MouseEvent) => {
      if (!ref.current?.contains(e.target as Node)) onClose();
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") onClose();
    };
    document.addEventListener("mousedown", onPress);
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("mousedown", onPress);
      document.removeEventListener("keydown", onKey);
    };
  }, [onClose]);

  return (
    <div
      ref={ref}
      role="menu"
      data-testid="tree-context-menu"
      className="fixed z-50 min-w-[160px] rounded-md border bg-popover p-1 text-sm text-popover-foreground shadow-md"
      style={pos}
    >
      {items.map((item) => (
        <button
          key={item.id}
          type="button"
          role="menuitem"
          data-testid={`tree-menu-${item.id}`}
          aria-disabled={item.disabled || undefined}
          className={joinClasses(
            "flex w-full rounded-sm px-2 py-1.5 text-left",
            item.disabled ? "cursor-default opacity-50" : item.danger ? "text-destructive hover:bg-destructive/10" : "hover:bg-accent",
          )}
          onClick={() => {
            if (item.disabled) return;
            onClose();
            item.onClick();
          }}
        >
          {item.label}
        </button>
      ))}
    </div>
  );
}
