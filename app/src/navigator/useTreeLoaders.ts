import { useMemo } from "react";
import { useStore } from "jotai";
import { activeConsumersAtom } from "../stores/consumerAtoms";
import { useAlertStore } from "../query/alertStore";
import { useQueryFileStore } from "../query/queryFileStore";
import { createTreeLoaders, type TreeSetters } from "./treeLoaders";
import { nodeChildrenAtom } from "./treeAtoms";

/** The navigator's loaders, plus the page lists the tree shows. */
export function useTreeLoaders(
  setChildren: TreeSetters["setChildren"],
  setLoading: TreeSetters["setLoading"],
  setError: TreeSetters["setError"],
) {
  const store = useStore();
  const alerts = useAlertStore((s) => s.alerts);
  const alertDefinitions = useAlertStore((s) => s.alertDefinitions);
  const queryFiles = useQueryFileStore((s) => s.files);
  const loaders = useMemo(
    () =>
      createTreeLoaders({
        setChildren,
        setLoading,
        setError,
        consumers: () => store.get(activeConsumersAtom),
        childrenLoaded: (nodeId) => Object.hasOwn(store.get(nodeChildrenAtom), nodeId),
      }),
    [setChildren, setLoading, setError, store],
  );
  return { ...loaders, alerts, alertDefinitions, queryFiles };
}
