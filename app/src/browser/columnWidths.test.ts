import { describe, expect, it } from "vitest";
import { defaultColumnLayout, type BuiltinColumnId, type ColumnEntry } from "./columnLayout";
import { columnGrid } from "./columnWidths";

const b = (columnId: BuiltinColumnId): ColumnEntry => ({ kind: "builtin", columnId, visible: true });
const v = (id: string, label = id): ColumnEntry => ({ kind: "virtual", column: { id, label, type: "jsonPath", expression: "a.b" }, visible: true });
const rest = "minmax(160px, 1fr)";

describe("column grid", () => {
  it.each([
    {
      name: "the default columns",
      columns: defaultColumnLayout.columns.filter((c) => c.visible),
      template: `12px 85px 84px 120px 128px ${rest}`,
      minWidth: 12 + 85 + 84 + 120 + 128 + 160 + 5 * 12 + 24,
    },
    {
      name: "partition and two virtual columns, value in the middle, in layout order",
      columns: [v("user", "a label far longer than its box"), b("partition"), b("value"), b("key"), v("trace"), b("badges"), b("offset"), b("timestamp")],
      template: `12px 120px 40px ${rest} 120px 120px 128px 84px 85px`,
      minWidth: 12 + 120 + 40 + 160 + 120 + 120 + 128 + 84 + 85 + 8 * 12 + 24,
    },
    {
      name: "no value column: a filler takes the rest",
      columns: [b("timestamp"), v("user")],
      template: `12px 85px 120px ${rest}`,
      minWidth: 12 + 85 + 120 + 160 + 3 * 12 + 24,
    },
    { name: "no column at all", columns: [], template: `12px ${rest}`, minWidth: 12 + 160 + 12 + 24 },
  ])("$name", ({ columns, template, minWidth }) => {
    const grid = columnGrid(columns);
    expect(grid.template).toBe(template);
    expect(grid.minWidth).toBe(minWidth);
    expect(grid.filler).toBe(!columns.some((c) => c.kind === "builtin" && c.columnId === "value"));
  });
});
