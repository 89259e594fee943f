import { useCallback } from "react";
import { useStore } from "jotai";
import type { TreeNode } from "../stores/treeNode";
import { expandedNodesAtom, focusNodeAtom, focusedNodeIdAtom, nodeChildrenAtom, setExpandedAtom } from "./treeAtoms";
import { keyAction, visibleNodes } from "./treeKeyboard";

interface Handlers {
  loadChildren: (node: TreeNode) => Promise<void>;
  onActivate: (node: TreeNode) => void;
  onSelect: (node: TreeNode) => void;
  /** Scrolls the visible row at this index into view; rows out of view are not drawn. */
  reveal: (index: number) => void;
}

/** The tree container's key handler: one action per key press over the visible rows. */
export function useTreeKeyboard(roots: readonly TreeNode[], { loadChildren, onActivate, onSelect, reveal }: Handlers) {
  const store = useStore();
  return useCallback(
    (event: React.KeyboardEvent) => {
      // Keys meant for a control inside a row, or for a menu drawn in a portal under one, are theirs alone.
      if (event.target !== event.currentTarget) return;
      const view = { expanded: store.get(expandedNodesAtom), children: store.get(nodeChildrenAtom) };
      const visible = visibleNodes(roots, view);
      const action = keyAction(event.key, visible, store.get(focusedNodeIdAtom), view);
      if (!action) return;
      event.preventDefault();
      event.stopPropagation();
      switch (action.kind) {
        case "focus":
          store.set(focusNodeAtom, action.nodeId);
          reveal(visible.findIndex((n) => n.id === action.nodeId));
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
    [store, roots, loadChildren, onActivate, onSelect, reveal],
  );
}
