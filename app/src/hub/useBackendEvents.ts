import { useEffect } from "react";
import { useStore } from "jotai";
import { bridge } from "../bridge/orvane";
import { addMessagesBatchAtom, setConsumerPausedAtom } from "../stores/consumerAtoms";
import { addTabMessagesAtom, consumerTabMapAtom, setTabPausedAtom } from "../browser/tabAtoms";
import { useClusterStore } from "../stores/clusterStore";
import { useActivityLogStore } from "../activityLog/store";
import { currentAlertLists, matchAlerts, shouldNotify } from "./alerts";
import { startEventHub } from "./eventHub";
import { useTabStore } from "../stores/tabStore";
import { bridgeConsumerCalls } from "../browser/consumerActions";
import { watchBrowserTabs } from "../browser/tabWatch";

/** Mounts the page's receiver of the backend's events for the life of the caller. */
export function useBackendEvents() {
  const store = useStore();
  useEffect(
    () =>
      startEventHub({
        listen: async (event, handler) => bridge().listen(event, handler),
        requestFrame: (cb) => window.requestAnimationFrame(cb),
        cancelFrame: (h) => window.cancelAnimationFrame(h),
        setTimer: (cb, ms) => window.setTimeout(cb, ms),
        clearTimer: (h) => window.clearTimeout(h),
        isHidden: () => document.visibilityState === "hidden",
        onVisibilityChange: (cb) => {
          document.addEventListener("visibilitychange", cb);
          return () => document.removeEventListener("visibilitychange", cb);
        },
        now: () => new Date().toISOString(),
        addMessagesBatch: (pairs) => store.set(addMessagesBatchAtom, pairs),
        owningTab: () => store.get(consumerTabMapAtom),
        addTabMessages: (args) => store.set(addTabMessagesAtom, args),
        setConsumerPaused: (args) => store.set(setConsumerPausedAtom, args),
        setTabPaused: (args) => store.set(setTabPausedAtom, args),
        alertLists: currentAlertLists,
        matchAlerts,
        shouldNotify,
        notifications: () =>
          typeof Notification === "undefined"
            ? null
            : { permission: Notification.permission, show: (title, options) => void new Notification(title, options) },
        clusterName: (clusterId) => useClusterStore.getState().clusters.find((c) => c.id === clusterId)?.name,
        addLogEntry: (entry) => useActivityLogStore.getState().addEntry(entry),
      }),
    [store],
  );
  // Browser tabs closed while hidden must stop their consumers too.
  useEffect(() => watchBrowserTabs(store, bridgeConsumerCalls, useTabStore), [store]);
}
