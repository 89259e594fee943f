import { describe, expect, it } from "vitest";
import type { TreeNode } from "../stores/treeNode";
import { keyAction, visibleNodes, type TreeView } from "./treeKeyboard";

const n = (id: string, hasChildren = false): TreeNode => ({ id, type: "category", name: id, parentId: null, hasChildren, icon: "", metadata: {} });

// c1 (open) > [t (open) > [x, y], g (closed, loaded) > [z]], c2 (closed, never loaded), c3 (open, loaded empty)
const c1 = n("cluster:1", true);
const t = n("category:1:topics", true);
const g = n("category:1:consumerGroups", true);
const c2 = n("cluster:2", true);
const c3 = n("cluster:3", true);
const view: TreeView = {
  expanded: { "cluster:1": true, "category:1:topics": true, "cluster:3": true },
  children: {
    "cluster:1": [t, g],
    "category:1:topics": [n("topic:1:x"), n("topic:1:y")],
    "category:1:consumerGroups": [n("consumerGroup:1:z")],
    "cluster:3": [],
  },
};
const roots = [c1, c2, c3];
const visible = visibleNodes(roots, view);

describe("tree keyboard", () => {
  it("walks the expanded, loaded rows depth first", () => {
    expect(visible.map((v) => v.id)).toEqual(["cluster:1", "category:1:topics", "topic:1:x", "topic:1:y", "category:1:consumerGroups", "cluster:2", "cluster:3"]);
  });

  it.each([
    ["ArrowDown", null, "cluster:1"],
    ["ArrowUp", null, "cluster:3"],
    ["ArrowDown", "topic:1:y", "category:1:consumerGroups"],
    ["ArrowDown", "cluster:3", "cluster:1"],
    ["ArrowUp", "cluster:1", "cluster:3"],
    ["Home", "topic:1:x", "cluster:1"],
    ["End", "topic:1:x", "cluster:3"],
    ["ArrowRight", "category:1:topics", "topic:1:x"],
    ["ArrowLeft", "topic:1:x", "category:1:topics"],
    ["ArrowLeft", "cluster:2", "category:1:consumerGroups"],
  ])("%s from %s focuses %s", (key, from, to) => {
    expect(keyAction(key, visible, from, view)).toEqual({ kind: "focus", nodeId: to });
  });

  it("opens and closes rows, loading only what was never loaded", () => {
    expect(keyAction("ArrowRight", visible, "cluster:2", view)).toEqual({ kind: "expand", node: c2, load: true });
    expect(keyAction("ArrowRight", visible, "category:1:consumerGroups", view)).toEqual({ kind: "expand", node: g, load: false });
    expect(keyAction("ArrowLeft", visible, "category:1:topics", view)).toEqual({ kind: "collapse", nodeId: "category:1:topics" });
    expect(keyAction("ArrowRight", visible, "topic:1:x", view)).toBeNull();
    expect(keyAction("ArrowRight", visible, "cluster:3", view)).toBeNull();
    expect(keyAction("ArrowLeft", visible, "cluster:1", view)).toEqual({ kind: "collapse", nodeId: "cluster:1" });
  });

  it("runs the focused row's actions on Enter and Space, and ignores other keys", () => {
    expect(keyAction("Enter", visible, "topic:1:x", view)).toEqual({ kind: "activate", node: visible[2] });
    expect(keyAction(" ", visible, "topic:1:x", view)).toEqual({ kind: "select", node: visible[2] });
    expect(keyAction("Enter", visible, null, view)).toBeNull();
    expect(keyAction("a", visible, "topic:1:x", view)).toBeNull();
    expect(keyAction("ArrowDown", [], null, view)).toBeNull();
  });
});
