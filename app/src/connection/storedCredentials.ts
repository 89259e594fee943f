import { rejectionText } from "../bridge/rejection";
import { useClusterStore } from "../stores/clusterStore";
import { credentialServiceKey, isNotFound, secureStorage, usesSasl } from "./secureStorage";

/**
 * The backend's cluster list knows nothing of stored passwords, so after a
 * restart the page asks the credential store which SASL clusters have one.
 * Only the answer "found" is kept; the secret itself is dropped here.
 */
export async function restoreStoredCredentialFlags(): Promise<void> {
  const candidates = useClusterStore.getState().clusters.filter((c) => usesSasl(c) && c.hasStoredCredential !== true);
  await Promise.all(
    candidates.map(async (cluster) => {
      try {
        await secureStorage.get(credentialServiceKey(cluster.id));
      } catch (e) {
        if (!isNotFound(e)) console.warn("Could not read the credential store:", rejectionText(e));
        return;
      }
      useClusterStore.getState().updateCluster(cluster.id, { hasStoredCredential: true });
    }),
  );
}
