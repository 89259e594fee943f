import { useMemo, useRef } from "react";
import { createTreeActions, type TreeActionDeps } from "./treeActions";

/** The row actions and menus of the navigator; stable across renders, reading the latest dependencies. */
export function useTreeContextMenu(deps: TreeActionDeps) {
  const latest = useRef(deps);
  latest.current = deps;
  return useMemo(() => {
    const proxy = new Proxy({} as TreeActionDeps, {
      get: (_target, key: keyof TreeActionDeps) => latest.current[key],
    });
    return createTreeActions(proxy);
  }, []);
}
