// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from "vitest";
import { createStore } from "jotai";
import { makeMessage } from "../query/testMessages";
import {
  addVirtualColumnAtom,
  columnLayoutAtom,
  columnLayoutStorageKey,
  defaultColumnLayout,
  jsonPathText,
  loadColumnLayoutAtom,
  moveColumnAtom,
  parseStoredLayout,
  removeVirtualColumnAtom,
  resetColumnLayoutAtom,
  toggleColumnVisibilityAtom,
  updateVirtualColumnAtom,
  virtualColumnText,
  visibleColumnsAtom,
  type ColumnEntry,
  type VirtualColumn,
} from "./columnLayout";
import { columnEntryText } from "./columns/columnText";

const b = (columnId: string, visible = true) => ({ kind: "builtin", columnId, visible });
const vcol = (id: string, type: VirtualColumn["type"] = "jsonPath", expression = "user.id"): VirtualColumn => ({ id, label: id, type, expression });
const v = (id: string, visible = true): ColumnEntry => ({ kind: "virtual", column: vcol(id), visible });
const ids = (columns: ColumnEntry[]) => columns.map((c) => (c.kind === "builtin" ? c.columnId : `v:${c.column.id}`));

describe("stored layouts", () => {
  it("appends the built-ins a stored layout lacks, in default order with default visibility", () => {
    const stored = { columns: [b("value", false), b("timestamp"), b("offset"), b("key"), b("partition"), v("x")] };
    const layout = parseStoredLayout(JSON.stringify(stored))!;
    expect(ids(layout.columns)).toEqual(["value", "timestamp", "offset", "key", "partition", "v:x", "badges"]);
    expect(layout.columns.at(-1)).toEqual({ kind: "builtin", columnId: "badges", visible: true });
    expect(layout.columns[0].visible).toBe(false);
  });

  it.each([
    ["missing", null],
    ["not JSON", "{"],
    ["no columns array", '{"columns":{}}'],
    ["a null entry", '{"columns":[null]}'],
    ["a built-in without id", JSON.stringify({ columns: [{ kind: "builtin", visible: true }] })],
    ["a built-in with an empty id", JSON.stringify({ columns: [b("")] })],
    ["a built-in whose id is no text", JSON.stringify({ columns: [{ kind: "builtin", columnId: 3, visible: true }] })],
    ["an entry of an unknown kind", JSON.stringify({ columns: [{ kind: "computed", columnId: "x", visible: true }] })],
    ["visible not a boolean", JSON.stringify({ columns: [{ kind: "builtin", columnId: "key", visible: "yes" }] })],
    ["a virtual column without expression", JSON.stringify({ columns: [{ kind: "virtual", visible: true, column: { id: "a", label: "a", type: "jsonPath" } }] })],
    ["a virtual column of an unknown type", JSON.stringify({ columns: [{ kind: "virtual", visible: true, column: { ...vcol("a"), type: "regex" } }] })],
    ["a built-in twice", JSON.stringify({ columns: [b("key"), b("key")] })],
    ["an unknown built-in twice", JSON.stringify({ columns: [b("headers"), b("headers", false)] })],
    ["a virtual id twice", JSON.stringify({ columns: [v("a"), v("a")] })],
  ])("reads a layout that is %s as unusable", (_name, text) => {
    expect(parseStoredLayout(text)).toBeNull();
  });

  it("keeps only the known fields of each entry", () => {
    const layout = parseStoredLayout(JSON.stringify({ columns: [{ ...b("key"), extra: 1 }, { ...v("a"), column: { ...vcol("a"), junk: true } }] }))!;
    expect(layout.columns.slice(0, 2)).toEqual([b("key"), v("a")]);
  });
});

