import { Select as BaseSelect } from "@base-ui/react/select";
import { CheckIcon, ChevronDownIcon, ChevronUpIcon } from "lucide-react";
import { joinClasses } from "./joinClasses";
import { popupMotion } from "./popupClasses";

export const Select = BaseSelect.Root;

export function SelectValue({ className, ...props }: BaseSelect.Value.Props & { className?: string }) {
  return <BaseSelect.Value data-slot="select-value" className={joinClasses("data-placeholder:text-muted-foreground", className)} {...props} />;
}

export function SelectTrigger({
  className,
  size = "default",
  children,
  ...props
}: BaseSelect.Trigger.Props & { className?: string; size?: "default" | "sm" }) {
  return (
    <BaseSelect.Trigger
      data-slot="select-trigger"
      data-size={size}
      className={joinClasses(
        "flex w-fit items-center justify-between gap-2 rounded-md border border-input bg-transparent px-3 py-2 text-sm whitespace-nowrap shadow-xs transition-[color,box-shadow] outline-none",
        "focus-visible:border-ring focus-visible:ring-[3px] focus-visible:ring-ring/50 aria-invalid:border-destructive aria-invalid:ring-destructive/20",
        "disabled:pointer-events-none disabled:opacity-50 data-disabled:pointer-events-none data-disabled:opacity-50 data-[size=default]:h-9 data-[size=sm]:h-8 dark:bg-input/30",
        "[&_svg]:pointer-events-none [&_svg]:shrink-0 [&_svg:not([class*='size-'])]:size-4",
        className,
      )}
      {...props}
    >
      {children}
      <BaseSelect.Icon>
        <ChevronDownIcon className="size-4 opacity-50" />
      </BaseSelect.Icon>
    </BaseSelect.Trigger>
  );
}

export function SelectContent({ className, children, ...props }: BaseSelect.Popup.Props & { className?: string }) {
  return (
    <BaseSelect.Portal>
      <BaseSelect.Positioner data-slot="select-positioner" className="z-50 outline-none" sideOffset={5} alignItemWithTrigger={false}>
        <BaseSelect.Popup
          data-slot="select-content"
          className={joinClasses(
            "relative max-h-[var(--available-height)] min-w-[var(--anchor-width)] overflow-hidden rounded-md border bg-popover text-popover-foreground shadow-md outline-none",
            popupMotion,
            className,
          )}
          {...props}
        >
          <SelectScrollUpButton />
          <BaseSelect.List className="max-h-[var(--available-height)] overflow-y-auto p-1">{children}</BaseSelect.List>
          <SelectScrollDownButton />
        </BaseSelect.Popup>
      </BaseSelect.Positioner>
    </BaseSelect.Portal>
  );
}

export function SelectItem({ className, children, ...props }: BaseSelect.Item.Props & { className?: string }) {
  return (
    <BaseSelect.Item
      data-slot="select-item"
      className={joinClasses(
        "relative flex w-full cursor-default items-center gap-2 rounded-sm py-1.5 pr-8 pl-2 text-sm outline-hidden select-none data-highlighted:bg-accent data-highlighted:text-accent-foreground data-disabled:pointer-events-none data-disabled:opacity-50",
        className,
      )}
      {...props}
    >
      <span className="absolute right-2 flex size-3.5 items-center justify-center">
        <BaseSelect.ItemIndicator>
          <CheckIcon className="size-4" />
        </BaseSelect.ItemIndicator>
      </span>
      <BaseSelect.ItemText>{children}</BaseSelect.ItemText>
    </BaseSelect.Item>
  );
}

export function SelectScrollUpButton({ className, ...props }: BaseSelect.ScrollUpArrow.Props & { className?: string }) {
  return (
    <BaseSelect.ScrollUpArrow
      data-slot="select-scroll-up-button"
      className={joinClasses("absolute top-0 z-[1] flex w-full cursor-default items-center justify-center bg-popover py-1", className)}
      {...props}
    >
      <ChevronUpIcon className="size-4" />
    </BaseSelect.ScrollUpArrow>
  );
}

export function SelectScrollDownButton({ className, ...props }: BaseSelect.ScrollDownArrow.Props & { className?: string }) {
  return (
    <BaseSelect.ScrollDownArrow
      data-slot="select-scroll-down-button"
      className={joinClasses("absolute bottom-0 z-[1] flex w-full cursor-default items-center justify-center bg-popover py-1", className)}
      {...props}
    >
      <ChevronDownIcon className="size-4" />
    </BaseSelect.ScrollDownArrow>
  );
}
