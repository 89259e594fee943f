import { useEffect, useState, type MouseEvent } from "react";
import { useAtomValue, useSetAtom } from "jotai";
import { Minus, Moon, Settings, Square, Sun, X } from "lucide-react";
import { resolvedThemeAtom, themeAtom } from "../settings/theme";
import { SettingsDialog } from "../settings/SettingsDialog";
import { WithTooltip } from "../ui/tooltip";
import { joinClasses } from "../ui/joinClasses";
import { windowOp } from "./windowOps";

const windowButton = "flex h-9 w-11 items-center justify-center text-muted-foreground transition-colors hover:bg-accent hover:text-foreground";

export function TitleBar() {
  const resolved = useAtomValue(resolvedThemeAtom);
  const setMode = useSetAtom(themeAtom);
  const [settingsOpen, setSettingsOpen] = useState(false);

  useEffect(() => {
    document.documentElement.classList.toggle("dark", resolved === "dark");
  }, [resolved]);

  // The strip is the window's drag region; a second press toggles maximisation.
  const onDragRegionMouseDown = (e: MouseEvent<HTMLElement>) => {
    if (e.button !== 0 || (e.target as HTMLElement).closest("button")) return;
    if (e.detail === 2) windowOp("toggleMaximize");
    else windowOp("startDragging");
  };

  const themeTip = resolved === "dark" ? "Switch to light mode" : "Switch to dark mode";

  return (
    <>
    <header
      data-testid="title-bar"
      onMouseDown={onDragRegionMouseDown}
      className="flex h-9 shrink-0 items-center justify-between border-b bg-card select-none"
    >
      <div className="flex h-full flex-1 items-center pl-3">
        <span className="text-sm font-semibold">Orvane</span>
      </div>
      <div className="flex h-full items-center">
        <WithTooltip tip={themeTip} side="bottom">
          <button
            type="button"
            aria-label={themeTip}
            data-testid="theme-toggle"
            className={windowButton}
            onClick={() => setMode(resolved === "dark" ? "light" : "dark")}
          >
            {resolved === "dark" ? <Sun className="size-4" /> : <Moon className="size-4" />}
          </button>
        </WithTooltip>
        <WithTooltip tip="Settings" side="bottom">
          <button type="button" aria-label="Settings" data-testid="open-settings" className={windowButton} onClick={() => setSettingsOpen(true)}>
            <Settings className="size-4" />
          </button>
        </WithTooltip>
        <button type="button" aria-label="Minimize" data-testid="window-minimize" className={windowButton} onClick={() => windowOp("minimize")}>
          <Minus className="size-4" />
        </button>
        <button
          type="button"
          aria-label="Maximize"
          data-testid="window-maximize"
          className={windowButton}
          onClick={() => windowOp("toggleMaximize")}
        >
          <Square className="size-3.5" />
        </button>
        <button
          type="button"
          aria-label="Close"
          data-testid="window-close"
          className={joinClasses(windowButton, "hover:bg-destructive hover:text-white")}
          onClick={() => windowOp("close")}
        >
          <X className="size-4" />
        </button>
      </div>
    </header>
    {/* Outside the header: events from the portalled dialog must not reach the drag region. */}
    <SettingsDialog open={settingsOpen} onOpenChange={setSettingsOpen} />
    </>
  );
}
