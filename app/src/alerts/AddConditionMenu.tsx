import { Plus } from "lucide-react";
import { conditionKinds } from "../conditions";
import type { FilterType } from "../query/types";
import { Button, DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "../ui";

/** "Add Condition" and its menu of condition kinds; a choice or a click outside closes it. */
export function AddConditionMenu({ onAdd }: { onAdd: (kind: FilterType) => void }) {
  return (
    // Not modal: the backdrop of a modal menu was seen staying over the form
    // after the menu closed, leaving Save unclickable.
    <DropdownMenu modal={false}>
      <DropdownMenuTrigger render={<Button variant="outline" size="sm" data-testid="add-condition" />}>
        <Plus /> Add Condition
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end" className="w-72">
        {conditionKinds.map(({ kind, label, description, icon: Icon }) => (
          <DropdownMenuItem key={kind} data-testid={`condition-kind-${kind}`} onClick={() => onAdd(kind)}>
            <Icon className="text-muted-foreground" />
            <span className="flex flex-col">
              <span className="font-medium">{label}</span>
              <span className="text-xs text-muted-foreground">{description}</span>
            </span>
          </DropdownMenuItem>
        ))}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
