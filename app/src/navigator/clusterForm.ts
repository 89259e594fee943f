// The cluster editor's form: its values, what it sends, and its test and save steps.
import { kafkaSaveCluster, kafkaTestConnection } from "../bridge/commands";
import { isErrorObject } from "../bridge/rejection";
import type { AuthConfig, AuthMethod } from "../bridge/types";
import { useClusterStore, type PageCluster } from "../stores/clusterStore";
import { pageLog } from "../connection/pageLog";
import { credentialAccount, credentialServiceKey, isNotFound, secureStorage } from "../connection/secureStorage";
import { readStoredPassword } from "../connection/storedCredentials";

export const clusterColors = ["#3B82F6", "#10B981", "#F59E0B", "#EF4444", "#8B5CF6", "#EC4899", "#06B6D4", "#84CC16"] as const;

export type AuthChoice = "none" | "sasl_plain" | "sasl_scram_256" | "sasl_scram_512" | "ssl";

export const authMethodOptions: { value: AuthChoice; label: string; method: AuthMethod }[] = [
  { value: "none", label: "No Authentication", method: "NONE" },
  { value: "sasl_plain", label: "SASL PLAIN", method: "SASL_PLAIN" },
  { value: "sasl_scram_256", label: "SASL SCRAM-SHA-256", method: "SASL_SCRAM_256" },
  { value: "sasl_scram_512", label: "SASL SCRAM-SHA-512", method: "SASL_SCRAM_512" },
  { value: "ssl", label: "SSL/TLS Certificates", method: "SSL" },
];

export const isSaslChoice = (choice: AuthChoice) => choice.startsWith("sasl");

export function choiceOf(method: string | undefined): AuthChoice {
  return authMethodOptions.find((o) => o.method === method)?.value ?? "none";
}

export function methodOf(choice: AuthChoice): AuthMethod {
  return authMethodOptions.find((o) => o.value === choice)?.method ?? "NONE";
}

export interface ClusterForm {
  name: string;
  servers: string;
  choice: AuthChoice;
  username: string;
  password: string;
  savePassword: boolean;
  caPath: string;
  certPath: string;
  keyPath: string;
  /** A colour, or empty for none. */
  color: string;
  readOnly: boolean;
  hasStoredPassword: boolean;
  /** Why the stored password could not be read when last tried; empty when it could. */
  storedPasswordError: string;
  passwordChanged: boolean;
}

/** The form as the dialog opens: filled from the edited cluster, or empty to add one. */
export function formFromCluster(cluster: PageCluster | null): ClusterForm {
  const auth = cluster?.authConfig;
  return {
    name: cluster?.name ?? "",
    servers: cluster?.bootstrapServers.join(", ") ?? "",
    choice: choiceOf(cluster?.authMethod),
    username: auth?.type === "Sasl" ? auth.username : "",
    password: "",
    savePassword: false,
    caPath: auth?.type === "Ssl" ? (auth.caPath ?? "") : "",
    certPath: auth?.type === "Ssl" ? (auth.certPath ?? "") : "",
    keyPath: auth?.type === "Ssl" ? (auth.keyPath ?? "") : "",
    color: cluster?.color || clusterColors[0],
    readOnly: cluster?.readOnly ?? false,
    hasStoredPassword: cluster?.hasStoredCredential === true,
    storedPasswordError: (cluster?.hasStoredCredential && cluster.storedCredentialError) || "",
    passwordChanged: false,
  };
}

/** The servers text split at commas, each part trimmed, empty parts dropped. */
export function splitServers(text: string): string[] {
  return text
    .split(",")
    .map((s) => s.trim())
    .filter((s) => s !== "");
}

export function authConfigOf(form: ClusterForm): AuthConfig {
  if (isSaslChoice(form.choice)) return { type: "Sasl", username: form.username };
  if (form.choice === "ssl") {
    const config: AuthConfig = { type: "Ssl" };
    if (form.caPath !== "") config.caPath = form.caPath;
    if (form.certPath !== "") config.certPath = form.certPath;
    if (form.keyPath !== "") config.keyPath = form.keyPath;
    return config;
  }
  return { type: "None" };
}

/** Whether the stored-password panel stands in place of the password field. */
export const showsStoredPassword = (form: ClusterForm) => form.hasStoredPassword && !form.passwordChanged && form.storedPasswordError === "";

