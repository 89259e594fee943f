import { atom } from "jotai";
import { atomWithStorage } from "jotai/utils";

export type ThemeMode = "light" | "dark" | "system";
export type ResolvedTheme = "light" | "dark";

export const THEME_KEY = "orvane-theme";

function isThemeMode(value: unknown): value is ThemeMode {
  return value === "light" || value === "dark" || value === "system";
}

/** Reads a stored mode; anything missing, unparsable or unknown is "system". */
export function parseThemeMode(text: string | null): ThemeMode {
  if (text === null) return "system";
  try {
    const value: unknown = JSON.parse(text);
    return isThemeMode(value) ? value : "system";
  } catch {
    return "system";
  }
}

function safeStorage(): Storage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

const themeStorage = {
  getItem: (key: string, initial: ThemeMode): ThemeMode => {
    const storage = safeStorage();
    if (!storage) return initial;
    try {
      return parseThemeMode(storage.getItem(key));
    } catch {
      return initial;
    }
  },
  setItem: (key: string, value: ThemeMode) => {
    try {
      safeStorage()?.setItem(key, JSON.stringify(value));
    } catch (e) {
      console.error("Failed to store the theme:", e);
    }
  },
  removeItem: (key: string) => {
    try {
      safeStorage()?.removeItem(key);
    } catch {
      // nothing to undo
    }
  },
  // Another window of the same web view changed the mode.
  subscribe: (key: string, callback: (value: ThemeMode) => void) => {
    if (typeof window === "undefined") return () => {};
    const onStorage = (e: StorageEvent) => {
      if (e.key === key) callback(parseThemeMode(e.newValue));
    };
    window.addEventListener("storage", onStorage);
    return () => window.removeEventListener("storage", onStorage);
  },
};

export const themeAtom = atomWithStorage<ThemeMode>(THEME_KEY, "system", themeStorage, { getOnInit: true });

function systemPrefersDark(): boolean {
  return typeof window !== "undefined" && typeof window.matchMedia === "function" && window.matchMedia("(prefers-color-scheme: dark)").matches;
}

export function resolveTheme(mode: ThemeMode, prefersDark: () => boolean = systemPrefersDark): ResolvedTheme {
  if (mode === "system") return prefersDark() ? "dark" : "light";
  return mode;
}

/** The mode's theme; for "system" the system's scheme at the moment the mode was read. */
export const resolvedThemeAtom = atom<ResolvedTheme>((get) => resolveTheme(get(themeAtom)));
