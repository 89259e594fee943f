import { memo } from "react";
import { ChevronDown, ChevronRight, Copy, Maximize2 } from "lucide-react";
import type { KafkaMessage } from "../bridge/types";
import { Badge, Button, WithTooltip } from "../ui";
import { virtualColumnText, type ColumnEntry } from "./columnLayout";
import { columnGrid } from "./columnWidths";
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

const cellLooks: Record<string, string> = {
  timestamp: "truncate",
  offset: "truncate text-muted-foreground",
  partition: "truncate text-muted-foreground",
  key: "truncate text-sky-600 dark:text-sky-400",
  badges: "flex gap-1 overflow-hidden",
  value: "truncate",
};

// Narrower than the kit's badge so the widest pair fits the column's box.
const badgeLook = "px-1.5";

// Heading line and rows share one grid, so each cell sits under its heading.
const lineStyle = (columns: ColumnEntry[]) => ({ gridTemplateColumns: columnGrid(columns).template });

export function ColumnHeader({ columns, onConfigure }: { columns: ColumnEntry[]; onConfigure: () => void }) {
  const configure = (
    <Button variant="ghost" size="sm" className="ml-auto h-6 shrink-0 text-[11px]" onClick={onConfigure}>
      Configure columns
    </Button>
  );
  const grid = columnGrid(columns);
  return (
    <div
      // The list below keeps room for its scroll bar; so does the heading line.
      className="grid items-center gap-x-3 overflow-y-hidden border-b px-3 py-1 font-mono text-[11px] text-muted-foreground [scrollbar-gutter:stable]"
      style={{ gridTemplateColumns: grid.template }}
      data-testid="column-header"
    >
      <span />
      {columns.map((c) =>
        c.kind === "virtual" ? (
          <span key={c.column.id} className="truncate" title={c.column.label}>
            {c.column.label}
          </span>
        ) : c.columnId === "value" ? (
          // The button lives in the column that takes the rest, so no heading is pushed aside.
          <div key="value" className="flex min-w-0 items-center gap-2">
            <span className="truncate">{headings.value}</span>
            {configure}
          </div>
        ) : (
          <span key={c.columnId} className="truncate">
            {headings[c.columnId]}
          </span>
        ),
      )}
      {grid.filler && <div className="flex min-w-0">{configure}</div>}
    </div>
  );
}

function Cell({ column, message, isJson, compacted }: { column: ColumnEntry; message: KafkaMessage; isJson: boolean; compacted: boolean }) {
  if (column.kind === "virtual") {
    const text = virtualColumnText(message, column.column);
    return (
      <span className="truncate" title={text}>
        {text === "" ? "-" : text}
      </span>
    );
  }
  const m = message;
  switch (column.columnId) {
    case "timestamp":
      return <span className={cellLooks.timestamp}>{formatTime(m.timestamp)}</span>;
    case "offset":
      return <span className={cellLooks.offset}>@{m.offset}</span>;
    case "partition":
      return <span className={cellLooks.partition}>P{m.partition}</span>;
    case "key":
      return (
        <span className={cellLooks.key} title={m.key}>
          {m.key ?? ""}
        </span>
      );
    case "badges":
      return (
        <span className={cellLooks.badges}>
          {isJson && <Badge variant="secondary" className={badgeLook}>JSON</Badge>}
          {m.valueTruncated && (
            <Badge variant="destructive" className={badgeLook} title={`Original size: ${m.valueOriginalSize ?? "?"} bytes`}>
              TRUNCATED
            </Badge>
          )}
          {m.headers.length > 0 && <Badge variant="outline" className={badgeLook}>H:{m.headers.length}</Badge>}
          {m.isTombstone && compacted && <Badge variant="destructive" className={badgeLook}>TOMBSTONE</Badge>}
        </span>
      );
    case "value":
      return m.isTombstone ? (
        <span className={`${cellLooks.value} italic text-muted-foreground`}>(empty)</span>
      ) : (
        <span className={cellLooks.value}>{valuePreview(m.value)}</span>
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
        className="grid cursor-pointer items-center gap-x-3 px-3 py-1 font-mono text-xs hover:bg-accent/50"
        style={lineStyle(columns)}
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
