import { memo } from "react";
import { ChevronDown, ChevronRight, Copy, Maximize2 } from "lucide-react";
import type { KafkaMessage } from "../bridge/types";
import { Badge, Button, WithTooltip } from "../ui";
import { virtualColumnText, type ColumnEntry } from "./columnLayout";
import { isValidJson } from "../format/jsonText";
import { formatTime, valueDisplay, valuePreview } from "./messageText";

export interface RowProps {
  message: KafkaMessage;
  rowKey: string;
  columns: ColumnEntry[];
  compacted: boolean;
  expanded: boolean;
  copiedKey: string | null;
  onToggle: (rowKey: string) => void;
  onMenu: (e: React.MouseEvent, message: KafkaMessage) => void;
  onCopy: (copyKey: string, text: string) => void;
  onDetails: (message: KafkaMessage) => void;
}

const headings: Record<string, string> = { timestamp: "Time", offset: "Offset", partition: "Part", key: "Key", value: "Value", badges: "" };

const widths: Record<string, string> = {
  timestamp: "w-[85px] shrink-0",
  offset: "shrink-0 text-muted-foreground",
  partition: "shrink-0 text-muted-foreground",
  key: "max-w-[120px] shrink-0 truncate text-sky-600 dark:text-sky-400",
  badges: "flex shrink-0 gap-1",
  value: "min-w-0 flex-1 truncate",
};

export function ColumnHeader({ columns, onConfigure }: { columns: ColumnEntry[]; onConfigure: () => void }) {
  return (
    <div className="flex items-center gap-3 border-b px-3 py-1 font-mono text-[11px] text-muted-foreground" data-testid="column-header">
      <span className="w-3 shrink-0" />
      {columns.map((c) =>
        c.kind === "builtin" ? (
          <span key={c.columnId} className={widths[c.columnId]}>
            {headings[c.columnId]}
          </span>
        ) : (
          <span key={c.column.id} className="max-w-[120px] shrink-0 truncate">
            {c.column.label}
          </span>
        ),
      )}
      <Button variant="ghost" size="sm" className="ml-auto h-6 text-[11px]" onClick={onConfigure}>
        Configure columns
      </Button>
    </div>
  );
}

function Cell({ column, message, isJson, compacted }: { column: ColumnEntry; message: KafkaMessage; isJson: boolean; compacted: boolean }) {
  if (column.kind === "virtual") {
    const text = virtualColumnText(message, column.column);
    return (
      <span className="max-w-[120px] shrink-0 truncate" title={text}>
        {text === "" ? "-" : text}
      </span>
    );
  }
  const m = message;
  switch (column.columnId) {
    case "timestamp":
      return <span className={widths.timestamp}>{formatTime(m.timestamp)}</span>;
    case "offset":
      return <span className={widths.offset}>@{m.offset}</span>;
    case "partition":
      return <span className={widths.partition}>P{m.partition}</span>;
    case "key":
      return (
        <span className={widths.key} title={m.key}>
          {m.key ?? ""}
        </span>
      );
    case "badges":
      return (
        <span className={widths.badges}>
          {isJson && <Badge variant="secondary">JSON</Badge>}
          {m.valueTruncated && (
            <Badge variant="destructive" title={`Original size: ${m.valueOriginalSize ?? "?"} bytes`}>
              TRUNCATED
            </Badge>
          )}
          {m.headers.length > 0 && <Badge variant="outline">H:{m.headers.length}</Badge>}
          {m.isTombstone && compacted && <Badge variant="destructive">TOMBSTONE</Badge>}
        </span>
      );
    case "value":
      return m.isTombstone ? (
        <span className={`${widths.value} italic text-muted-foreground`}>(empty)</span>
      ) : (
        <span className={widths.value}>{valuePreview(m.value)}</span>
      );
  }
}

