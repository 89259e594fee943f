// The page's own changes to a cluster's lists: its topics, query files and alert
// definitions. Views that keep a copy of such a list (the navigator) follow them
// at once; changes made outside the program are not seen here.

export type ChangedList = "topics" | "queryFiles" | "alerts";

export interface ListChange {
  clusterId: string;
  list: ChangedList;
}

type Listener = (change: ListChange) => void;

const listeners = new Set<Listener>();

/** Tells every watcher that the page changed one list of a cluster. */
export function announceListChange(clusterId: string, list: ChangedList): void {
  for (const listener of [...listeners]) {
    // A watcher's failure must not undo or hide the change that was made.
    try {
      listener({ clusterId, list });
    } catch (e) {
      console.error("A watcher of list changes failed:", e);
    }
  }
}

/** Calls `listener` after each announced change; returns the unsubscriber. */
export function watchListChanges(listener: Listener): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}
