import * as React from "react";
import { Tooltip as BaseTooltip } from "@base-ui/react/tooltip";
import { joinClasses } from "./joinClasses";
import { popupMotion, wrapText } from "./popupClasses";

export function TooltipProvider({ delay = 0, ...props }: BaseTooltip.Provider.Props) {
  return <BaseTooltip.Provider delay={delay} {...props} />;
}

export function Tooltip(props: BaseTooltip.Root.Props) {
  return <BaseTooltip.Root {...props} />;
}

export function TooltipTrigger(props: BaseTooltip.Trigger.Props) {
  return <BaseTooltip.Trigger data-slot="tooltip-trigger" {...props} />;
}

export function TooltipContent({
  className,
  sideOffset = 8,
  side = "top",
  children,
  ...props
}: BaseTooltip.Popup.Props & { className?: string; sideOffset?: number; side?: BaseTooltip.Positioner.Props["side"] }) {
  return (
    <BaseTooltip.Portal>
      <BaseTooltip.Positioner data-slot="tooltip-positioner" className="z-50" sideOffset={sideOffset} side={side}>
        <BaseTooltip.Popup
          data-slot="tooltip-content"
          className={joinClasses(
            "w-fit max-w-[min(28rem,calc(100vw-1rem))] rounded-md bg-primary px-3 py-1.5 text-xs text-balance text-primary-foreground",
            wrapText,
            popupMotion,
            className,
          )}
          {...props}
        >
          {children}
          <BaseTooltip.Arrow
            data-slot="tooltip-arrow"
            className="size-2.5 rotate-45 rounded-[2px] bg-primary data-[side=bottom]:-top-1 data-[side=left]:-right-1 data-[side=right]:-left-1 data-[side=top]:-bottom-1"
          />
        </BaseTooltip.Popup>
      </BaseTooltip.Positioner>
    </BaseTooltip.Portal>
  );
}

/** A trigger with a one-line tip: the common case, kept short at call sites. */
export function WithTooltip({ tip, side, children }: { tip: React.ReactNode; side?: BaseTooltip.Positioner.Props["side"]; children: React.ReactElement }) {
  return (
    <Tooltip>
      <TooltipTrigger render={children} />
      <TooltipContent side={side}>{tip}</TooltipContent>
    </Tooltip>
  );
}
