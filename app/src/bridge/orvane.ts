// The shell injects `window.orvane` before the page's script runs.
export interface OrvaneBridge {
  invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T>;
  listen<T = unknown>(event: string, handler: (payload: T) => void): Promise<() => void>;
  window: {
    minimize(): Promise<void>;
    toggleMaximize(): Promise<void>;
    close(): Promise<void>;
    startDragging(): Promise<void>;
  };
  dialog: {
    save(options: { defaultPath?: string; filters?: { name: string; extensions: string[] }[] }): Promise<string | null>;
  };
}

declare global {
  interface Window {
    orvane?: OrvaneBridge;
  }
}

export function bridge(): OrvaneBridge {
  const b = window.orvane;
  if (!b) throw new Error("The Orvane shell bridge is not available");
  return b;
}
