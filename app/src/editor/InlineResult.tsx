import { useEffect, useMemo, useRef, useState } from "react";
import { Check, ChevronDown, ChevronRight, Copy, ExternalLink, EyeOff, Play, Square, Trash2 } from "lucide-react";
import { Virtuoso } from "react-virtuoso";
import type { KafkaMessage } from "../bridge/types";
import { prettyJsonText } from "../format/jsonText";
import { evaluateCondition, type ConditionNode } from "../query";
import { timeOfDay } from "./inlineFormat";
import { cut } from "../format/cut";
import { DEFAULT_RESULT_HEIGHT } from "./inlineZones";

export interface InlineResultProps {
  consumerId: string;
  topic: string;
  messages: KafkaMessage[];
  totalCount: number;
  isRunning: boolean;
  isPaused?: boolean;
  whereCondition?: ConditionNode;
  onStop: () => void;
  onClear: () => void;
  onOpenInTab: () => void;
  onHide: () => void;
  onResume?: () => void;
  initialExpanded?: boolean;
  initialHeight?: number;
  onHeightChange?: (height: number, expanded: boolean) => void;
}

const MIN_HEIGHT = 100;
const MAX_HEIGHT = 400;

/** Each message is judged once per condition, not again on every new batch. */
function useFiltered(messages: KafkaMessage[], condition: ConditionNode | undefined): KafkaMessage[] {
  const verdicts = useMemo(() => new WeakMap<KafkaMessage, boolean>(), [condition]);
  return useMemo(() => {
    if (!condition) return messages;
    return messages.filter((m) => {
      let v = verdicts.get(m);
      if (v === undefined) {
        v = evaluateCondition(m, condition);
        verdicts.set(m, v);
      }
      return v;
    });
  }, [messages, condition, verdicts]);
}

function ActionButton({ label, onClick, disabled, children }: { label: string; onClick: () => void; disabled?: boolean; children: React.ReactNode }) {
  return (
    <button
      type="button"
      aria-label={label}
      title={label}
      disabled={disabled}
      onClick={(e) => {
        e.stopPropagation();
        onClick();
      }}
      className="rounded p-1 text-[#aaa] hover:bg-[#333] hover:text-white disabled:opacity-40"
    >
      {children}
    </button>
  );
}

function Entry({ message, open, onToggle }: { message: KafkaMessage; open: boolean; onToggle: () => void }) {
  const [copied, setCopied] = useState(false);
  const pretty = useMemo(() => prettyJsonText(message.value ?? ""), [message.value]);
  useEffect(() => {
    if (!copied) return;
    const t = setTimeout(() => setCopied(false), 2000);
    return () => clearTimeout(t);
  }, [copied]);
  const value = message.value ?? "";
  return (
    <div data-testid="inline-result-entry" className="border-b border-[#333] px-2 py-0.5">
      <div role="button" tabIndex={0} onClick={onToggle} className="flex cursor-pointer items-center gap-2 whitespace-nowrap">
        <span className="text-[#888]">{timeOfDay(message.timestamp)}</span>
        <span className="text-[#3b82f6]">P{message.partition}</span>
        <span className="text-[#888]">@{message.offset}</span>
        {message.key != null && (
          <span className="text-yellow-400" title={message.key}>
            {cut(message.key, 20)}
          </span>
        )}
        {pretty !== null && <span className="rounded bg-[#333] px-1 text-[10px] text-[#9cdcfe]">JSON</span>}
        <span className="truncate text-[#ddd]">{cut(value, 60)}</span>
      </div>
      {open && (
        <div className="mt-1 mb-1 rounded bg-[#111] p-2">
          <button
            type="button"
            title="Copy value"
            className="mb-1 flex items-center gap-1 rounded px-1 text-[#aaa] hover:bg-[#333]"
            onClick={() => {
              navigator.clipboard.writeText(value).then(
                () => setCopied(true),
                (e: unknown) => console.error("Failed to copy:", e),
              );
            }}
          >
            {copied ? <Check className="size-3" /> : <Copy className="size-3" />}
            {copied ? "Copied" : "Copy"}
          </button>
          <pre className="whitespace-pre-wrap break-all text-[#ddd]">{pretty ?? value}</pre>
        </div>
      )}
    </div>
  );
}

