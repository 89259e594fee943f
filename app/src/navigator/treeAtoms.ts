// The navigator's shared state cells: page-lifetime, never stored.
import { atom } from "jotai";
import { atomFamily } from "jotai-family";
import { selectAtom } from "jotai/utils";
import type { TreeNode } from "../stores/treeNode";
import { reuseNodes } from "./treeNodes";

export const expandedNodesAtom = atom<Record<string, boolean>>({});
export const selectedNodeIdAtom = atom<string | null>(null);
export const focusedNodeIdAtom = atom<string | null>(null);
/** Parent id to its loaded children; a key's presence means they were loaded. */
export const nodeChildrenAtom = atom<Record<string, TreeNode[]>>({});
export const nodeLoadingAtom = atom<Record<string, boolean>>({});
export const nodeErrorsAtom = atom<Record<string, string>>({});

export interface NodeState {
  isExpanded: boolean;
  isSelected: boolean;
  isFocused: boolean;
  isLoading: boolean;
  error: string | undefined;
  children: TreeNode[] | undefined;
  hasLoadedChildren: boolean;
}

const allState = atom((get) => ({
  expanded: get(expandedNodesAtom),
  selected: get(selectedNodeIdAtom),
  focused: get(focusedNodeIdAtom),
  children: get(nodeChildrenAtom),
  loading: get(nodeLoadingAtom),
  errors: get(nodeErrorsAtom),
}));

const sameState = (a: NodeState, b: NodeState) =>
  a.isExpanded === b.isExpanded &&
  a.isSelected === b.isSelected &&
  a.isFocused === b.isFocused &&
  a.isLoading === b.isLoading &&
  a.error === b.error &&
  a.children === b.children;

/** One node's view of the cells; rows re-render only when their own part changes. */
export const nodeStateAtom = atomFamily((nodeId: string) =>
  selectAtom(
    allState,
    (s): NodeState => ({
      isExpanded: s.expanded[nodeId] === true,
      isSelected: s.selected === nodeId,
      isFocused: s.focused === nodeId,
      isLoading: s.loading[nodeId] === true,
      error: s.errors[nodeId],
      children: s.children[nodeId],
      hasLoadedChildren: Object.hasOwn(s.children, nodeId),
    }),
    sameState,
  ),
);

/** A node offers children when it says so or when some were loaded for it. */
export function nodeHasChildren(node: TreeNode, state: Pick<NodeState, "children">): boolean {
  return node.hasChildren || (state.children?.length ?? 0) > 0;
}

export const toggleExpandedAtom = atom(null, (get, set, nodeId: string) => {
  const current = get(expandedNodesAtom);
  set(expandedNodesAtom, { ...current, [nodeId]: !current[nodeId] });
});

export const setExpandedAtom = atom(null, (get, set, { nodeId, expanded }: { nodeId: string; expanded: boolean }) => {
  const current = get(expandedNodesAtom);
  if (current[nodeId] === expanded) return;
  set(expandedNodesAtom, { ...current, [nodeId]: expanded });
});

export const selectNodeAtom = atom(null, (_get, set, nodeId: string | null) => set(selectedNodeIdAtom, nodeId));
export const focusNodeAtom = atom(null, (_get, set, nodeId: string | null) => set(focusedNodeIdAtom, nodeId));

export const setChildrenAtom = atom(null, (get, set, { parentId, children }: { parentId: string; children: TreeNode[] }) => {
  const current = get(nodeChildrenAtom);
  const next = reuseNodes(current[parentId], children);
  if (Object.hasOwn(current, parentId) && next === current[parentId]) return;
  set(nodeChildrenAtom, { ...current, [parentId]: next });
});

export const setLoadingAtom = atom(null, (get, set, { nodeId, loading }: { nodeId: string; loading: boolean }) => {
  const current = get(nodeLoadingAtom);
  if ((current[nodeId] === true) === loading) return;
  const next = { ...current };
  if (loading) next[nodeId] = true;
  else delete next[nodeId];
  set(nodeLoadingAtom, next);
});

export const setErrorAtom = atom(null, (get, set, { nodeId, error }: { nodeId: string; error: string | null }) => {
  const current = get(nodeErrorsAtom);
  if (error === null && !Object.hasOwn(current, nodeId)) return;
  const next = { ...current };
  if (error === null) delete next[nodeId];
  else next[nodeId] = error;
  set(nodeErrorsAtom, next);
});

/** Whether a node id belongs to the cluster's subtree. */
export function belongsToCluster(nodeId: string, clusterId: string): boolean {
  return nodeId.startsWith(`cluster:${clusterId}`) || nodeId.includes(`:${clusterId}:`);
}

function without<T>(map: Record<string, T>, clusterId: string): Record<string, T> {
  const keys = Object.keys(map).filter((k) => belongsToCluster(k, clusterId));
  if (keys.length === 0) return map;
  const next = { ...map };
  for (const k of keys) delete next[k];
  return next;
}

/** Forgets every expanded, loaded, loading and failed node of a cluster, and its selection and focus. */
export const clearClusterTreeAtom = atom(null, (get, set, clusterId: string) => {
  set(expandedNodesAtom, without(get(expandedNodesAtom), clusterId));
  set(nodeChildrenAtom, without(get(nodeChildrenAtom), clusterId));
  set(nodeLoadingAtom, without(get(nodeLoadingAtom), clusterId));
  set(nodeErrorsAtom, without(get(nodeErrorsAtom), clusterId));
  if (get(selectedNodeIdAtom)?.includes(clusterId)) set(selectedNodeIdAtom, null);
  if (get(focusedNodeIdAtom)?.includes(clusterId)) set(focusedNodeIdAtom, null);
});
