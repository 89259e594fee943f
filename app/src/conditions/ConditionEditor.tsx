// The editor of one filter or alert condition, by kind. Every change is handed
// to the caller at once as the changed keys.
import { TriangleAlert } from "lucide-react";
import { Button, Input, joinClasses } from "../ui";
import type { MessageFilter } from "../query/types";
import { jsonPathProblem } from "./kinds";
import { OperatorSelect } from "./OperatorSelect";

export interface ConditionEditorProps {
  condition: MessageFilter;
  onUpdate: (updates: Partial<MessageFilter>) => void;
  /** Shown dimmed and inert, as for a disabled filter. */
  disabled?: boolean;
  /** Extra classes of the partition box (the alert builder fixes its width). */
  partitionClassName?: string;
}

/** The partition a number box's text names; text that is no decimal integer names none. */
export function partitionFromText(text: string): number | undefined {
  const t = text.trim();
  return /^\d+$/.test(t) ? Number.parseInt(t, 10) : undefined;
}

export function ConditionEditor({ condition, onUpdate, disabled, partitionClassName }: ConditionEditorProps) {
  return (
    <div
      className={joinClasses("flex flex-col gap-2", disabled && "pointer-events-none opacity-50")}
      data-testid="condition-editor"
      inert={disabled || undefined}
    >
      <KindEditor condition={condition} onUpdate={onUpdate} disabled={disabled} partitionClassName={partitionClassName} />
    </div>
  );
}

function KindEditor({ condition, onUpdate, disabled, partitionClassName }: ConditionEditorProps) {
  switch (condition.type) {
    case "text":
    case "key":
      return (
        <div className="flex items-center gap-2">
          <OperatorSelect value={condition.operator} onChange={(operator) => onUpdate({ operator })} disabled={disabled} />
          <Input
            className="h-8"
            value={condition.value ?? ""}
            placeholder={condition.type === "text" ? "Search text..." : "Key pattern..."}
            disabled={disabled}
            data-testid="condition-value"
            onChange={(e) => onUpdate({ value: e.target.value })}
          />
        </div>
      );
    case "jsonPath": {
      const problem = jsonPathProblem(condition);
      return (
        <>
          <Input
            className="h-8 font-mono"
            value={condition.value ?? ""}
            disabled={disabled}
            aria-invalid={problem !== null || undefined}
            data-testid="condition-value"
            onChange={(e) => onUpdate({ value: e.target.value })}
          />
          <p className="text-xs text-muted-foreground">
            Syntax: <code className="rounded bg-muted px-1 font-mono">field.path operator value</code>
          </p>
          {problem !== null && (
            <p className="flex items-center gap-1 text-xs text-destructive" role="alert" data-testid="condition-problem">
              <TriangleAlert className="size-3.5" />
              {problem}
            </p>
          )}
        </>
      );
    }
    case "partition":
      return (
        <Input
          type="number"
          min={0}
          className={joinClasses("h-8", partitionClassName)}
          placeholder="Partition number"
          value={condition.partition ?? ""}
          disabled={disabled}
          data-testid="condition-partition"
          onChange={(e) => onUpdate({ partition: partitionFromText(e.target.value) })}
        />
      );
    case "isJson":
      return (
        <div className="flex items-center gap-2">
          <Button
            size="sm"
            variant={condition.boolValue !== false ? "default" : "outline"}
            disabled={disabled}
            data-testid="condition-json-only"
            onClick={() => onUpdate({ boolValue: true })}
          >
            JSON only
          </Button>
          <Button
            size="sm"
            variant={condition.boolValue === false ? "default" : "outline"}
            disabled={disabled}
            data-testid="condition-non-json-only"
            onClick={() => onUpdate({ boolValue: false })}
          >
            Non-JSON only
          </Button>
        </div>
      );
    case "header":
      return (
        <div className="grid grid-cols-[auto_1fr] items-center gap-2 text-xs">
          <span className="text-muted-foreground">Key</span>
          <Input
            className="h-8 font-mono"
            placeholder="x-correlation-id"
            value={condition.headerKey ?? ""}
            disabled={disabled}
            data-testid="condition-header-key"
            onChange={(e) => onUpdate({ headerKey: e.target.value })}
          />
          <span className="text-muted-foreground">Value</span>
          <div className="flex items-center gap-2">
            <OperatorSelect value={condition.operator} onChange={(operator) => onUpdate({ operator })} disabled={disabled} />
            <Input
              className="h-8"
              placeholder="optional value match"
              value={condition.headerValue ?? ""}
              disabled={disabled}
              data-testid="condition-header-value"
              onChange={(e) => onUpdate({ headerValue: e.target.value })}
            />
          </div>
        </div>
      );
    default:
      return null;
  }
}
