import type * as React from "react";
import { Loader2 } from "lucide-react";
import { Button, joinClasses } from "../ui";

/** A view's centred stand-in: not connected, loading, or a failure with a way to try again. */
export function CenteredState({ icon, children, testId = "view-state" }: { icon?: React.ReactNode; children: React.ReactNode; testId?: string }) {
  return (
    <div data-testid={testId} className="flex h-full flex-col items-center justify-center gap-3 p-6 text-center text-sm text-muted-foreground">
      {icon}
      {children}
    </div>
  );
}

export function Loading({ text }: { text: string }) {
  return <CenteredState icon={<Loader2 className="size-6 animate-spin" aria-hidden />}>{text}</CenteredState>;
}

export function ErrorWithRetry({ text, onRetry }: { text: string; onRetry: () => void }) {
  return (
    <CenteredState testId="view-error">
      <p data-testid="view-error-text" className="max-w-xl break-words text-destructive">
        {text}
      </p>
      <Button variant="outline" size="sm" onClick={onRetry}>
        Retry
      </Button>
    </CenteredState>
  );
}

export function Section({ title, children, action, testId }: { title: React.ReactNode; children: React.ReactNode; action?: React.ReactNode; testId?: string }) {
  return (
    <section data-testid={testId} className="space-y-2">
      <div className="flex items-center justify-between gap-2">
        <h3 className="text-sm font-semibold">{title}</h3>
        {action}
      </div>
      {children}
    </section>
  );
}

export function Field({ label, children, className }: { label: string; children: React.ReactNode; className?: string }) {
  return (
    <div className={joinClasses("rounded-md border bg-card p-3", className)}>
      <div className="text-xs text-muted-foreground">{label}</div>
      <div data-testid={`field-${label}`} className="mt-1 truncate text-sm font-medium">
        {children}
      </div>
    </div>
  );
}

export function Chip({ children, title }: { children: React.ReactNode; title?: string }) {
  return (
    <span title={title} className="inline-flex items-center rounded-md border bg-muted/50 px-2 py-0.5 font-mono text-xs">
      {children}
    </span>
  );
}

export const codeClasses = "rounded bg-muted px-1.5 py-0.5 font-mono text-xs";
