// The page's health loop: checks every connected cluster at a fixed interval,
// marks a failing one reconnecting, tries to reconnect it and finally gives up.
import { kafkaConnect, kafkaHealthCheck } from "../bridge/commands";
import { useClusterStore } from "../stores/clusterStore";
import { useSettingsStore } from "../settings/settingsStore";
import { pageLog } from "./pageLog";
import { readStoredPassword } from "./storedCredentials";

export const HEALTH_CHECK_TIMEOUT_MS = 10000;
export const FIRST_CHECK_DELAY_MS = 5000;

const CATEGORY = "health-check";

/** Rejects with "Health check timeout" when the answer takes longer than the limit; a late answer is ignored. */
function withTimeout<T>(call: Promise<T>, ms: number): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("Health check timeout")), ms);
    call.then(
      (v) => {
        clearTimeout(timer);
        resolve(v);
      },
      (e) => {
        clearTimeout(timer);
        reject(e);
      },
    );
  });
}

const isChecked = (clusterId: string) => {
  const status = useClusterStore.getState().connectionStates[clusterId]?.status;
  return status === "connected" || status === "reconnecting";
};

const nameOf = (clusterId: string) => useClusterStore.getState().clusters.find((c) => c.id === clusterId)?.name ?? clusterId;

/** One reconnect attempt with the stored password when the cluster needs one; true only on success. */
export async function tryReconnect(clusterId: string): Promise<boolean> {
  const cluster = useClusterStore.getState().clusters.find((c) => c.id === clusterId);
  if (!cluster) return false;
  let password: string | undefined;
  try {
    if (cluster.authMethod !== "NONE") {
      if (!cluster.hasStoredCredential) return false;
      password = await readStoredPassword(clusterId);
    }
    const answer = await kafkaConnect({ clusterId, password });
    return answer.success === true;
  } catch {
    return false;
  }
}

export interface HealthLoop {
  /** Stops earlier timers; runs a cycle every interval and one 5 s from now, none at all for 0 or less. */
  start(intervalSeconds: number): void;
  stop(): void;
  /** One cycle over the connected and reconnecting clusters; settles when every check has. */
  cycle(): Promise<void>;
}

export function createHealthLoop(): HealthLoop {
  const failures = new Map<string, number>();
  // A slow check or reconnect must not be joined by the next cycle's one for the same cluster.
  const inFlight = new Set<string>();
  let intervalTimer: ReturnType<typeof setInterval> | undefined;
  let firstTimer: ReturnType<typeof setTimeout> | undefined;

  async function check(clusterId: string): Promise<void> {
    const started = Date.now();
    let latencyMs = 0;
    let failure: string | null = null;
    try {
      latencyMs = (await withTimeout(kafkaHealthCheck(clusterId), HEALTH_CHECK_TIMEOUT_MS)).latencyMs;
    } catch (e) {
      failure = e instanceof Error ? e.message : "Connection lost";
    }
    const durationMs = Date.now() - started;
    // Disconnected or removed by the user while the check ran: its outcome no longer applies.
    if (!isChecked(clusterId)) {
      failures.delete(clusterId);
      return;
    }
    const store = useClusterStore.getState();
    const name = nameOf(clusterId);

    if (failure === null) {
      failures.delete(clusterId);
      if (store.connectionStates[clusterId]?.status === "reconnecting") {
        store.updateClusterConnectionStatus(clusterId, "connected");
        pageLog("info", `Reconnected to ${name}`, { category: CATEGORY, durationMs });
      } else {
        pageLog("debug", `Health check OK: ${name}`, {
          category: CATEGORY,
          durationMs,
          details: `Cluster: ${name}\nLatency: ${latencyMs}ms`,
        });
      }
      return;
    }

    const count = (failures.get(clusterId) ?? 0) + 1;
    failures.set(clusterId, count);
    const max = useSettingsStore.getState().maxReconnectAttempts;
    if (max > 0 && count <= max) {
      store.updateClusterConnectionStatus(clusterId, "reconnecting", failure, count);
      pageLog("warning", `Health check failed for ${name} (${count}/${max}), reconnecting...`, {
        category: CATEGORY,
        durationMs,
        details: `Error: ${failure}`,
      });
      if (!(await tryReconnect(clusterId))) return;
      // The user may have disconnected while the attempt ran.
      if (useClusterStore.getState().connectionStates[clusterId]?.status !== "reconnecting") return;
      failures.delete(clusterId);
      const current = useClusterStore.getState().connectionStates[clusterId];
      useClusterStore.getState().setConnectionState(clusterId, {
        clusterId,
        status: "connected",
        connectedAt: current?.connectedAt ?? new Date().toISOString(),
        ...(current?.brokerCount !== undefined && { brokerCount: current.brokerCount }),
        ...(current?.controllerId !== undefined && { controllerId: current.controllerId }),
      });
      pageLog("info", `Reconnected to ${nameOf(clusterId)}`, { category: CATEGORY });
      return;
    }

    failures.delete(clusterId);
    store.updateClusterConnectionStatus(
      clusterId,
      "disconnected",
      max > 0 ? `Connection lost after ${max} reconnect attempt(s): ${failure}` : `Connection lost: ${failure}`,
    );
    pageLog("error", `Connection to ${name} lost${max > 0 ? ` (${max} retries exhausted)` : ""}`, {
      category: CATEGORY,
      durationMs,
      details: `Error: ${failure}`,
    });
  }

  async function guarded(clusterId: string): Promise<void> {
    inFlight.add(clusterId);
    try {
      await check(clusterId);
    } finally {
      inFlight.delete(clusterId);
    }
  }

  async function cycle(): Promise<void> {
    const ids = Object.values(useClusterStore.getState().connectionStates)
      .filter((s) => (s.status === "connected" || s.status === "reconnecting") && !inFlight.has(s.clusterId))
      .map((s) => s.clusterId);
    if (ids.length === 0) return;
    await Promise.allSettled(ids.map(guarded));
  }

  function stop() {
    if (intervalTimer !== undefined) clearInterval(intervalTimer);
    if (firstTimer !== undefined) clearTimeout(firstTimer);
    intervalTimer = firstTimer = undefined;
  }

  function start(intervalSeconds: number) {
    stop();
    if (!(intervalSeconds > 0)) return;
    intervalTimer = setInterval(() => void cycle(), intervalSeconds * 1000);
    firstTimer = setTimeout(() => {
      firstTimer = undefined;
      void cycle();
    }, FIRST_CHECK_DELAY_MS);
  }

  return { start, stop, cycle };
}
