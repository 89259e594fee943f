import { memo, useCallback, useEffect, useRef, useState } from "react";
import { useAtomValue, useSetAtom, useStore } from "jotai";
import { Virtuoso } from "react-virtuoso";
import { Check, ChevronRight, Copy, Inbox, MessageSquare, Square, Trash2 } from "lucide-react";
import type { KafkaMessage } from "../bridge/types";
import { activeConsumersAtom, consumerMessagesAtom, removeConsumerMessagesAtom } from "../stores/consumerAtoms";
import { Badge, Button, WithTooltip, joinClasses } from "../ui";
import { countText, resultRow, rowKey } from "./resultRows";
import { stopResultsConsumer } from "./stopConsumer";

const NO_MESSAGES: KafkaMessage[] = [];

function CopyButton({ text }: { text: string }) {
  const [copied, setCopied] = useState(false);
  const timer = useRef<number | undefined>(undefined);
  useEffect(() => () => window.clearTimeout(timer.current), []);
  const copy = async (e: React.MouseEvent) => {
    e.stopPropagation();
    try {
      await navigator.clipboard.writeText(text);
      setCopied(true);
      window.clearTimeout(timer.current);
      timer.current = window.setTimeout(() => setCopied(false), 2000);
    } catch (err) {
      console.error("Failed to copy:", err);
    }
  };
  return (
    <Button variant="outline" size="sm" data-testid="result-copy" onClick={copy}>
      {copied ? <Check /> : <Copy />}
      {copied ? "Copied" : "Copy"}
    </Button>
  );
}

const ResultRowView = memo(function ResultRowView({
  message,
  open,
  onToggle,
  id,
}: {
  message: KafkaMessage;
  open: boolean;
  onToggle: (id: string) => void;
  id: string;
}) {
  const row = resultRow(message);
  return (
    <div data-testid="result-row" data-open={open} className="border-b text-sm">
      <button
        type="button"
        className="flex w-full items-center gap-3 px-4 py-1.5 text-left hover:bg-muted/50"
        aria-expanded={open}
        onClick={() => onToggle(id)}
      >
        <ChevronRight className={joinClasses("size-4 shrink-0 transition-transform", open && "rotate-90")} aria-hidden />
        <span className="shrink-0 font-mono text-xs text-muted-foreground">{row.time}</span>
        <span className="shrink-0 font-mono text-xs">P{message.partition}</span>
        <span className="shrink-0 font-mono text-xs">@{message.offset}</span>
        {row.key !== null && (
          <span className="max-w-[16rem] shrink-0 truncate font-mono text-xs text-primary" title={row.keyTip ?? undefined}>
            {row.key}
          </span>
        )}
        {row.isJson && (
          <Badge variant="outline" className="shrink-0">
            JSON
          </Badge>
        )}
        <span className="min-w-0 flex-1 truncate font-mono text-xs" data-testid="result-value">
          {row.value}
        </span>
      </button>
      {open && (
        <div className="space-y-2 bg-muted/30 px-10 py-2">
          <CopyButton text={message.value} />
          <pre
            data-testid="result-detail"
            className={joinClasses("max-h-96 overflow-auto whitespace-pre-wrap break-all font-mono text-xs", row.isJson && "text-primary")}
          >
            {row.detail}
          </pre>
        </div>
      )}
    </div>
  );
});

/** Everything the page kept of one consumer's messages, unfiltered. */
export function ConsumerResultsTab({ clusterId, consumerId, topic }: { clusterId: string; consumerId: string; topic: string }) {
  const store = useStore();
  const cache = useAtomValue(consumerMessagesAtom).get(consumerId);
  const live = useAtomValue(activeConsumersAtom).has(consumerId);
  const removeMessages = useSetAtom(removeConsumerMessagesAtom);
  const [openRows, setOpenRows] = useState<ReadonlySet<string>>(() => new Set());

  const messages = cache?.messages ?? NO_MESSAGES;
  const total = cache?.totalCount ?? 0;
  const toggle = useCallback(
    (id: string) =>
      setOpenRows((prev) => {
        const next = new Set(prev);
        if (!next.delete(id)) next.add(id);
        return next;
      }),
    [],
  );

  return (
    <div data-testid="consumer-results" className="flex h-full flex-col overflow-hidden">
      <div className="flex items-center gap-3 border-b px-4 py-2">
        <MessageSquare className="size-4 text-muted-foreground" aria-hidden />
        <span className="font-medium">{topic}</span>
        <span data-testid="results-count" className="text-sm text-muted-foreground">
          {countText(messages.length, total)}
        </span>
        {live && (
          <Badge data-testid="results-live" className="bg-green-600 text-white">
            LIVE
          </Badge>
        )}
        <div className="ml-auto flex items-center gap-2">
          <Button
            data-testid="results-clear"
            variant="outline"
            size="sm"
            disabled={messages.length === 0}
            onClick={() => removeMessages(consumerId)}
          >
            <Trash2 /> Clear
          </Button>
          {live && (
            <WithTooltip tip="Stop consumer">
              <Button
                data-testid="results-stop"
                variant="destructive"
                size="sm"
                onClick={() => void stopResultsConsumer(store, clusterId, consumerId)}
              >
                <Square /> Stop
              </Button>
            </WithTooltip>
          )}
        </div>
      </div>
      {messages.length === 0 ? (
        <div data-testid="results-empty" className="flex flex-1 flex-col items-center justify-center gap-3 text-center text-muted-foreground">
          <Inbox className="size-16" aria-hidden />
          <h3 className="text-lg font-semibold text-foreground">No Messages</h3>
          <p className="text-sm">{live ? "Waiting for messages..." : "No messages received for this consumer."}</p>
        </div>
      ) : (
        <Virtuoso
          className="flex-1"
          data={messages}
          computeItemKey={(_, m) => rowKey(consumerId, m)}
          itemContent={(_, m) => {
            const id = rowKey(consumerId, m);
            return <ResultRowView id={id} message={m} open={openRows.has(id)} onToggle={toggle} />;
          }}
        />
      )}
    </div>
  );
}
