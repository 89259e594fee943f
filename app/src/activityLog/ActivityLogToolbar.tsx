import { useEffect, useState } from "react";
import { Download, Filter, Search, Trash2 } from "lucide-react";
import type { LogLevel } from "../bridge/types";
import { WithTooltip } from "../ui/tooltip";
import { joinClasses } from "../ui/joinClasses";
import { LOG_LEVELS, levelColors, levelLabels, type ActivityLogFilter } from "./format";
import { LevelIcon } from "./levelIcons";

export const SEARCH_DELAY_MS = 300;

interface Props {
  filter: ActivityLogFilter;
  searchQuery: string;
  countText: string;
  hasEntries: boolean;
  onSearch: (text: string) => void;
  onToggleLevel: (level: LogLevel) => void;
  onExport: () => void;
  onClear: () => void;
}

export function ActivityLogToolbar({ filter, searchQuery, countText, hasEntries, onSearch, onToggleLevel, onExport, onClear }: Props) {
  const [text, setText] = useState(searchQuery);

  // A search set from elsewhere shows in the field.
  useEffect(() => setText(searchQuery), [searchQuery]);

  useEffect(() => {
    if (text === searchQuery) return;
    const timer = setTimeout(() => onSearch(text), SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [text, searchQuery, onSearch]);

  return (
    <div className="flex h-9 shrink-0 items-center gap-2 border-b px-2">
      <div className="relative w-56">
        <Search className="pointer-events-none absolute top-1/2 left-2 size-3.5 -translate-y-1/2 text-muted-foreground" aria-hidden />
        <input
          type="text"
          value={text}
          onChange={(e) => setText(e.target.value)}
          placeholder="Suchen..."
          aria-label="Log-Einträge durchsuchen"
          className="h-7 w-full rounded border border-input bg-transparent pr-2 pl-7 outline-none focus-visible:ring-[3px] focus-visible:ring-ring/50"
        />
      </div>
      <div role="group" aria-label="Level-Filter" className="flex items-center gap-1">
        <Filter className="size-3.5 text-muted-foreground" aria-hidden />
        {LOG_LEVELS.map((level) => {
          const pressed = filter.levels.includes(level);
          const label = levelLabels[level];
          const color = levelColors[level];
          return (
            <WithTooltip key={level} tip={`${label} ${pressed ? "ausblenden" : "anzeigen"}`}>
              <button
                type="button"
                aria-pressed={pressed}
                aria-label={label}
                data-testid={`log-level-${level}`}
                onClick={() => onToggleLevel(level)}
                className={joinClasses(
                  "flex h-6 items-center gap-1 rounded border px-1.5 transition-colors",
                  !pressed && "border-transparent text-muted-foreground opacity-60 hover:opacity-100",
                )}
                style={pressed ? { color, borderColor: color, background: `${color}1a` } : undefined}
              >
                <LevelIcon level={level} className="size-3" />
                <span className="hidden min-[800px]:inline">{label}</span>
              </button>
            </WithTooltip>
          );
        })}
      </div>
      <span data-testid="activity-log-count" className="text-muted-foreground tabular-nums">
        {countText}
      </span>
      <div className="ml-auto flex items-center gap-1">
        <WithTooltip tip="Logs exportieren">
          <button
            type="button"
            disabled={!hasEntries}
            onClick={onExport}
            className="flex h-6 items-center gap-1 rounded px-1.5 hover:bg-accent disabled:pointer-events-none disabled:opacity-50"
          >
            <Download className="size-3.5" aria-hidden />
            <span>Logs exportieren</span>
          </button>
        </WithTooltip>
        <WithTooltip tip="Alle Logs löschen">
          <button
            type="button"
            disabled={!hasEntries}
            onClick={onClear}
            className="flex h-6 items-center gap-1 rounded px-1.5 hover:bg-red-500/10 hover:text-red-500 disabled:pointer-events-none disabled:opacity-50"
          >
            <Trash2 className="size-3.5" aria-hidden />
            <span>Alle Logs löschen</span>
          </button>
        </WithTooltip>
      </div>
    </div>
  );
}