describe("layout actions", () => {
  const target = { tabId: "tab1", clusterId: "c1", topicName: "orders" };
  const key = columnLayoutStorageKey("c1", "orders");
  let store: ReturnType<typeof createStore>;
  const layoutIds = () => ids(store.get(columnLayoutAtom("tab1")).columns);
  const stored = () => localStorage.getItem(key);

  beforeEach(() => {
    localStorage.clear();
    store = createStore();
    store.set(resetColumnLayoutAtom, target);
  });

  it("loads under the cluster and topic key, does not write the merge back, and keeps the layout when nothing usable is stored", () => {
    localStorage.setItem(key, JSON.stringify({ columns: [b("key"), b("offset")] }));
    localStorage.setItem(columnLayoutStorageKey("c2", "orders"), '{"columns":[null]}');
    store.set(loadColumnLayoutAtom, target);
    expect(layoutIds()).toEqual(["key", "offset", "timestamp", "badges", "partition", "value"]);
    expect(JSON.parse(stored()!).columns).toHaveLength(2);
    store.set(loadColumnLayoutAtom, { ...target, clusterId: "c2" });
    expect(layoutIds()).toEqual(["key", "offset", "timestamp", "badges", "partition", "value"]);
  });

  it("stores every change of the layout, and reset removes the key", () => {
    store.set(toggleColumnVisibilityAtom, { ...target, index: 4 });
    expect(store.get(visibleColumnsAtom("tab1")).map((c) => (c.kind === "builtin" ? c.columnId : ""))).toEqual(defaultColumnLayout.columns.map((c) => (c.kind === "builtin" ? c.columnId : "")));
    store.set(moveColumnAtom, { ...target, index: 0, direction: "down" });
    store.set(addVirtualColumnAtom, { ...target, column: vcol("a") });
    store.set(updateVirtualColumnAtom, { ...target, virtualColumnId: "a", label: "User", expression: "user.name" });
    expect(layoutIds()).toEqual(["offset", "timestamp", "key", "badges", "partition", "v:a", "value"]);
    expect(parseStoredLayout(stored())).toEqual(store.get(columnLayoutAtom("tab1")));
    expect(store.get(columnLayoutAtom("tab1")).columns[5]).toMatchObject({ column: { label: "User", expression: "user.name" } });
    store.set(removeVirtualColumnAtom, { ...target, virtualColumnId: "a" });
    expect(layoutIds()).not.toContain("v:a");
    store.set(resetColumnLayoutAtom, target);
    expect(stored()).toBeNull();
    expect(store.get(columnLayoutAtom("tab1"))).toEqual(defaultColumnLayout);
  });

  it("keeps a built-in of another version in its place, shows it by its id and writes it back unchanged", () => {
    const kept = { kind: "virtual", column: { id: "5b0c7c52-8f0e-4f43-9d5e-0c1a2b3c4d5e", label: "Kept", type: "jsonPath", expression: "user.id" }, visible: true };
    const original = { columns: [b("timestamp"), { kind: "builtin", columnId: "headers", visible: true }, kept, b("value")] };
    localStorage.setItem(key, JSON.stringify(original));
    store.set(loadColumnLayoutAtom, target);
    const layout = store.get(columnLayoutAtom("tab1"));
    expect(layoutIds()).toEqual(["timestamp", "headers", `v:${kept.column.id}`, "value", "offset", "key", "badges", "partition"]);
    expect(layout.columns.map(columnEntryText).slice(0, 3)).toEqual([
      { label: "Time", description: "Message timestamp (CREATE_TIME or LOG_APPEND_TIME)" },
      { label: "headers", description: "" },
      { label: "Kept", description: "JSON Path: user.id" },
    ]);
    // The browser has nothing to draw for it.
    expect(store.get(visibleColumnsAtom("tab1")).map((c) => (c.kind === "builtin" ? c.columnId : "v"))).toEqual(["timestamp", "v", "value", "offset", "key", "badges"]);

    // The eye of another column writes the whole layout: the stored entries as they were.
    store.set(toggleColumnVisibilityAtom, { ...target, index: 0 });
    const written = JSON.parse(stored()!).columns;
    expect(written.slice(0, 4)).toEqual([b("timestamp", false), ...original.columns.slice(1)]);
    expect(written.slice(4).map((c: { columnId: string }) => c.columnId)).toEqual(["offset", "key", "badges", "partition"]);
    store.set(toggleColumnVisibilityAtom, { ...target, index: 0 });
    expect(JSON.parse(stored()!).columns.slice(0, 4)).toEqual(original.columns);

    // Moved, it keeps its visibility and id; a second tab of the topic reads it back.
    store.set(moveColumnAtom, { ...target, index: 1, direction: "down" });
    const other = createStore();
    other.set(loadColumnLayoutAtom, { ...target, tabId: "tab2" });
    expect(other.get(columnLayoutAtom("tab2")).columns.slice(0, 3)).toEqual([b("timestamp"), kept, original.columns[1]]);
  });

  it("moves nothing and writes nothing past either end", () => {
    store.set(moveColumnAtom, { ...target, index: 0, direction: "up" });
    store.set(moveColumnAtom, { ...target, index: 5, direction: "down" });
    expect(stored()).toBeNull();
    expect(store.get(columnLayoutAtom("tab1"))).toEqual(defaultColumnLayout);
  });

  it("adds a virtual column before value, or at the end when the layout has none", () => {
    localStorage.setItem(key, JSON.stringify({ columns: [b("timestamp"), b("offset"), b("key"), b("badges"), b("partition")] }));
    store.set(loadColumnLayoutAtom, target);
    // "value" was appended at the end by the merge, so the column goes just before it.
    store.set(addVirtualColumnAtom, { ...target, column: vcol("a") });
    expect(layoutIds().slice(-2)).toEqual(["v:a", "value"]);
    store.set(resetColumnLayoutAtom, target);
    const noValue = { columns: store.get(columnLayoutAtom("tab1")).columns.filter((c) => !(c.kind === "builtin" && c.columnId === "value")) };
    store.set(columnLayoutAtom("tab1"), noValue);
    store.set(addVirtualColumnAtom, { ...target, column: vcol("b") });
    expect(layoutIds().at(-1)).toBe("v:b");
  });
});

