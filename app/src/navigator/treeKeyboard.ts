// Keyboard moves over the visible rows of the navigator.
import type { TreeNode } from "../stores/treeNode";

export interface TreeView {
  expanded: Readonly<Record<string, boolean>>;
  children: Readonly<Record<string, TreeNode[]>>;
}

const hasChildren = (node: TreeNode, view: TreeView) => node.hasChildren || (view.children[node.id]?.length ?? 0) > 0;

/** One drawn row: a visible node and its depth (0 for cluster rows). */
export interface VisibleRow {
  node: TreeNode;
  level: number;
}

/** The cluster rows and, depth first, the loaded children of every expanded row that has children. */
export function visibleRows(roots: readonly TreeNode[], view: TreeView): VisibleRow[] {
  const out: VisibleRow[] = [];
  const walk = (node: TreeNode, level: number) => {
    out.push({ node, level });
    if (view.expanded[node.id] && hasChildren(node, view)) for (const child of view.children[node.id] ?? []) walk(child, level + 1);
  };
  for (const root of roots) walk(root, 0);
  return out;
}

export function visibleNodes(roots: readonly TreeNode[], view: TreeView): TreeNode[] {
  return visibleRows(roots, view).map((r) => r.node);
}

export type KeyAction =
  | { kind: "focus"; nodeId: string }
  | { kind: "expand"; node: TreeNode; load: boolean }
  | { kind: "collapse"; nodeId: string }
  | { kind: "activate"; node: TreeNode }
  | { kind: "select"; node: TreeNode };

/** What a key press does; null for keys the tree does not handle. */
export function keyAction(key: string, visible: readonly TreeNode[], focusedId: string | null, view: TreeView): KeyAction | null {
  if (visible.length === 0) return null;
  const index = focusedId === null ? -1 : visible.findIndex((n) => n.id === focusedId);
  const focused = index >= 0 ? visible[index] : undefined;
  const last = visible.length - 1;
  switch (key) {
    case "ArrowDown":
      return { kind: "focus", nodeId: visible[index < 0 || index === last ? 0 : index + 1].id };
    case "ArrowUp":
      return { kind: "focus", nodeId: visible[index <= 0 ? last : index - 1].id };
    case "Home":
      return { kind: "focus", nodeId: visible[0].id };
    case "End":
      return { kind: "focus", nodeId: visible[last].id };
    case "ArrowRight": {
      if (!focused || !hasChildren(focused, view)) return null;
      if (!view.expanded[focused.id]) return { kind: "expand", node: focused, load: !Object.hasOwn(view.children, focused.id) };
      const first = view.children[focused.id]?.[0];
      return first ? { kind: "focus", nodeId: first.id } : null;
    }
    case "ArrowLeft": {
      if (!focused) return null;
      if (view.expanded[focused.id] && hasChildren(focused, view)) return { kind: "collapse", nodeId: focused.id };
      return index > 0 ? { kind: "focus", nodeId: visible[index - 1].id } : null;
    }
    case "Enter":
      return focused ? { kind: "activate", node: focused } : null;
    case " ":
      return focused ? { kind: "select", node: focused } : null;
    default:
      return null;
  }
}
