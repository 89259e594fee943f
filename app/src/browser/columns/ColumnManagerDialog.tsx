// Covers the browser while open; every change is stored for the topic at once.
import { useState } from "react";
import { useAtomValue, useSetAtom } from "jotai";
import { ArrowDown, ArrowLeft, ArrowUp, Braces, Eye, EyeOff, GripVertical, Pencil, Plus, Tag, Trash2 } from "lucide-react";
import { Button, Input, WithTooltip, joinClasses } from "../../ui";
import {
  addVirtualColumnAtom,
  columnLayoutAtom,
  moveColumnAtom,
  removeVirtualColumnAtom,
  resetColumnLayoutAtom,
  toggleColumnVisibilityAtom,
  updateVirtualColumnAtom,
  type ColumnEntry,
  type ColumnLayoutTarget,
  type VirtualColumn,
} from "../columnLayout";
import { columnEntryText, virtualTypeLabel } from "./columnText";

export interface ColumnManagerDialogProps {
  tabId: string;
  clusterId: string;
  topicName: string;
  open: boolean;
  onClose: () => void;
}

type ColumnType = VirtualColumn["type"];

const typeIcon = (type: ColumnType) => (type === "jsonPath" ? Braces : Tag);

export function ColumnManagerDialog({ tabId, clusterId, topicName, open, onClose }: ColumnManagerDialogProps) {
  const layout = useAtomValue(columnLayoutAtom(tabId));
  const reset = useSetAtom(resetColumnLayoutAtom);
  const [formType, setFormType] = useState<ColumnType | null>(null);
  const [editingId, setEditingId] = useState<string | null>(null);
  if (!open) return null;
  const target: ColumnLayoutTarget = { tabId, clusterId, topicName };
  const entries = layout.columns;
  const visibleCount = entries.filter((c) => c.visible).length;
  const virtualCount = entries.filter((c) => c.kind === "virtual").length;

  return (
    <div className="absolute inset-0 z-30 flex flex-col bg-background" data-testid="column-dialog">
      <div className="flex h-11 shrink-0 items-center gap-2 border-b px-3">
        <Button variant="ghost" size="icon-sm" aria-label="Back" data-testid="column-dialog-back" onClick={onClose}>
          <ArrowLeft />
        </Button>
        <span className="font-semibold">Columns</span>
        <span className="text-xs text-muted-foreground" data-testid="column-dialog-count">
          {visibleCount} of {entries.length} visible
          {virtualCount > 0 && ` · ${virtualCount} virtual`}
        </span>
        <div className="ml-auto flex items-center gap-2">
          <Button variant="ghost" size="sm" data-testid="column-reset" onClick={() => reset(target)}>
            Reset
          </Button>
          {formType === null && (
            <>
              <Button variant="outline" size="sm" data-testid="column-quick-jsonPath" onClick={() => setFormType("jsonPath")}>
                <Braces /> JSON Path
              </Button>
              <Button variant="outline" size="sm" data-testid="column-quick-header" onClick={() => setFormType("header")}>
                <Tag /> Header
              </Button>
            </>
          )}
          <Button size="sm" data-testid="column-add" onClick={() => setFormType(formType === null ? "jsonPath" : null)}>
            <Plus /> Add Column
          </Button>
        </div>
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto p-4">
        <div className="mx-auto flex max-w-3xl flex-col gap-1">
          {entries.map((entry, index) => (
            <ColumnRow
              key={entry.kind === "builtin" ? entry.columnId : entry.column.id}
              entry={entry}
              index={index}
              last={index === entries.length - 1}
              target={target}
              editing={entry.kind === "virtual" && entry.column.id === editingId}
              onEdit={(id) => setEditingId(id)}
            />
          ))}
          {formType !== null && <NewColumnForm type={formType} target={target} onClose={() => setFormType(null)} />}
        </div>
      </div>
    </div>
  );
}

interface ColumnRowProps {
  entry: ColumnEntry;
  index: number;
  last: boolean;
  target: ColumnLayoutTarget;
  editing: boolean;
  onEdit: (virtualColumnId: string | null) => void;
}

