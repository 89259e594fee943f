// Keeps the navigator's counts and lists current while consumers run, message
// browsers open and close, and the page changes topics, query files and alerts.
import type { ListChange } from "../bridge/listChanges";
import type { RegisteredConsumer } from "../stores/consumerAtoms";
import type { Tab } from "../stores/tabStore";
import type { TreeNode } from "../stores/treeNode";
import { buildOpenTabNodes, topicNodeId } from "./treeNodes";

export const CONSUMER_LIST_DEBOUNCE_MS = 1000;

export interface UpkeepDeps {
  /** Subscribes to the consumer registry; returns the unsubscriber. */
  watchConsumers: (onChange: (registry: ReadonlyMap<string, RegisteredConsumer>) => void) => () => void;
  consumers: () => ReadonlyMap<string, RegisteredConsumer>;
  /** Subscribes to the open tabs; returns the unsubscriber. */
  watchTabs: (onChange: (tabs: readonly Tab[]) => void) => () => void;
  tabs: () => readonly Tab[];
  connectedClusterIds: () => string[];
  rebuildCategories: (clusterId: string) => void;
  rebuildActiveConsumers: (clusterId: string) => void;
  setChildren: (args: { parentId: string; children: TreeNode[] }) => void;
  /** Subscribes to the page's own changes of a cluster's lists; returns the unsubscriber. */
  watchListChanges: (onChange: (change: ListChange) => void) => () => void;
  followListChange: (clusterId: string, list: ListChange["list"]) => Promise<void>;
}

const browserKey = (tab: Tab) => (tab.type === "topicBrowser" && tab.metadata?.topicName !== undefined ? `${tab.clusterId}\u0000${tab.metadata.topicName}` : null);

function browserTabs(tabs: readonly Tab[]): Map<string, string> {
  const out = new Map<string, string>();
  for (const tab of tabs) {
    const key = browserKey(tab);
    if (key !== null) out.set(tab.id, key);
  }
  return out;
}

export function startTreeUpkeep(deps: UpkeepDeps): () => void {
  let lastSize = deps.consumers().size;
  let timer: ReturnType<typeof setTimeout> | undefined;

  const rebuildConsumerLists = () => {
    for (const clusterId of deps.connectedClusterIds()) deps.rebuildActiveConsumers(clusterId);
  };

  const stopConsumers = deps.watchConsumers((registry) => {
    if (registry.size !== lastSize) {
      lastSize = registry.size;
      if (timer !== undefined) clearTimeout(timer);
      timer = undefined;
      for (const clusterId of deps.connectedClusterIds()) deps.rebuildCategories(clusterId);
      rebuildConsumerLists();
      return;
    }
    // Message counts grow with every flush: redraw the list once things calm down.
    if (registry.size === 0) return;
    if (timer !== undefined) clearTimeout(timer);
    timer = setTimeout(() => {
      timer = undefined;
      rebuildConsumerLists();
    }, CONSUMER_LIST_DEBOUNCE_MS);
  });

  let lastBrowsers = browserTabs(deps.tabs());
  const stopTabs = deps.watchTabs((tabs) => {
    const now = browserTabs(tabs);
    const affected = new Set<string>();
    for (const [id, key] of now) if (!lastBrowsers.has(id)) affected.add(key);
    for (const [id, key] of lastBrowsers) if (!now.has(id)) affected.add(key);
    lastBrowsers = now;
    for (const key of affected) {
      const [clusterId, topicName] = key.split("\u0000");
      deps.setChildren({ parentId: topicNodeId(clusterId, topicName), children: buildOpenTabNodes(clusterId, topicName, tabs) });
    }
  });

  const stopLists = deps.watchListChanges(({ clusterId, list }) => {
    if (deps.connectedClusterIds().includes(clusterId)) void deps.followListChange(clusterId, list);
  });

  return () => {
    stopConsumers();
    stopTabs();
    stopLists();
    if (timer !== undefined) clearTimeout(timer);
  };
}