export function InlineResult(props: InlineResultProps) {
  const { consumerId, topic, messages, totalCount, isRunning, isPaused, onHeightChange } = props;
  const shown = useFiltered(messages, props.whereCondition);
  const [expanded, setExpanded] = useState(props.initialExpanded ?? false);
  const [height, setHeight] = useState(props.initialHeight ?? DEFAULT_RESULT_HEIGHT);
  const [openEntries, setOpenEntries] = useState<Set<string>>(() => new Set());
  const wasEmpty = useRef(messages.length === 0);

  // A collapsed result opens itself when its first messages arrive.
  useEffect(() => {
    if (wasEmpty.current && messages.length > 0 && !expanded) {
      setExpanded(true);
      onHeightChange?.(height, true);
    }
    wasEmpty.current = messages.length === 0;
  }, [messages.length, expanded, height, onHeightChange]);

  const toggle = () => {
    const next = !expanded;
    setExpanded(next);
    onHeightChange?.(height, next);
  };

  const startResize = (e: React.MouseEvent) => {
    e.preventDefault();
    e.stopPropagation();
    const startY = e.clientY;
    const startHeight = height;
    let current = startHeight;
    const move = (ev: MouseEvent) => {
      current = Math.min(MAX_HEIGHT, Math.max(MIN_HEIGHT, startHeight + ev.clientY - startY));
      setHeight(current);
    };
    const up = () => {
      window.removeEventListener("mousemove", move);
      window.removeEventListener("mouseup", up);
      onHeightChange?.(current, true);
    };
    window.addEventListener("mousemove", move);
    window.addEventListener("mouseup", up);
  };

  const entryKey = (m: KafkaMessage) => `${consumerId}:${m.partition}:${m.offset}`;
  const counts = shown.length === messages.length ? String(shown.length) : `${shown.length} / ${totalCount}`;

  return (
    <div
      data-testid="inline-result"
      data-consumer-id={consumerId}
      onMouseDown={(e) => e.stopPropagation()}
      className={`pointer-events-auto mx-2 rounded border font-mono text-[11px] ${expanded ? "border-[#3b82f6]" : "border-[#333]"} bg-[#1a1a1a]`}
    >
      <div onClick={toggle} className="flex h-9 cursor-pointer items-center gap-2 rounded-t bg-[#252525] px-2 text-[#ddd]">
        <ActionButton label={expanded ? "Collapse results" : "Expand results"} onClick={toggle}>
          {expanded ? <ChevronDown className="size-3.5" /> : <ChevronRight className="size-3.5" />}
        </ActionButton>
        <span className="font-semibold">{topic}</span>
        <span data-testid="inline-result-count" className="text-[#888]">
          {counts}
        </span>
        {isRunning && !isPaused && (
          <span data-testid="inline-result-live" className="inline-result-live rounded bg-[#22c55e]/20 px-1.5 text-[10px] font-bold text-[#22c55e]">
            LIVE
          </span>
        )}
        {isRunning && isPaused && (
          <span data-testid="inline-result-paused" className="rounded bg-yellow-500/20 px-1.5 text-[10px] font-bold text-yellow-400">
            PAUSED
          </span>
        )}
        <span className="flex-1" />
        {isRunning && isPaused && props.onResume && (
          <ActionButton label="Resume consumer" onClick={props.onResume}>
            <Play className="size-3.5" />
          </ActionButton>
        )}
        <ActionButton label="Open in full tab" onClick={props.onOpenInTab}>
          <ExternalLink className="size-3.5" />
        </ActionButton>
        <ActionButton label="Clear messages" onClick={props.onClear} disabled={messages.length === 0}>
          <Trash2 className="size-3.5" />
        </ActionButton>
        {isRunning && (
          <ActionButton label="Stop consumer" onClick={props.onStop}>
            <Square className="size-3.5" />
          </ActionButton>
        )}
        <ActionButton label="Hide results" onClick={props.onHide}>
          <EyeOff className="size-3.5" />
        </ActionButton>
      </div>
      {expanded && (
        <>
          <div style={{ height }} className="text-[#ddd]">
            {shown.length === 0 ? (
              <div className="flex h-full items-center justify-center text-[#888]">{isRunning ? "Waiting for messages..." : "No messages"}</div>
            ) : (
              <Virtuoso
                style={{ height }}
                data={shown}
                computeItemKey={(_i, m) => entryKey(m)}
                itemContent={(_i, m) => (
                  <Entry
                    message={m}
                    open={openEntries.has(entryKey(m))}
                    onToggle={() =>
                      setOpenEntries((s) => {
                        const next = new Set(s);
                        const k = entryKey(m);
                        if (!next.delete(k)) next.add(k);
                        return next;
                      })
                    }
                  />
                )}
              />
            )}
          </div>
          <div
            role="separator"
            aria-label="Resize results area"
            onMouseDown={startResize}
            className="h-3 cursor-row-resize rounded-b bg-[#252525] hover:bg-[#3b82f6]/50"
          />
        </>
      )}
    </div>
  );
}
