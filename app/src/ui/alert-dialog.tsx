import * as React from "react";
import { AlertDialog as BaseAlertDialog } from "@base-ui/react/alert-dialog";
import { joinClasses } from "./joinClasses";
import { buttonClasses } from "./button";
import { modalPanelClasses, overlayClasses } from "./popupClasses";

export function AlertDialog(props: BaseAlertDialog.Root.Props) {
  return <BaseAlertDialog.Root {...props} />;
}

export function AlertDialogPortal(props: BaseAlertDialog.Portal.Props) {
  return <BaseAlertDialog.Portal data-slot="alert-dialog-portal" {...props} />;
}

export function AlertDialogOverlay({ className, ...props }: BaseAlertDialog.Backdrop.Props & { className?: string }) {
  return <BaseAlertDialog.Backdrop data-slot="alert-dialog-overlay" className={joinClasses(overlayClasses, className)} {...props} />;
}

export function AlertDialogContent({ className, children, ...props }: BaseAlertDialog.Popup.Props & { className?: string }) {
  return (
    <AlertDialogPortal>
      <AlertDialogOverlay />
      <BaseAlertDialog.Popup data-slot="alert-dialog-content" className={joinClasses(modalPanelClasses, className)} {...props}>
        {children}
      </BaseAlertDialog.Popup>
    </AlertDialogPortal>
  );
}

export function AlertDialogHeader({ className, ...props }: React.ComponentProps<"div">) {
  return (
    <div data-slot="alert-dialog-header" className={joinClasses("flex flex-col gap-2 text-center sm:text-left", className)} {...props} />
  );
}

export function AlertDialogFooter({ className, ...props }: React.ComponentProps<"div">) {
  return (
    <div
      data-slot="alert-dialog-footer"
      className={joinClasses("flex flex-col-reverse gap-2 sm:flex-row sm:justify-end", className)}
      {...props}
    />
  );
}

export function AlertDialogTitle({ className, ...props }: BaseAlertDialog.Title.Props & { className?: string }) {
  return (
    <BaseAlertDialog.Title data-slot="alert-dialog-title" className={joinClasses("text-lg font-semibold", className)} {...props} />
  );
}

export function AlertDialogDescription({ className, ...props }: BaseAlertDialog.Description.Props & { className?: string }) {
  return (
    <BaseAlertDialog.Description
      data-slot="alert-dialog-description"
      className={joinClasses("text-sm text-muted-foreground", className)}
      {...props}
    />
  );
}

/** The confirming button; closing is left to the caller's handler. */
export function AlertDialogAction({ className, ...props }: React.ComponentProps<"button">) {
  return <button type="button" className={buttonClasses("default", "default", className)} {...props} />;
}

/** The dismissing button: closes the dialog. */
export function AlertDialogCancel({ className, ...props }: BaseAlertDialog.Close.Props & { className?: string }) {
  return <BaseAlertDialog.Close className={buttonClasses("outline", "default", className)} {...props} />;
}
