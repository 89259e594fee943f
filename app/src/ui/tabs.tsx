import { Tabs as BaseTabs } from "@base-ui/react/tabs";
import { joinClasses } from "./joinClasses";

export function Tabs({ className, ...props }: BaseTabs.Root.Props & { className?: string }) {
  return <BaseTabs.Root data-slot="tabs" className={joinClasses("flex flex-col gap-2", className)} {...props} />;
}

export function TabsList({ className, ...props }: BaseTabs.List.Props & { className?: string }) {
  return (
    <BaseTabs.List
      data-slot="tabs-list"
      className={joinClasses("inline-flex h-9 w-fit items-center justify-center rounded-lg bg-muted p-[3px] text-muted-foreground", className)}
      {...props}
    />
  );
}

export function TabsTrigger({ className, ...props }: BaseTabs.Tab.Props & { className?: string }) {
  return (
    <BaseTabs.Tab
      data-slot="tabs-trigger"
      className={joinClasses(
        "inline-flex h-[calc(100%-1px)] flex-1 items-center justify-center gap-1.5 rounded-md border border-transparent px-2 py-1 text-sm font-medium whitespace-nowrap text-foreground transition-[color,box-shadow] dark:text-muted-foreground",
        "focus-visible:border-ring focus-visible:ring-[3px] focus-visible:ring-ring/50 focus-visible:outline-1 disabled:pointer-events-none disabled:opacity-50",
        "data-active:bg-background data-active:shadow-sm dark:data-active:border-input dark:data-active:bg-input/30 dark:data-active:text-foreground",
        "[&_svg]:pointer-events-none [&_svg]:shrink-0 [&_svg:not([class*='size-'])]:size-4",
        className,
      )}
      {...props}
    />
  );
}

export function TabsContent({ className, ...props }: BaseTabs.Panel.Props & { className?: string }) {
  return <BaseTabs.Panel data-slot="tabs-content" className={joinClasses("flex-1 outline-none", className)} {...props} />;
}
