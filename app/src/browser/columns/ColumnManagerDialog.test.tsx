// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { cleanup, render, screen } from "@testing-library/react";
import { Provider, createStore } from "jotai";
import { columnLayoutAtom, type ColumnLayout } from "../columnLayout";
import { ColumnManagerDialog } from "./ColumnManagerDialog";

const layout: ColumnLayout = {
  columns: [
    { kind: "builtin", columnId: "timestamp", visible: true },
    { kind: "builtin", columnId: "headers", visible: true },
    { kind: "virtual", column: { id: "a", label: "User", type: "jsonPath", expression: "user.name" }, visible: true },
    { kind: "virtual", column: { id: "b", label: "Trace", type: "header", expression: "x-trace" }, visible: false },
  ],
};

function renderDialog() {
  const store = createStore();
  store.set(columnLayoutAtom("t1"), layout);
  render(
    <Provider store={store}>
      <ColumnManagerDialog tabId="t1" clusterId="c1" topicName="orders" open onClose={() => {}} />
    </Provider>,
  );
}

describe("ColumnManagerDialog", () => {
  afterEach(cleanup);

  it("names each virtual column's type as written, without changing its letter case", () => {
    renderDialog();
    const chips = screen.getAllByTestId("column-type-chip");
    expect(chips.map((c) => c.textContent)).toEqual(["JSON Path", "Header"]);
    for (const chip of chips) expect(chip.className).not.toMatch(/\b(uppercase|lowercase|capitalize)\b/);
  });

  it("shows a built-in of another version by its id, without description", () => {
    renderDialog();
    const row = screen.getAllByTestId("column-row").find((r) => r.dataset.column === "headers")!;
    expect(row.querySelector("[data-testid=column-label]")!.textContent).toBe("headers");
    expect(row.textContent).toBe("headers");
    expect(screen.getByTestId("column-dialog-count").textContent).toBe("3 of 4 visible · 2 virtual");
  });
});
