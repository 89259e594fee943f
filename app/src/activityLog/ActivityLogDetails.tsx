import type { ReactNode } from "react";
import { Clock, Copy, X } from "lucide-react";
import { WithTooltip } from "../ui/tooltip";
import { joinClasses } from "../ui/joinClasses";
import { entryCopyText, formatLogDateTime, formatLogDuration, germanLevelNames, levelColors, type ActivityLogEntry } from "./format";
import { LevelIcon } from "./levelIcons";

function copyToClipboard(text: string) {
  try {
    navigator.clipboard.writeText(text).catch((e: unknown) => console.error("Failed to copy to clipboard:", e));
  } catch (e) {
    console.error("Failed to copy to clipboard:", e);
  }
}

function Row({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="space-y-0.5">
      <div className="text-[10px] font-medium tracking-wide text-muted-foreground uppercase">{label}</div>
      <div className="break-words">{children}</div>
    </div>
  );
}

export function ActivityLogDetails({ entry, onClose }: { entry: ActivityLogEntry; onClose: () => void }) {
  const isError = entry.level === "error";
  return (
    <aside
      aria-label="Log-Eintrag Details"
      data-testid="activity-log-details"
      className="absolute top-0 right-0 bottom-0 flex w-[350px] max-w-[50%] flex-col border-l bg-card"
    >
      <div className="flex h-8 shrink-0 items-center gap-2 border-b px-2">
        <LevelIcon level={entry.level} />
        <span className="flex-1 font-medium">{germanLevelNames[entry.level]}</span>
        <WithTooltip tip="Details kopieren">
          <button
            type="button"
            aria-label="Details in Zwischenablage kopieren"
            className="rounded p-1 hover:bg-accent"
            onClick={() => copyToClipboard(entryCopyText(entry))}
          >
            <Copy className="size-3.5" />
          </button>
        </WithTooltip>
        <WithTooltip tip="Schließen">
          <button type="button" aria-label="Details-Panel schließen" className="rounded p-1 hover:bg-accent" onClick={onClose}>
            <X className="size-3.5" />
          </button>
        </WithTooltip>
      </div>
      <div className="min-h-0 flex-1 space-y-2 overflow-y-auto p-2">
        <Row label="Zeit">{formatLogDateTime(entry.timestamp)}</Row>
        <Row label="Nachricht">{entry.message}</Row>
        {entry.category && <Row label="Kategorie">{entry.category}</Row>}
        {entry.durationMs !== undefined && (
          <Row label="Dauer">
            <span className="flex items-center gap-1">
              <Clock className="size-3" aria-hidden />
              {formatLogDuration(entry.durationMs)}
            </span>
          </Row>
        )}
        {entry.details && (
          <Row label="Details">
            <pre
              className={joinClasses("max-h-[200px] overflow-auto rounded border p-2 whitespace-pre-wrap", !isError && "bg-muted")}
              style={isError ? { background: `${levelColors.error}1a`, borderColor: levelColors.error } : undefined}
            >
              {entry.details}
            </pre>
          </Row>
        )}
      </div>
    </aside>
  );
}