function ColumnRow({ entry, index, last, target, editing, onEdit }: ColumnRowProps) {
  const toggle = useSetAtom(toggleColumnVisibilityAtom);
  const move = useSetAtom(moveColumnAtom);
  const remove = useSetAtom(removeVirtualColumnAtom);
  const { label, description } = columnEntryText(entry);
  const virtual = entry.kind === "virtual" ? entry.column : null;
  return (
    <div className="flex items-center gap-2 rounded-md border bg-card px-2 py-1.5" data-testid="column-row" data-column={virtual ? virtual.id : entry.kind === "builtin" ? entry.columnId : ""}>
      <GripVertical className="size-4 text-muted-foreground/50" aria-hidden />
      <WithTooltip tip={entry.visible ? "Hide column" : "Show column"}>
        <Button variant="ghost" size="icon-sm" aria-label={entry.visible ? "Hide column" : "Show column"} data-testid="column-visibility" onClick={() => toggle({ ...target, index })}>
          {entry.visible ? <Eye /> : <EyeOff />}
        </Button>
      </WithTooltip>
      {editing && virtual ? (
        <EditColumnForm column={virtual} target={target} onDone={() => onEdit(null)} />
      ) : (
        <>
          <div className="min-w-0 flex-1">
            <div className="flex items-center gap-2">
              <span className={joinClasses("text-sm font-medium", !entry.visible && "text-muted-foreground line-through opacity-60")} data-testid="column-label">
                {label}
              </span>
              {virtual && (
                <span className="rounded bg-muted px-1.5 text-[10px] text-muted-foreground" data-testid="column-type-chip">
                  {virtualTypeLabel(virtual.type)}
                </span>
              )}
            </div>
            {description !== "" && <div className={joinClasses("truncate text-xs text-muted-foreground", virtual && "font-mono")}>{description}</div>}
          </div>
          <Button variant="ghost" size="icon-sm" aria-label="Move up" data-testid="column-up" disabled={index === 0} onClick={() => move({ ...target, index, direction: "up" })}>
            <ArrowUp />
          </Button>
          <Button variant="ghost" size="icon-sm" aria-label="Move down" data-testid="column-down" disabled={last} onClick={() => move({ ...target, index, direction: "down" })}>
            <ArrowDown />
          </Button>
          {virtual ? (
            <>
              <WithTooltip tip="Edit column">
                <Button variant="ghost" size="icon-sm" aria-label="Edit column" data-testid="column-edit" onClick={() => onEdit(virtual.id)}>
                  <Pencil />
                </Button>
              </WithTooltip>
              <WithTooltip tip="Remove column">
                <Button variant="ghost" size="icon-sm" aria-label="Remove column" data-testid="column-remove" onClick={() => remove({ ...target, virtualColumnId: virtual.id })}>
                  <Trash2 />
                </Button>
              </WithTooltip>
            </>
          ) : (
            <span className="w-[4.25rem]" aria-hidden />
          )}
        </>
      )}
    </div>
  );
}

function EditColumnForm({ column, target, onDone }: { column: VirtualColumn; target: ColumnLayoutTarget; onDone: () => void }) {
  const update = useSetAtom(updateVirtualColumnAtom);
  const [label, setLabel] = useState(column.label);
  const [expression, setExpression] = useState(column.expression);
  const ready = label.trim() !== "" && expression.trim() !== "";
  const save = () => {
    if (!ready) return;
    update({ ...target, virtualColumnId: column.id, label: label.trim(), expression: expression.trim() });
    onDone();
  };
  return (
    <div className="flex flex-1 items-center gap-2">
      <Input className="h-8" aria-label="Label" placeholder="Label" autoFocus value={label} data-testid="column-edit-label" onChange={(e) => setLabel(e.target.value)} />
      <Input
        className="h-8 font-mono"
        aria-label="Expression"
        placeholder="Expression"
        value={expression}
        data-testid="column-edit-expression"
        onChange={(e) => setExpression(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter") save();
          else if (e.key === "Escape") onDone();
        }}
      />
      <Button size="sm" disabled={!ready} data-testid="column-edit-save" onClick={save}>
        Save
      </Button>
      <Button variant="ghost" size="sm" onClick={onDone}>
        Cancel
      </Button>
    </div>
  );
}

function NewColumnForm({ type, target, onClose }: { type: ColumnType; target: ColumnLayoutTarget; onClose: () => void }) {
  const add = useSetAtom(addVirtualColumnAtom);
  const [label, setLabel] = useState("");
  const [expression, setExpression] = useState("");
  const ready = label.trim() !== "" && expression.trim() !== "";
  const Icon = typeIcon(type);
  const submit = () => {
    if (!ready) return;
    add({ ...target, column: { id: crypto.randomUUID(), label: label.trim(), expression: expression.trim(), type } });
    setLabel("");
    setExpression("");
    onClose();
  };
  return (
    <div className="mt-3 flex flex-col gap-2 rounded-md border border-dashed p-3" data-testid="column-new-form">
      <div className="flex items-center gap-2 text-sm font-medium">
        <Icon className="size-4" />
        New {virtualTypeLabel(type)} Column
      </div>
      <div className="flex items-center gap-2">
        <Input className="h-8" placeholder="Column label" autoFocus value={label} data-testid="column-new-label" onChange={(e) => setLabel(e.target.value)} />
        <Input
          className="h-8 font-mono"
          placeholder={type === "jsonPath" ? "user.name" : "x-correlation-id"}
          value={expression}
          data-testid="column-new-expression"
          onChange={(e) => setExpression(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter") submit();
            else if (e.key === "Escape") onClose();
          }}
        />
        <Button size="sm" disabled={!ready} data-testid="column-new-add" onClick={submit}>
          Add
        </Button>
        <Button variant="ghost" size="sm" onClick={onClose}>
          Cancel
        </Button>
      </div>
      <p className="text-xs text-muted-foreground">
        {type === "jsonPath"
          ? 'Dot-notation path into the JSON value, e.g. "user.address.city" or "items.0.id"'
          : 'Kafka header key to extract, e.g. "x-correlation-id" or "content-type"'}
      </p>
    </div>
  );
}
