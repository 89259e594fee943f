import { useCallback } from "react";
import { useStore } from "jotai";
import type { TreeNode } from "./treeNode";
import { expandedNodesAtom, focusNodeAtom, focusedNodeIdAtom, nodeChildrenAtom, setExpandedAtom } from "./treeAtoms";
import { keyAction, visibleNodes } from "./treeKeyboard";

interface Handlers {
  loadChildren: (node: TreeNode) => Promise<void>;
  onActivate: (node: TreeNode) => void;
  onSelect: (node: TreeNode) => void;
}

/** The tree container's key handler: one action per key press over the visible rows. */
export function useTreeKeyboard(roots: readonly TreeNode[], { loadChildren, onActivate, onSelect }: Handlers) {
  const store = useStore();
  return useCallback(
    (event: React.KeyboardEvent) => {
      const view = { expanded: store.get(expandedNodesAtom), children: store.get(nodeChildrenAtom) };
      const action = keyAction(event.key, visibleNodes(roots, view), store.get(focusedNodeIdAtom), view);
      if (!action) return;
      event.preventDefault();
      event.stopPropagation();
      switch (action.kind) {
        case "focus":
          store.set(focusNodeAtom, action.nodeId);
          for (const el of (event.currentTarget as HTMLElement).querySelectorAll<HTMLElement>("[data-node-id]"))
            if (el.dataset.nodeId === action.nodeId) el.scrollIntoView?.({ block: "nearest" });
          break;
        case "expand":
          void (async () => {
            if (action.load) await loadChildren(action.node);
            store.set(setExpandedAtom, { nodeId: action.node.id, expanded: true });
          })();
          break;
        case "collapse":
          store.set(setExpandedAtom, { nodeId: action.nodeId, expanded: false });
          break;
        case "activate":
          onActivate(action.node);
          break;
        case "select":
          onSelect(action.node);
          break;
      }
    },
    [store, roots, loadChildren, onActivate, onSelect],
  );
}