describe("virtual column values", () => {
  it.each([
    ["items.0.id", '{"items":[{"id":7}]}', "7"],
    ["items.0.id", '{"items":{"0":{"id":7}}}', ""],
    ["user", '{"user": {"name": "a", "tags": [1, 2]}}', '{"name":"a","tags":[1,2]}'],
    ["user", '{"user":null}', "null"],
    ["user.name", '{"user":null}', ""],
    ["user.name", '{"user":"text"}', ""],
    ["name", '[{"name":1}]', ""],
    ["items.5", '{"items":[1]}', ""],
    ["missing", '{"a":1}', ""],
    ["id", '{"id": 9007199254740993}', "9007199254740993"],
    ["price", '{"price": 1.50}', "1.50"],
    ["ok", '{"ok": false}', "false"],
    ["s", '{"s": "a \\"quoted\\" \\u00e9 text"}', 'a "quoted" é text'],
    // A JSON reader keeps the last of repeated members.
    ["a", '{"a": 1, "b": {"a": 3}, "a": 2}', "2"],
    ["a.b", '{"x": "{\\"a\\":", "a": {"b": [1, {"c": "}"}]}}', '[1,{"c":"}"}]'],
    ["a", "not json", ""],
    ["", '{"a":1}', ""],
  ])("json path %j on %s shows %j", (expression, value, text) => {
    expect(jsonPathText(value, expression)).toBe(text);
  });

  it("shows the first header of exactly that key", () => {
    const message = makeMessage({ headers: [{ key: "trace", value: "1" }, { key: "trace", value: "2" }] });
    expect(virtualColumnText(message, vcol("h", "header", "trace"))).toBe("1");
    expect(virtualColumnText(message, vcol("h", "header", "Trace"))).toBe("");
    expect(virtualColumnText(message, vcol("h", "header", ""))).toBe("");
    expect(virtualColumnText(makeMessage({ value: '{"user":{"id":3}}' }), vcol("j"))).toBe("3");
  });
});
