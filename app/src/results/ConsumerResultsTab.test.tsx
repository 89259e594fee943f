// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { Provider, createStore } from "jotai";
import { VirtuosoMockContext } from "react-virtuoso";
import { registerTopicBrowserTabAtom, setTabConsumerAtom, tabConsumerIdAtom, consumerTabMapAtom } from "../browser/tabAtoms";
import { activeConsumersAtom, addMessagesBatchAtom, registerConsumerAtom } from "../stores/consumerAtoms";
import { useTabStore } from "../stores/tabStore";
import { fakeBridge } from "../connection/testBridge";
import { msg } from "../testing/messages";
import { ConsumerResultsTab } from "./ConsumerResultsTab";
import { resultRow } from "./resultRows";

type Store = ReturnType<typeof createStore>;

function renderTab(store: Store) {
  return render(
    <Provider store={store}>
      <VirtuosoMockContext.Provider value={{ viewportHeight: 600, itemHeight: 30 }}>
        <ConsumerResultsTab clusterId="k1" consumerId="c1" topic="orders" />
      </VirtuosoMockContext.Provider>
    </Provider>,
  );
}

function deliver(store: Store, count: number, from = 0) {
  const pairs = Array.from({ length: count }, (_, i) => ({ consumerId: "c1", message: msg(from + i) }));
  act(() => store.set(addMessagesBatchAtom, pairs));
}

// Rendering whole views is slow on a busy machine.
describe("ConsumerResultsTab", { timeout: 20000 }, () => {
  let store: Store;
  beforeEach(() => {
    store = createStore();
    store.set(registerConsumerAtom, { id: "c1", clusterId: "k1", topic: "orders", source: "manual" });
  });
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });

  it("counts what it holds against what arrived, clears, and waits while live", () => {
    renderTab(store);
    expect(screen.getByText("No Messages")).toBeTruthy();
    expect(screen.getByText("Waiting for messages...")).toBeTruthy();
    expect((screen.getByTestId("results-clear") as HTMLButtonElement).disabled).toBe(true);

    deliver(store, 1500);
    expect(screen.getByTestId("results-count").textContent).toBe("1000 messages (1500 total)");
    expect(screen.getByTestId("results-live")).toBeTruthy();
    // Newest first.
    expect(screen.getAllByTestId("result-value")[0].textContent).toBe("v1499");

    fireEvent.click(screen.getByTestId("results-clear"));
    expect(screen.getByText("No Messages")).toBeTruthy();
    expect(screen.getByText("Waiting for messages...")).toBeTruthy();
    expect(screen.getByTestId("results-count").textContent).toBe("0 messages");
  });

  it("says nothing arrived once the consumer is no longer live", () => {
    store.set(activeConsumersAtom, new Map());
    renderTab(store);
    expect(screen.getByText("No messages received for this consumer.")).toBeTruthy();
    expect(screen.queryByTestId("results-stop")).toBeNull();
    expect(screen.queryByTestId("results-live")).toBeNull();
  });

  it("ends the owning browser tab's LIVE state on Stop even when the stop call is refused", async () => {
    const bridge = fakeBridge({ kafka_stop_consuming: () => Promise.reject({ code: "CONSUMER_ERROR", message: "Consumer not found: c1" }) });
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    useTabStore.setState({
      tabs: [{ id: "tab-b", clusterId: "k1", nodeId: "n", title: "orders", icon: "", type: "topicBrowser", isDirty: false, closable: true, hasActiveConsumer: true }],
    });
    store.set(registerTopicBrowserTabAtom, "tab-b");
    store.set(setTabConsumerAtom, { tabId: "tab-b", consumerId: "c1" });
    renderTab(store);

    fireEvent.click(screen.getByTestId("results-stop"));
    await waitFor(() => expect(screen.queryByTestId("results-live")).toBeNull());
    expect(bridge.argsOf("kafka_stop_consuming")).toEqual([{ clusterId: "k1", consumerId: "c1" }]);
    expect(error).toHaveBeenCalledWith("Failed to stop consumer:", { code: "CONSUMER_ERROR", message: "Consumer not found: c1" });
    expect(store.get(activeConsumersAtom).has("c1")).toBe(false);
    expect(store.get(tabConsumerIdAtom("tab-b"))).toBeNull();
    expect(store.get(consumerTabMapAtom).size).toBe(0);
    expect(useTabStore.getState().tabs[0].hasActiveConsumer).toBe(false);
  });

  it("leaves a tab alone that moved on to another consumer while the stop call ran", async () => {
    let answer: (v: unknown) => void = () => {};
    fakeBridge({ kafka_stop_consuming: () => new Promise((r) => (answer = r)) });
    store.set(registerTopicBrowserTabAtom, "tab-b");
    store.set(setTabConsumerAtom, { tabId: "tab-b", consumerId: "c1" });
    renderTab(store);
    fireEvent.click(screen.getByTestId("results-stop"));
    store.set(setTabConsumerAtom, { tabId: "tab-b", consumerId: "c2" });
    await act(async () => answer({ success: true }));
    expect(store.get(tabConsumerIdAtom("tab-b"))).toBe("c2");
    expect(store.get(activeConsumersAtom).has("c1")).toBe(false);
  });

  it("opens a row to its pretty value and copies the value as sent", async () => {
    const writeText = vi.fn(() => Promise.resolve());
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    renderTab(store);
    const json = { ...msg(7), key: "order-7", value: '{"amount":1.10,"id":12345678901234567890}' };
    act(() => store.set(addMessagesBatchAtom, [{ consumerId: "c1", message: json }]));
    const row = screen.getByTestId("result-row");
    expect(within(row).getByText("JSON")).toBeTruthy();
    fireEvent.click(within(row).getByRole("button", { expanded: false }));
    expect(screen.getByTestId("result-detail").textContent).toBe('{\n  "amount": 1.10,\n  "id": 12345678901234567890\n}');
    fireEvent.click(screen.getByTestId("result-copy"));
    await waitFor(() => expect(screen.getByTestId("result-copy").textContent).toBe("Copied"));
    expect(writeText).toHaveBeenCalledWith(json.value);
  });
});

describe("resultRow", () => {
  it.each([
    ["a key of 31 characters is cut to 30", { key: "k".repeat(31) }, { key: `${"k".repeat(30)}...`, keyTip: "k".repeat(31) }],
    ["a key of 30 characters stays", { key: "k".repeat(30) }, { key: "k".repeat(30) }],
    ["no key shows none", { key: undefined }, { key: null }],
    ["a value of 101 characters is cut to 100", { value: "v".repeat(101) }, { value: `${"v".repeat(100)}...`, isJson: false }],
    ["a timestamp that is no date shows as sent", { timestamp: "not a time" }, { time: "not a time" }],
    ["a JSON text value is marked JSON", { value: "42", valueFormat: "text" as const }, { isJson: true, detail: "42" }],
  ])("%s", (_, fields, expected) => {
    expect(resultRow({ ...msg(1), ...fields })).toMatchObject(expected);
  });

  it("shows the time in the German form with seconds", () => {
    const local = new Date(2026, 11, 16, 14, 3, 5);
    expect(resultRow({ ...msg(1), timestamp: local.toISOString() }).time).toBe("16.12.2026, 14:03:05");
  });
});
