import { FileText, LayoutDashboard, Server, Settings, Users, type LucideIcon } from "lucide-react";

const drawn: Record<string, LucideIcon> = { FileText, Users, Server, LayoutDashboard, Settings };

/** The strip draws five icons; any other name is drawn as FileText. */
export function TabIcon({ name, className }: { name: string; className?: string }) {
  const Icon = Object.hasOwn(drawn, name) ? drawn[name] : FileText;
  return <Icon className={className} aria-hidden />;
}
