import { rejectionText } from "../bridge/rejection";
import { useClusterStore } from "../stores/clusterStore";
import { credentialServiceKey, isNotFound, secureStorage, usesSasl } from "./secureStorage";

/**
 * The backend's cluster list knows nothing of stored passwords, so after a
 * restart the page asks the credential store which SASL clusters have one.
 * Only the answer "found" is kept; the secret itself is dropped here. The
 * question asks no one to unlock the keyring: that waits for a connect. Any
 * answer but "nothing stored" (a locked keyring, no service) marks the
 * password as there but unreadable, so the connect reads it and tells why.
 */
export async function restoreStoredCredentialFlags(): Promise<void> {
  const candidates = useClusterStore.getState().clusters.filter((c) => usesSasl(c) && c.hasStoredCredential !== true);
  await Promise.all(
    candidates.map(async (cluster) => {
      try {
        await secureStorage.get(credentialServiceKey(cluster.id), { unlock: false });
      } catch (e) {
        if (isNotFound(e)) return;
        const reason = rejectionText(e);
        console.warn("Could not read the credential store:", reason);
        useClusterStore.getState().updateCluster(cluster.id, { hasStoredCredential: true, storedCredentialError: reason });
        return;
      }
      useClusterStore.getState().updateCluster(cluster.id, { hasStoredCredential: true });
    }),
  );
}

/**
 * Reads a cluster's stored password, unlocking the keyring when the desktop
 * lets the user do so, and records on the page why it could not be read.
 */
export async function readStoredPassword(clusterId: string): Promise<string> {
  const record = (fields: { storedCredentialError?: string }) => useClusterStore.getState().updateCluster(clusterId, fields);
  try {
    const secret = await secureStorage.get(credentialServiceKey(clusterId));
    const known = useClusterStore.getState().clusters.find((c) => c.id === clusterId);
    if (known?.storedCredentialError !== undefined) record({ storedCredentialError: undefined });
    return secret;
  } catch (e) {
    if (!isNotFound(e)) record({ storedCredentialError: rejectionText(e) });
    throw e;
  }
}
