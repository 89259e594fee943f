import * as React from "react";
import { Dialog as BaseDialog } from "@base-ui/react/dialog";
import { X } from "lucide-react";
import { joinClasses } from "./joinClasses";
import { modalPanelClasses, overlayClasses } from "./popupClasses";

export function Dialog(props: BaseDialog.Root.Props) {
  return <BaseDialog.Root {...props} />;
}

export function DialogTrigger(props: BaseDialog.Trigger.Props) {
  return <BaseDialog.Trigger data-slot="dialog-trigger" {...props} />;
}

export function DialogPortal(props: BaseDialog.Portal.Props) {
  return <BaseDialog.Portal data-slot="dialog-portal" {...props} />;
}

export function DialogOverlay({ className, ...props }: BaseDialog.Backdrop.Props & { className?: string }) {
  return <BaseDialog.Backdrop data-slot="dialog-overlay" className={joinClasses(overlayClasses, className)} {...props} />;
}

export function DialogClose(props: BaseDialog.Close.Props) {
  return <BaseDialog.Close data-slot="dialog-close" {...props} />;
}

export function DialogContent({
  className,
  children,
  showCloseButton = true,
  ...props
}: BaseDialog.Popup.Props & { className?: string; showCloseButton?: boolean }) {
  return (
    <DialogPortal>
      <DialogOverlay />
      <BaseDialog.Popup data-slot="dialog-content" className={joinClasses(modalPanelClasses, className)} {...props}>
        {children}
        {showCloseButton && (
          <BaseDialog.Close
            data-slot="dialog-close"
            className="absolute top-4 right-4 rounded-xs opacity-70 transition-opacity hover:opacity-100 focus:outline-hidden focus-visible:ring-[3px] focus-visible:ring-ring/50 [&_svg]:size-4"
          >
            <X />
            <span className="sr-only">Close</span>
          </BaseDialog.Close>
        )}
      </BaseDialog.Popup>
    </DialogPortal>
  );
}

export function DialogHeader({ className, ...props }: React.ComponentProps<"div">) {
  return <div data-slot="dialog-header" className={joinClasses("flex flex-col gap-2 text-center sm:text-left", className)} {...props} />;
}

export function DialogFooter({ className, ...props }: React.ComponentProps<"div">) {
  return (
    <div
      data-slot="dialog-footer"
      className={joinClasses("flex flex-col-reverse gap-2 sm:flex-row sm:justify-end", className)}
      {...props}
    />
  );
}

export function DialogTitle({ className, ...props }: BaseDialog.Title.Props & { className?: string }) {
  return <BaseDialog.Title data-slot="dialog-title" className={joinClasses("text-lg leading-none font-semibold", className)} {...props} />;
}

export function DialogDescription({ className, ...props }: BaseDialog.Description.Props & { className?: string }) {
  return (
    <BaseDialog.Description
      data-slot="dialog-description"
      className={joinClasses("text-sm text-muted-foreground", className)}
      {...props}
    />
  );
}
