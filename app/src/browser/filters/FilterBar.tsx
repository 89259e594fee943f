// The strip of filter chips under the browser's controls.
import { useAtomValue, useSetAtom } from "jotai";
import { Filter, Plus } from "lucide-react";
import { conditionKind } from "../../conditions";
import { Button, WithTooltip, joinClasses } from "../../ui";
import { tabFiltersAtom, toggleFilterAtom } from "../tabAtoms";
import { chipText } from "./chipText";

export interface FilterBarProps {
  tabId: string;
  onOpenDialog: () => void;
}

export function FilterBar({ tabId, onOpenDialog }: FilterBarProps) {
  const filters = useAtomValue(tabFiltersAtom(tabId));
  const toggle = useSetAtom(toggleFilterAtom);
  const enabled = filters.filter((f) => f.enabled).length;
  return (
    <div className="flex min-h-9 shrink-0 items-center gap-1.5 overflow-x-auto border-b px-3 py-1 text-xs" data-testid="filter-bar">
      <span className="flex items-center gap-1 text-muted-foreground">
        <Filter className="size-3.5" />
        Filters
        {enabled > 0 && (
          <span className="rounded bg-primary/15 px-1 font-medium text-primary" data-testid="filter-bar-enabled">
            {enabled}
          </span>
        )}
      </span>
      {filters.map((f) => {
        const Icon = conditionKind(f.type)?.icon ?? Filter;
        return (
          <WithTooltip key={f.id} tip={f.enabled ? "Disable filter" : "Enable filter"}>
            <button
              type="button"
              data-testid="filter-chip"
              aria-pressed={f.enabled}
              className={joinClasses(
                "flex shrink-0 items-center gap-1 rounded-full border px-2 py-0.5",
                f.enabled ? "border-primary/40 bg-primary/10 text-primary" : "text-muted-foreground line-through opacity-60",
              )}
              onClick={() => toggle({ tabId, filterId: f.id })}
            >
              <Icon className="size-3" />
              <span className="max-w-[150px] truncate font-mono">{chipText(f)}</span>
            </button>
          </WithTooltip>
        );
      })}
      <WithTooltip tip="Add filter">
        <Button variant="ghost" size="icon-sm" className="ml-auto size-6" aria-label="Add filter" data-testid="filter-bar-add" onClick={onOpenDialog}>
          <Plus />
        </Button>
      </WithTooltip>
    </div>
  );
}
