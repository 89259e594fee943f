// Covers the browser while open; every edit goes to the tab's filter list at
// once, so the view follows each keystroke.
import { useAtomValue, useSetAtom } from "jotai";
import { ArrowLeft, Braces, Columns3, Filter, Plus, Tag, Trash2 } from "lucide-react";
import { ConditionEditor, conditionKind, conditionKinds, filterDefaults, newCondition } from "../../conditions";
import { newFilterId } from "../../query/filters";
import type { MessageFilter } from "../../query/types";
import { Button, DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger, WithTooltip, joinClasses } from "../../ui";
import { visibleColumnsAtom, type VirtualColumn } from "../columnLayout";
import { addFilterAtom, clearFiltersAtom, removeFilterAtom, tabFiltersAtom, toggleFilterAtom, updateFilterAtom } from "../tabAtoms";
import { filterFromColumn } from "./chipText";

export interface FilterDialogProps {
  tabId: string;
  open: boolean;
  onClose: () => void;
}

export function FilterDialog({ tabId, open, onClose }: FilterDialogProps) {
  const filters = useAtomValue(tabFiltersAtom(tabId));
  const visible = useAtomValue(visibleColumnsAtom(tabId));
  const addFilter = useSetAtom(addFilterAtom);
  const clearFilters = useSetAtom(clearFiltersAtom);
  if (!open) return null;
  const virtualColumns: VirtualColumn[] = visible.flatMap((c) => (c.kind === "virtual" ? [c.column] : []));
  const enabled = filters.filter((f) => f.enabled).length;
  const add = (filter: MessageFilter) => addFilter({ tabId, filter });

  return (
    <div className="absolute inset-0 z-30 flex flex-col bg-background" data-testid="filter-dialog">
      <div className="flex h-11 shrink-0 items-center gap-2 border-b px-3">
        <Button variant="ghost" size="icon-sm" aria-label="Back" data-testid="filter-dialog-back" onClick={onClose}>
          <ArrowLeft />
        </Button>
        <span className="font-semibold">Filters</span>
        {filters.length > 0 && (
          <span className="text-xs text-muted-foreground" data-testid="filter-dialog-active">
            {enabled} of {filters.length} active
          </span>
        )}
        <div className="ml-auto flex items-center gap-2">
          {filters.length > 0 && (
            <Button variant="ghost" size="sm" data-testid="filter-clear-all" onClick={() => clearFilters(tabId)}>
              Clear all
            </Button>
          )}
          {virtualColumns.length > 0 && (
            <DropdownMenu>
              <DropdownMenuTrigger render={<Button variant="outline" size="sm" data-testid="filter-from-column" />}>
                <Columns3 /> From Column
              </DropdownMenuTrigger>
              <DropdownMenuContent align="end">
                {virtualColumns.map((c) => (
                  <DropdownMenuItem key={c.id} data-testid="filter-column-entry" onClick={() => add(filterFromColumn(c, newFilterId()))}>
                    {c.type === "jsonPath" ? <Braces /> : <Tag />}
                    <span>{c.label}</span>
                    <span className="ml-auto font-mono text-xs text-muted-foreground">{c.expression}</span>
                  </DropdownMenuItem>
                ))}
              </DropdownMenuContent>
            </DropdownMenu>
          )}
          <DropdownMenu>
            <DropdownMenuTrigger render={<Button size="sm" data-testid="filter-add" />}>
              <Plus /> Add Filter
            </DropdownMenuTrigger>
            <DropdownMenuContent align="end">
              {conditionKinds.map((k) => (
                <DropdownMenuItem
                  key={k.kind}
                  data-testid={`filter-kind-${k.kind}`}
                  onClick={() => add(newCondition(k.kind, newFilterId(), filterDefaults))}
                >
                  <k.icon />
                  <div className="flex flex-col">
                    <span>{k.label}</span>
                    <span className="text-xs text-muted-foreground">{k.description}</span>
                  </div>
                </DropdownMenuItem>
              ))}
            </DropdownMenuContent>
          </DropdownMenu>
        </div>
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto p-4">
        {filters.length === 0 ? (
          <div className="flex h-full flex-col items-center justify-center gap-1 text-sm text-muted-foreground">
            <Filter className="mb-2 size-8 opacity-40" />
            <p className="font-medium text-foreground">No filters configured</p>
            <p>Add filters to narrow down messages</p>
          </div>
        ) : (
          <div className="mx-auto flex max-w-3xl flex-col gap-3">
            {filters.map((f) => (
              <FilterCard key={f.id} tabId={tabId} filter={f} />
            ))}
          </div>
        )}
      </div>
    </div>
  );
}

function FilterCard({ tabId, filter }: { tabId: string; filter: MessageFilter }) {
  const toggle = useSetAtom(toggleFilterAtom);
  const update = useSetAtom(updateFilterAtom);
  const remove = useSetAtom(removeFilterAtom);
  const kind = conditionKind(filter.type);
  const Icon = kind?.icon ?? Filter;
  return (
    <div className="rounded-lg border bg-card p-3" data-testid="filter-card" data-kind={filter.type}>
      <div className="mb-2 flex items-center gap-2">
        <WithTooltip tip={filter.enabled ? "Disable filter" : "Enable filter"}>
          <button
            type="button"
            data-testid="filter-card-toggle"
            aria-pressed={filter.enabled}
            className={joinClasses(
              "flex items-center gap-1.5 rounded-md px-2 py-1 text-sm font-medium",
              filter.enabled ? "bg-primary/10 text-primary" : "text-muted-foreground",
            )}
            onClick={() => toggle({ tabId, filterId: filter.id })}
          >
            <Icon className="size-4" />
            {kind?.label ?? filter.type}
          </button>
        </WithTooltip>
        {!filter.enabled && <span className="text-xs text-muted-foreground italic">disabled</span>}
        <WithTooltip tip="Remove filter">
          <Button
            variant="ghost"
            size="icon-sm"
            className="ml-auto"
            aria-label="Remove filter"
            data-testid="filter-card-remove"
            onClick={() => remove({ tabId, filterId: filter.id })}
          >
            <Trash2 />
          </Button>
        </WithTooltip>
      </div>
      <ConditionEditor condition={filter} disabled={!filter.enabled} onUpdate={(updates) => update({ tabId, filterId: filter.id, updates })} />
    </div>
  );
}
