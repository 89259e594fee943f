import { Bug, CircleX, Info, TriangleAlert, type LucideIcon } from "lucide-react";
import type { LogLevel } from "../bridge/types";
import { levelColors } from "./format";

export const levelIcons: Record<LogLevel, LucideIcon> = {
  debug: Bug,
  info: Info,
  warning: TriangleAlert,
  error: CircleX,
};

export function LevelIcon({ level, className = "size-3.5" }: { level: LogLevel; className?: string }) {
  const Icon = levelIcons[level];
  return <Icon className={className} style={{ color: levelColors[level] }} aria-hidden />;
}
