// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { Provider, createStore } from "jotai";
import { addVirtualColumnAtom } from "../columnLayout";
import { tabFiltersAtom } from "../tabAtoms";
import { FilterBar } from "./FilterBar";
import { FilterDialog } from "./FilterDialog";

afterEach(cleanup);

const target = { tabId: "t1", clusterId: "c1", topicName: "orders" };

function renderBrowserParts() {
  const store = createStore();
  render(
    <Provider store={store}>
      <FilterBar tabId="t1" onOpenDialog={() => {}} />
      <FilterDialog tabId="t1" open onClose={() => {}} />
    </Provider>,
  );
  return store;
}

async function choose(trigger: string, entry: string) {
  await act(async () => fireEvent.click(screen.getByTestId(trigger)));
  await act(async () => fireEvent.click(await screen.findByText(entry)));
}

describe("filter dialog", () => {
  it("adds filters of each kind from the menu, shows chips, and disabling one leaves its editor inert", async () => {
    const store = renderBrowserParts();
    expect(screen.getByText("No filters configured")).toBeTruthy();
    expect(screen.queryByTestId("filter-from-column")).toBeNull();
    await choose("filter-add", "JSON Only");
    await choose("filter-add", "Text");
    expect(store.get(tabFiltersAtom("t1")).map((f) => [f.type, f.label, f.operator, f.boolValue])).toEqual([
      ["isJson", "JSON Only", undefined, true],
      ["text", "Text", "contains", undefined],
    ]);
    expect(screen.getAllByTestId("filter-chip").map((c) => c.textContent)).toEqual(["JSON", "Text"]);
    expect(screen.getByTestId("filter-bar-enabled").textContent).toBe("2");

    const [jsonCard] = screen.getAllByTestId("filter-card");
    fireEvent.click(within(jsonCard).getByTestId("condition-non-json-only"));
    expect(screen.getAllByTestId("filter-chip")[0].textContent).toBe("Non-JSON");
    fireEvent.click(within(jsonCard).getByTestId("filter-card-toggle"));
    expect(within(jsonCard).getByText("disabled")).toBeTruthy();
    expect(within(jsonCard).getByTestId("condition-editor").hasAttribute("inert")).toBe(true);
    expect(screen.getByTestId("filter-bar-enabled").textContent).toBe("1");
    expect(screen.getByTestId("filter-dialog-active").textContent).toBe("1 of 2 active");

    fireEvent.click(screen.getByTestId("filter-clear-all"));
    expect(store.get(tabFiltersAtom("t1"))).toEqual([]);
    expect(screen.queryByTestId("filter-chip")).toBeNull();
  });

  it("turns a visible virtual column into a filter, and says so on the card when its path is no condition", async () => {
    const store = renderBrowserParts();
    act(() => {
      store.set(addVirtualColumnAtom, { ...target, column: { id: "v1", label: "Order", type: "jsonPath", expression: "order-id" } });
    });
    await choose("filter-from-column", "Order");
    expect(store.get(tabFiltersAtom("t1"))[0]).toMatchObject({ type: "jsonPath", value: 'value.order-id = ""', operator: "equals" });
    expect(screen.getByTestId("condition-problem").textContent).toMatch(/every message passes/);
    fireEvent.change(screen.getByTestId("condition-value"), { target: { value: 'value.order = ""' } });
    expect(screen.queryByTestId("condition-problem")).toBeNull();
  });
});
