// Writing the editor's text back to its query file.
import type { createStore } from "jotai";
import { useAlertStore, useQueryFileStore } from "../query";
import { markSavedAtom, saveErrorAtom } from "./editorAtoms";

type Store = ReturnType<typeof createStore>;

export const AUTO_SAVE_MS = 500;
export const NOT_SAVED_TEXT = "Not saved: the file could not be written to local storage";

/**
 * Saves `text` and marks exactly that text as saved, only once storage took it.
 * A refused write leaves the editor dirty and says so.
 */
export function saveEditorFile(store: Store, key: string, clusterId: string, fileId: string, text: string): boolean {
  const files = useQueryFileStore.getState();
  const file = files.getFile(clusterId, fileId);
  if (!file) return false;
  files.updateFile({ ...file, content: text });
  // The store keeps its old list when the write is refused.
  if (useQueryFileStore.getState().getFile(clusterId, fileId)?.content !== text) {
    store.set(saveErrorAtom(key), NOT_SAVED_TEXT);
    return false;
  }
  store.set(markSavedAtom, { key, content: text });
  store.set(saveErrorAtom(key), null);
  useAlertStore.getState().syncAlertsFromFile(clusterId, fileId, text);
  return true;
}
