// The page's client of the desktop credential store, where SASL passwords live:
// the backend never stores them, and neither does the page.
import { invokeCommand } from "../bridge/commands";
import { isErrorObject } from "../bridge/rejection";
import type { KafkaCluster } from "../bridge/types";

export const secureStorage = {
  /** Stores a secret under a key; resolves once stored. */
  async store(serviceKey: string, account: string, secret: string): Promise<void> {
    await invokeCommand<unknown>("store_credential", { serviceKey, account, secret });
  },
  /**
   * The stored secret; rejects with a failure object of code "NOT_FOUND" when nothing is stored,
   * and with another code when it cannot be read. A locked keyring asks the user to unlock it,
   * unless `unlock` is false: then it only answers that it is locked.
   */
  async get(serviceKey: string, { unlock = true }: { unlock?: boolean } = {}): Promise<string> {
    const answer = await invokeCommand<{ secret: string }>("get_credential", unlock ? { serviceKey } : { serviceKey, unlock });
    return answer.secret;
  },
};

export function credentialServiceKey(clusterId: string): string {
  return `kafka:sasl:${clusterId}`;
}

export function credentialAccount(username: string, bootstrapServers: readonly string[]): string {
  return `${username}@${bootstrapServers[0] ?? "unknown"}`;
}

export function isNotFound(value: unknown): boolean {
  return isErrorObject(value) && value.code === "NOT_FOUND";
}

const SASL_METHODS = new Set(["SASL_PLAIN", "SASL_SCRAM_256", "SASL_SCRAM_512"]);

export function usesSasl(cluster: Pick<KafkaCluster, "authMethod">): boolean {
  return SASL_METHODS.has(cluster.authMethod);
}
