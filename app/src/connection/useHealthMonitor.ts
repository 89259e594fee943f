import { useEffect } from "react";
import { useSettingsStore } from "../settings/settingsStore";
import { createHealthLoop } from "./healthLoop";

// Failure counts live for the page's life, across changes of the interval.
const loop = createHealthLoop();

/** Mounted once by the app body: runs the health loop while it is mounted. */
export function useHealthMonitor(): void {
  const interval = useSettingsStore((s) => s.healthCheckIntervalSeconds);
  useEffect(() => {
    loop.start(interval);
    return () => loop.stop();
  }, [interval]);
}