/** Whether the dialog says that a stored password could not be read, above the field to type a new one. */
export const showsUnreadablePassword = (form: ClusterForm) => form.hasStoredPassword && form.storedPasswordError !== "";

/** The reason a stored password could not be read, without repeating that it could not. */
export const unreadableReason = (text: string) => text.replace(/^the stored password could not be read:\s*/i, "");

/** A rejection's text, with a fallback for values that are neither an error, a failure object nor a text. */
function textOf(value: unknown, fallback: string): string {
  if (isErrorObject(value)) return String(value.message);
  if (value instanceof Error) return value.message;
  if (typeof value === "string") return value;
  return fallback;
}

const stackOf = (value: unknown) => (value instanceof Error && value.stack ? value.stack : undefined);

const CATEGORY = "connection";

export interface TestResult {
  success: boolean;
  message: string;
}

/** Tests the form's settings against the brokers; resolves to the result to show. */
export async function testConnection(form: ClusterForm, editCluster: PageCluster | null): Promise<TestResult> {
  const started = Date.now();
  const bootstrapServers = splitServers(form.servers);
  pageLog("info", `Testing connection to ${bootstrapServers.join(", ")}`, { category: CATEGORY });
  try {
    let password = form.password;
    if (password === "" && editCluster && form.hasStoredPassword && isSaslChoice(form.choice)) {
      try {
        password = await readStoredPassword(editCluster.id);
      } catch (e) {
        if (!isNotFound(e)) throw e;
        pageLog("warning", "Connection test failed: stored password not found", { category: CATEGORY });
        return { success: false, message: "Stored password not found. Please enter a new password." };
      }
    }
    const answer = await kafkaTestConnection({
      bootstrapServers,
      authMethod: methodOf(form.choice),
      authConfig: authConfigOf(form),
      password: password === "" ? undefined : password,
    });
    const durationMs = Date.now() - started;
    if (answer.success) {
      pageLog("info", `Connection test successful: ${answer.brokerCount} broker(s)`, { category: CATEGORY, durationMs });
      return { success: true, message: `Connected! ${answer.brokerCount} broker(s), ${answer.latencyMs}ms latency` };
    }
    const error = answer.error ?? "Connection failed";
    pageLog("warning", `Connection test failed: ${error}`, { category: CATEGORY, durationMs });
    return { success: false, message: error };
  } catch (e) {
    const text = textOf(e, "Unknown error");
    pageLog("error", `Connection test error: ${text}`, { category: CATEGORY, details: stackOf(e), durationMs: Date.now() - started });
    return { success: false, message: text };
  }
}

export type SaveOutcome = { saved: true } | { saved: false; error: string };

/** Saves the cluster and, when asked, its password; a failed password store does not fail the save. */
export async function saveCluster(form: ClusterForm, editCluster: PageCluster | null): Promise<SaveOutcome> {
  const name = form.name.trim();
  if (name === "" || form.servers.trim() === "") return { saved: false, error: "Name and bootstrap servers are required" };
  const bootstrapServers = splitServers(form.servers);
  const verb = editCluster ? "updated" : "saved";
  pageLog("info", `${editCluster ? "Updating" : "Saving"} cluster "${name}"`, { category: CATEGORY });
  let clusterId: string | undefined;
  try {
    const answer = await kafkaSaveCluster({
      id: editCluster?.id,
      name,
      bootstrapServers,
      authMethod: methodOf(form.choice),
      authConfig: authConfigOf(form),
      color: form.color,
      readOnly: form.readOnly,
    });
    clusterId = answer?.clusterId || editCluster?.id;
  } catch (e) {
    const text = textOf(e, "Failed to save cluster");
    pageLog("error", `Failed to save cluster: ${text}`, { category: CATEGORY, details: stackOf(e) });
    return { saved: false, error: text };
  }

  if (isSaslChoice(form.choice) && form.savePassword && form.password !== "" && clusterId) {
    try {
      await secureStorage.store(credentialServiceKey(clusterId), credentialAccount(form.username, bootstrapServers), form.password);
      useClusterStore.getState().updateCluster(clusterId, { hasStoredCredential: true, storedCredentialError: undefined });
      pageLog("info", "Password stored securely", { category: CATEGORY });
    } catch (e) {
      console.error("Failed to store password:", e);
      pageLog("warning", "Failed to store password in secure storage", { category: CATEGORY });
    }
  }
  pageLog("info", `Cluster "${name}" ${verb} successfully`, { category: CATEGORY });
  return { saved: true };
}
