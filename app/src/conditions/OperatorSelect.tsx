import { Button, DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger, joinClasses } from "../ui";
import type { TextMatchOperator } from "../query/types";
import { operatorLabel, shownOperator, textOperators } from "./kinds";

export interface OperatorSelectProps {
  value: TextMatchOperator | undefined;
  onChange: (operator: TextMatchOperator) => void;
  disabled?: boolean;
}

export function OperatorSelect({ value, onChange, disabled }: OperatorSelectProps) {
  const current = shownOperator(value);
  return (
    <DropdownMenu>
      <DropdownMenuTrigger
        disabled={disabled}
        render={<Button variant="outline" size="sm" className="min-w-28 justify-between font-mono text-xs" data-testid="operator-select" />}
      >
        {operatorLabel(current)} <span aria-hidden>▾</span>
      </DropdownMenuTrigger>
      <DropdownMenuContent>
        {textOperators.map((o) => (
          <DropdownMenuItem
            key={o.operator}
            data-testid={`operator-${o.operator}`}
            className={joinClasses("font-mono text-xs", o.operator === current && "bg-accent font-semibold")}
            onClick={() => onChange(o.operator)}
          >
            {o.label}
          </DropdownMenuItem>
        ))}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
