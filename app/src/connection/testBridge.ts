// A fake shell bridge for tests: answers commands by name and records every call.
import { vi } from "vitest";
import type { PageCluster } from "../stores/clusterStore";

export type Handler = (args: Record<string, unknown>) => unknown;

export function fakeBridge(handlers: Record<string, Handler>) {
  const calls: { command: string; args: Record<string, unknown> }[] = [];
  const invoke = vi.fn(async (command: string, args: Record<string, unknown> = {}) => {
    calls.push({ command, args });
    const handler = handlers[command];
    if (!handler) throw { code: "INTERNAL_ERROR", message: `no handler for ${command}` };
    return handler(args);
  });
  if (typeof window !== "undefined") (window as { orvane?: unknown }).orvane = { invoke };
  else vi.stubGlobal("window", { orvane: { invoke } });
  return {
    calls,
    invoke,
    handlers,
    count: (command: string) => calls.filter((c) => c.command === command).length,
    argsOf: (command: string) => calls.filter((c) => c.command === command).map((c) => c.args),
  };
}

export function cluster(id: string, fields: Partial<PageCluster> = {}): PageCluster {
  return {
    id,
    name: `Cluster ${id}`,
    bootstrapServers: ["127.0.0.1:9092"],
    authMethod: "NONE",
    authConfig: { type: "None" },
    useTls: false,
    readOnly: false,
    createdAt: "2025-01-01T00:00:00Z",
    updatedAt: "2025-01-01T00:00:00Z",
    ...fields,
  };
}

/** Never settles: a call the backend does not answer. */
export const hang = () => new Promise<never>(() => {});
