import { memo } from "react";
import { Clock } from "lucide-react";
import { joinClasses } from "../ui/joinClasses";
import { formatLogDuration, formatLogTime, type ActivityLogEntry } from "./format";
import { LevelIcon } from "./levelIcons";

interface Props {
  entry: ActivityLogEntry;
  selected: boolean;
  onToggle: (id: string) => void;
}

export const ActivityLogRow = memo(function ActivityLogRow({ entry, selected, onToggle }: Props) {
  return (
    <div
      role="button"
      tabIndex={0}
      aria-pressed={selected}
      data-testid="activity-log-row"
      data-level={entry.level}
      onClick={() => onToggle(entry.id)}
      onKeyDown={(e) => {
        if (e.key === "Enter" || e.key === " ") {
          e.preventDefault();
          onToggle(entry.id);
        }
      }}
      className={joinClasses(
        "flex h-6 cursor-pointer items-center gap-2 px-2 outline-none hover:bg-accent/50 focus-visible:bg-accent",
        selected && "bg-accent",
      )}
    >
      <LevelIcon level={entry.level} />
      <span className="shrink-0 text-muted-foreground tabular-nums">{formatLogTime(entry.timestamp)}</span>
      <span className="min-w-0 flex-1 truncate">{entry.message}</span>
      {entry.category && (
        <span className="shrink-0 rounded bg-muted px-1 text-[10px] text-muted-foreground uppercase">{entry.category}</span>
      )}
      {entry.durationMs !== undefined && (
        <span className="flex shrink-0 items-center gap-1 text-muted-foreground">
          <Clock className="size-3" aria-hidden />
          {formatLogDuration(entry.durationMs)}
        </span>
      )}
      {entry.details && (
        <span className="shrink-0 text-muted-foreground" aria-label="Has details">
          ...
        </span>
      )}
    </div>
  );
});
