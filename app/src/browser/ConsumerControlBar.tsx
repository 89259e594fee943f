import { useState } from "react";
import { ChevronDown, Info, Loader2, Play, Square } from "lucide-react";
import { Button, Input, WithTooltip, joinClasses } from "../ui";
import type { TopicBrowserSettings } from "./tabAtoms";
import { parseMaxMessages, partitionLabel, shownMode, togglePartition, type StartMode } from "./controlBar";

export interface ConsumerControlBarProps {
  settings: TopicBrowserSettings;
  onSettingsChange: (settings: TopicBrowserSettings) => void;
  isRunning: boolean;
  isStarting: boolean;
  partitionCount: number | null;
  onStart: () => void;
  onStop: () => void;
}

const modes: { mode: StartMode; label: string }[] = [
  { mode: "end", label: "Latest" },
  { mode: "beginning", label: "Earliest" },
  { mode: "timestamp", label: "Timestamp" },
];

const GROUP_TIP =
  "Optional label for broker logs. Uses assign() instead of subscribe(), so no group membership is created and no rebalancing is triggered — even if a group with this name already has active consumers.";

export function ConsumerControlBar({ settings, onSettingsChange, isRunning, isStarting, partitionCount, onStart, onStop }: ConsumerControlBarProps) {
  const [timestampText, setTimestampText] = useState(settings.startFrom.type === "timestamp" ? settings.startFrom.timestamp : "");
  const [choosing, setChoosing] = useState(false);
  const change = (updates: Partial<TopicBrowserSettings>) => onSettingsChange({ ...settings, ...updates });
  const mode = shownMode(settings.startFrom);
  const locked = isRunning;
  const hasPartitions = partitionCount !== null && partitionCount > 0;

  const chooseMode = (m: StartMode) =>
    change({ startFrom: m === "timestamp" ? { type: "timestamp", timestamp: timestampText } : { type: m } });

  return (
    <div className="flex flex-col gap-1.5" data-testid="consumer-control-bar">
      {/* One line: its boxes give way before any control moves down. */}
      <div className="flex items-center gap-2 text-xs">
        <div className="flex shrink-0 overflow-hidden rounded-md border">
          {modes.map(({ mode: m, label }) => (
            <button
              key={m}
              type="button"
              disabled={locked}
              aria-pressed={mode === m}
              onClick={() => chooseMode(m)}
              className={joinClasses("px-2 py-1 disabled:opacity-50", mode === m ? "bg-primary text-primary-foreground" : "hover:bg-accent")}
            >
              {label}
            </button>
          ))}
        </div>
        {hasPartitions && (
          <Button
            variant="outline"
            size="sm"
            className="max-w-48"
            disabled={locked}
            data-testid="partition-button"
            title={partitionLabel(settings.partitions)}
            onClick={() => setChoosing((c) => !c)}
          >
            <span className="truncate">P: {partitionLabel(settings.partitions)}</span>
            <ChevronDown />
          </Button>
        )}
        <label className="flex shrink-0 items-center gap-1">
          Max
          <Input
            aria-label="Max"
            inputMode="numeric"
            className="h-7 w-20 text-xs"
            disabled={locked}
            value={String(settings.maxMessages)}
            onChange={(e) => {
              const n = parseMaxMessages(e.target.value);
              if (n !== null) change({ maxMessages: n });
            }}
          />
        </label>
        <label className="flex min-w-0 items-center gap-1">
          Group
          <Input
            aria-label="Group"
            placeholder="(none)"
            className="h-7 w-32 min-w-16 text-xs"
            disabled={locked}
            value={settings.groupId ?? ""}
            onChange={(e) => change({ groupId: e.target.value === "" ? undefined : e.target.value })}
          />
          <WithTooltip tip={GROUP_TIP}>
            <Info className="size-3.5 shrink-0 text-muted-foreground" />
          </WithTooltip>
        </label>
        <div className="ml-auto shrink-0">
          {isRunning ? (
            <Button variant="destructive" size="sm" onClick={onStop}>
              <Square /> Stop
            </Button>
          ) : isStarting ? (
            <Button size="sm" disabled>
              <Loader2 className="animate-spin" /> Starting...
            </Button>
          ) : (
            <Button size="sm" onClick={onStart}>
              <Play /> Start
            </Button>
          )}
        </div>
      </div>
      {!isRunning && mode === "timestamp" && (
        <Input
          aria-label="Start timestamp"
          placeholder="2024-01-01T00:00:00Z"
          className="h-7 w-64 text-xs"
          value={timestampText}
          onChange={(e) => {
            setTimestampText(e.target.value);
            change({ startFrom: { type: "timestamp", timestamp: e.target.value } });
          }}
        />
      )}
      {!isRunning && choosing && hasPartitions && (
        <div className="flex flex-wrap gap-1 text-xs" data-testid="partition-chooser">
          <PartitionButton label="All" on={settings.partitions === "all"} onClick={() => change({ partitions: "all" })} />
          {Array.from({ length: partitionCount }, (_, n) => (
            <PartitionButton
              key={n}
              label={String(n)}
              on={settings.partitions === "all" || settings.partitions.includes(n)}
              onClick={() => change({ partitions: togglePartition(settings.partitions, n) })}
            />
          ))}
        </div>
      )}
    </div>
  );
}

function PartitionButton({ label, on, onClick }: { label: string; on: boolean; onClick: () => void }) {
  return (
    <button
      type="button"
      aria-pressed={on}
      onClick={onClick}
      className={joinClasses("min-w-7 rounded border px-1.5 py-0.5", on ? "bg-primary text-primary-foreground" : "hover:bg-accent")}
    >
      {label}
    </button>
  );
}
