// Keeps browser tabs and their consumers in step for the life of the page:
// a tab that leaves the tab strip (shown or not) is ended, and the strip's
// "active consumer" mark follows whether the tab's consumer runs.
import type { createStore } from "jotai";
import type { Tab } from "../stores/tabStore";
import { endTab, type ConsumerCalls } from "./consumerActions";
import { runningBrowserTabsAtom } from "./tabAtoms";

type Store = ReturnType<typeof createStore>;

export interface TabStrip {
  getState: () => { tabs: Tab[]; setHasActiveConsumer: (tabId: string, flag: boolean) => void };
  subscribe: (listener: (state: { tabs: Tab[] }, prev: { tabs: Tab[] }) => void) => () => void;
}

export function watchBrowserTabs(store: Store, calls: ConsumerCalls, strip: TabStrip): () => void {
  const unsubscribeStrip = strip.subscribe((state, prev) => {
    if (state.tabs === prev.tabs) return;
    const open = new Set(state.tabs.map((t) => t.id));
    for (const tab of prev.tabs) if (tab.type === "topicBrowser" && !open.has(tab.id)) endTab(store, calls, tab.id, tab.clusterId);
  });

  const markRunning = () => {
    const running = store.get(runningBrowserTabsAtom);
    const { tabs, setHasActiveConsumer } = strip.getState();
    for (const tab of tabs) {
      if (tab.type !== "topicBrowser") continue;
      const flag = running.has(tab.id);
      if (tab.hasActiveConsumer !== flag) setHasActiveConsumer(tab.id, flag);
    }
  };
  const unsubscribeRunning = store.sub(runningBrowserTabsAtom, markRunning);
  markRunning();

  return () => {
    unsubscribeStrip();
    unsubscribeRunning();
  };
}