function CopyButton({ id, label, tip, text, copiedKey, onCopy }: { id: string; label: string; tip: string; text: string; copiedKey: string | null; onCopy: RowProps["onCopy"] }) {
  return (
    <WithTooltip tip={tip}>
      <Button variant="secondary" size="sm" className="h-6 text-[11px]" onClick={() => onCopy(id, text)}>
        <Copy /> {copiedKey === id ? "Copied" : label}
      </Button>
    </WithTooltip>
  );
}

function Expanded({ message: m, rowKey, compacted, copiedKey, onCopy, onDetails }: RowProps) {
  const shown = valueDisplay(m);
  return (
    <div className="space-y-2 bg-muted/30 px-8 py-2 text-xs" data-testid="expanded-row">
      <div className="flex flex-wrap items-center gap-4 text-muted-foreground">
        <span>
          Partition <span className="font-mono text-foreground">{m.partition}</span>
        </span>
        <span>
          Offset <span className="font-mono text-foreground">{m.offset}</span>
        </span>
        <span>
          Timestamp <span className="font-mono text-foreground">{m.timestamp}</span>
        </span>
        {m.key !== undefined && (
          <span>
            Key <span className="font-mono text-foreground">{m.key}</span>
          </span>
        )}
        <Button variant="outline" size="sm" className="ml-auto h-6 text-[11px]" onClick={() => onDetails(m)}>
          <Maximize2 /> Details
        </Button>
      </div>
      {m.headers.length > 0 && (
        <div className="flex flex-wrap items-center gap-1">
          <span className="text-muted-foreground">Headers</span>
          {m.headers.map((h, i) => (
            <span key={i} className="rounded border bg-background px-1.5 font-mono" data-testid="header-chip">
              {h.key}={h.value}
            </span>
          ))}
        </div>
      )}
      {m.isTombstone ? (
        <div className="italic text-muted-foreground">
          {compacted ? "null (tombstone — marks key for deletion during log compaction)" : "null (empty value)"}
        </div>
      ) : (
        <div className="group relative">
          <pre className="max-h-[300px] overflow-auto rounded bg-background p-2 font-mono break-all whitespace-pre-wrap" data-testid="expanded-value">
            {shown.text}
          </pre>
          <div className="absolute top-1 right-1 hidden gap-1 group-hover:flex">
            {shown.isJson ? (
              <>
                <CopyButton id={`${rowKey}-original`} label="Original" tip="Copy original (minified)" text={m.value} copiedKey={copiedKey} onCopy={onCopy} />
                <CopyButton id={`${rowKey}-formatted`} label="Formatted" tip="Copy formatted (pretty-printed)" text={shown.text} copiedKey={copiedKey} onCopy={onCopy} />
              </>
            ) : (
              <CopyButton id={`${rowKey}-value`} label="Copy" tip="Copy value" text={m.value} copiedKey={copiedKey} onCopy={onCopy} />
            )}
          </div>
        </div>
      )}
    </div>
  );
}

/** One message line, with its expansion below it when open. */
export const MessageRow = memo(function MessageRow(props: RowProps) {
  const { message: m, rowKey, columns, compacted, expanded, onToggle, onMenu } = props;
  // Only rows in sight are rendered, so the JSON test runs for them alone; the
  // badge needs no laid-out text.
  const isJson = m.valueFormat === "json" && isValidJson(m.value);
  return (
    <div className="border-b" data-testid="message-row" data-offset={m.offset} data-partition={m.partition}>
      <div
        className="flex cursor-pointer items-center gap-3 px-3 py-1 font-mono text-xs hover:bg-accent/50"
        onClick={() => onToggle(rowKey)}
        onContextMenu={(e) => onMenu(e, m)}
      >
        {expanded ? <ChevronDown className="size-3 shrink-0" /> : <ChevronRight className="size-3 shrink-0" />}
        {columns.map((c) => (
          <Cell key={c.kind === "builtin" ? c.columnId : c.column.id} column={c} message={m} isJson={isJson} compacted={compacted} />
        ))}
      </div>
      {expanded && <Expanded {...props} />}
    </div>
  );
});
