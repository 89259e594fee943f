import { create } from "zustand";

export interface AppSettings {
  healthCheckIntervalSeconds: number;
  maxReconnectAttempts: number;
}

export const SETTINGS_KEY = "orvane-settings";

export const defaultSettings: AppSettings = { healthCheckIntervalSeconds: 30, maxReconnectAttempts: 3 };

/**
 * Reads the stored preferences: {"state": {...}, "version": 0}. Each stored field
 * that is a whole number overrides its default; anything unreadable, or another
 * version, leaves the defaults.
 */
export function readSettings(text: string | null): AppSettings {
  const settings = { ...defaultSettings };
  if (text === null) return settings;
  let stored: unknown;
  try {
    stored = JSON.parse(text);
  } catch {
    return settings;
  }
  if (typeof stored !== "object" || stored === null) return settings;
  const { state, version } = stored as { state?: unknown; version?: unknown };
  if (version !== 0 || typeof state !== "object" || state === null) return settings;
  for (const key of Object.keys(defaultSettings) as (keyof AppSettings)[]) {
    const value = (state as Record<string, unknown>)[key];
    if (typeof value === "number" && Number.isInteger(value)) settings[key] = value;
  }
  return settings;
}

function storedSettingsText(): string | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage.getItem(SETTINGS_KEY);
  } catch {
    return null;
  }
}

/** The page's preferences, read once at start; the page never writes them. */
export const useSettingsStore = create<AppSettings>()(() => readSettings(storedSettingsText()));
