import { Fragment, useEffect, useMemo, useRef, useState } from "react";
import { ArrowLeft, Filter, X } from "lucide-react";
import { ConditionEditor, conditionKind } from "../conditions";
import type { AlertCondition, AlertDefinition, FilterType } from "../query/types";
import { Button, Input, Label, Select, SelectContent, SelectItem, SelectTrigger, SelectValue, WithTooltip } from "../ui";
import { AddConditionMenu } from "./AddConditionMenu";
import { type StartFrom, canSave, initialForm, isConditionComplete, newAlertCondition } from "./alertForm";

export interface AlertBuilderProps {
  clusterId: string;
  topics: string[];
  editingAlert: AlertDefinition | null;
  onSave: (name: string, topic: string, conditions: AlertCondition[], startFrom: StartFrom) => void;
  onCancel: () => void;
}

function ConditionCard({
  condition,
  onUpdate,
  onRemove,
}: {
  condition: AlertCondition;
  onUpdate: (changes: Partial<AlertCondition>) => void;
  onRemove: () => void;
}) {
  const kind = conditionKind(condition.type);
  const Icon = kind?.icon ?? Filter;
  const complete = isConditionComplete(condition);
  return (
    <div data-testid="condition-card" data-complete={complete} className="space-y-2 rounded-md border p-3">
      <div className="flex items-center gap-2 text-sm font-medium">
        <Icon className="size-4 text-muted-foreground" aria-hidden />
        <span>{kind?.label ?? condition.label}</span>
        {/* Save waits for every condition: say which one holds it back. */}
        {!complete && (
          <span data-testid="condition-incomplete" className="text-xs font-normal text-destructive">
            Incomplete
          </span>
        )}
        <WithTooltip tip="Remove condition">
          <Button variant="ghost" size="icon-sm" className="ml-auto" aria-label="Remove condition" data-testid="remove-condition" onClick={onRemove}>
            <X />
          </Button>
        </WithTooltip>
      </div>
      <ConditionEditor condition={condition} onUpdate={onUpdate} partitionClassName="w-[140px]" />
    </div>
  );
}

/** The form that creates or edits an alert built from conditions. */
export function AlertBuilder({ topics, editingAlert, onSave, onCancel }: AlertBuilderProps) {
  const [form, setForm] = useState(() => initialForm(editingAlert));
  const nameRef = useRef<HTMLInputElement>(null);
  useEffect(() => nameRef.current?.focus(), []);

  // An edited alert keeps its topic on offer even when the cluster no longer lists it.
  const topicChoices = useMemo(
    () => (form.topic !== null && !topics.includes(form.topic) ? [form.topic, ...topics] : topics),
    [form.topic, topics],
  );
  const savable = canSave(form);
  const editing = editingAlert !== null;

  const update = (id: string, changes: Partial<AlertCondition>) =>
    setForm((f) => ({ ...f, conditions: f.conditions.map((c) => (c.id === id ? { ...c, ...changes } : c)) }));
  const remove = (id: string) => setForm((f) => ({ ...f, conditions: f.conditions.filter((c) => c.id !== id) }));
  const add = (kind: FilterType) => {
    setForm((f) => ({ ...f, conditions: [...f.conditions, newAlertCondition(kind)] }));
  };
  const save = () => {
    if (!savable || form.topic === null) return;
    onSave(form.name.trim(), form.topic, form.conditions, form.startFrom);
  };

  return (
    <div data-testid="alert-builder" className="flex h-full flex-col overflow-hidden">
      <div className="flex items-center gap-2 border-b px-4 py-2">
        <Button variant="ghost" size="icon-sm" aria-label="Back" data-testid="alert-builder-back" onClick={onCancel}>
          <ArrowLeft />
        </Button>
        <h2 className="text-lg font-semibold">{editing ? "Edit Alert" : "Create Alert"}</h2>
        <div className="ml-auto flex items-center gap-2">
          <Button variant="outline" size="sm" data-testid="alert-builder-cancel" onClick={onCancel}>
            Cancel
          </Button>
          <Button size="sm" data-testid="alert-builder-save" disabled={!savable} onClick={save}>
            {editing ? "Save" : "Create"}
          </Button>
        </div>
      </div>
      <div className="flex-1 space-y-5 overflow-y-auto p-4">
        <div className="space-y-1.5">
          <Label htmlFor="alert-name">Alert Name</Label>
          <Input
            id="alert-name"
            ref={nameRef}
            data-testid="alert-name"
            placeholder="e.g., Error Messages"
            value={form.name}
            onChange={(e) => setForm((f) => ({ ...f, name: e.target.value }))}
          />
        </div>
        <div className="space-y-1.5">
          <Label>Topic</Label>
          <Select<string>
            items={topicChoices.map((t) => ({ value: t, label: t }))}
            value={form.topic}
            onValueChange={(topic) => topic !== null && setForm((f) => ({ ...f, topic }))}
          >
            <SelectTrigger className="w-full" data-testid="alert-topic" aria-label="Topic">
              <SelectValue placeholder="Select a topic..." />
            </SelectTrigger>
            <SelectContent>
              {topicChoices.map((t) => (
                <SelectItem key={t} value={t} data-testid="alert-topic-option" data-topic={t}>
                  {t}
                </SelectItem>
              ))}
            </SelectContent>
          </Select>
        </div>
        <div className="space-y-1.5">
          <Label>Start From</Label>
          <div className="flex gap-2">
            {(["latest", "earliest"] as const).map((s) => (
              <Button
                key={s}
                size="sm"
                variant={form.startFrom === s ? "default" : "outline"}
                aria-pressed={form.startFrom === s}
                data-testid={`alert-start-${s}`}
                onClick={() => setForm((f) => ({ ...f, startFrom: s }))}
              >
                {s === "latest" ? "Latest" : "Earliest"}
              </Button>
            ))}
          </div>
        </div>
        <div className="space-y-2">
          <div className="flex items-center gap-2">
            <Label>
              Conditions
              {form.conditions.length > 0 && <span className="text-muted-foreground"> ({form.conditions.length})</span>}
            </Label>
            <div className="ml-auto">
              <AddConditionMenu onAdd={add} />
            </div>
          </div>
          {form.conditions.length === 0 ? (
            <div className="rounded-md border border-dashed p-6 text-center">
              <p className="text-sm font-medium">No conditions yet</p>
              <p className="text-xs text-muted-foreground">Add conditions to define when this alert triggers</p>
            </div>
          ) : (
            <>
              {form.conditions.map((c, i) => (
                <Fragment key={c.id}>
                  {i > 0 && (
                    <div className="flex items-center gap-2 text-xs font-semibold text-muted-foreground" aria-hidden>
                      <span className="flex-1 border-t border-dashed" />
                      AND
                      <span className="flex-1 border-t border-dashed" />
                    </div>
                  )}
                  <ConditionCard condition={c} onUpdate={(changes) => update(c.id, changes)} onRemove={() => remove(c.id)} />
                </Fragment>
              ))}
              <p className="text-xs text-muted-foreground">
                All conditions are combined with AND — a message must match every condition to trigger the alert.
              </p>
            </>
          )}
        </div>
      </div>
    </div>
  );
}
