// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { Provider, createStore } from "jotai";
import { VirtuosoMockContext } from "react-virtuoso";
import { useClusterStore } from "../stores/clusterStore";
import { useTabStore } from "../stores/tabStore";
import { registerConsumerAtom, activeConsumersAtom } from "../stores/consumerAtoms";
import { useActivityLogStore } from "../activityLog/store";
import { useQueryFileStore } from "../query/queryFileStore";
import { useAlertStore } from "../query/alertStore";
import { installMemoryStorage } from "../query/memoryStorage";
import { cluster, fakeBridge } from "../connection/testBridge";
import { Sidebar } from "./Sidebar";
import { rememberedCounts } from "./treeLoaders";
import { DOUBLE_CLICK_MS } from "./treeActions";

const topics = {
  topics: [
    { name: "b", partitionCount: 2, replicationFactor: 1, isInternal: false },
    { name: "a", partitionCount: 1, replicationFactor: 1, isInternal: false },
    { name: "__consumer_offsets", partitionCount: 50, replicationFactor: 1, isInternal: true },
  ],
};

const AUTH_FAILURE = "Client creation error: SASL authentication error: Authentication failed during authentication due to invalid credentials";

function backend({ refuse = false } = {}) {
  let connected = false;
  const notConnected = () => Promise.reject({ code: "CONNECTION_ERROR", message: "Cluster not connected: c1" });
  return fakeBridge({
    kafka_connect: () => {
      if (refuse) return Promise.reject({ code: "CONNECTION_ERROR", message: AUTH_FAILURE });
      connected = true;
      return { success: true, clusterId: "c1", brokerCount: 1, controllerId: 1 };
    },
    kafka_disconnect: () => ({ success: true }),
    kafka_list_topics: () => (connected ? topics : notConnected()),
    kafka_list_consumer_groups: () => (connected ? { groups: [{ groupId: "g", state: "Stable", memberCount: 1, totalLag: 1500 }] } : notConnected()),
    kafka_list_brokers: () => (connected ? { brokers: [{ id: 1, host: "h", port: 9092, rack: null, isController: true }], controllerId: 1 } : notConnected()),
    kafka_stop_consuming: () => ({ success: true }),
  });
}

const rowOf = (name: string) => {
  const row = screen.getAllByTestId("tree-row").find((r) => within(r).queryByTestId("tree-node-name")?.textContent === name);
  if (!row) throw new Error(`no row ${name}`);
  return row;
};
const rowNames = () => screen.queryAllByTestId("tree-node-name").map((n) => n.textContent);

describe("Sidebar", () => {
  let store: ReturnType<typeof createStore>;
  const onAddCluster = vi.fn();
  const onEditCluster = vi.fn();

  const renderSidebar = () =>
    render(
      <Provider store={store}>
        <VirtuosoMockContext.Provider value={{ viewportHeight: 2000, itemHeight: 32 }}>
          <Sidebar onAddCluster={onAddCluster} onEditCluster={onEditCluster} />
        </VirtuosoMockContext.Provider>
      </Provider>,
    );

  beforeEach(() => {
    installMemoryStorage();
    store = createStore();
    rememberedCounts.clear();
    useClusterStore.setState({ clusters: [cluster("c1", { name: "Prod", color: "#10B981" })], connectionStates: {} });
    useTabStore.setState({ tabs: [], activeTabId: null, activeInstanceId: null });
    useQueryFileStore.setState({ files: new Map() });
    useAlertStore.setState({ alerts: new Map(), alertDefinitions: new Map(), triggeredAlerts: new Map() });
    useActivityLogStore.getState().clearEntries();
    onAddCluster.mockReset();
    onEditCluster.mockReset();
  });
  afterEach(() => {
    cleanup();
    vi.unstubAllGlobals();
  });

  it("offers the first cluster when there is none", () => {
    useClusterStore.setState({ clusters: [] });
    renderSidebar();
    expect(screen.getByText("No clusters configured")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Refresh" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Add your first cluster" }));
    expect(onAddCluster).toHaveBeenCalledTimes(1);
  });

  it("shows a failed listing on a cluster that is not connected, then connects on double-click", async () => {
    const bridge = backend();
    renderSidebar();
    const block = screen.getByTestId("cluster-block");
    expect(block.style.backgroundColor).not.toBe("");
    await act(async () => fireEvent.click(rowOf("Prod")));
    // The listing waits out the double-click time first.
    await waitFor(() => expect(within(rowOf("Prod")).getByTestId("tree-node-error").getAttribute("title")).toBe("Cluster not connected: c1"));

    await act(async () => fireEvent.doubleClick(rowOf("Prod")));
    expect(bridge.count("kafka_connect")).toBe(1);
    await waitFor(() => expect(rowNames()).toEqual(["Prod", "Query Editor", "Topics", "Consumer Groups", "Brokers", "Alerts"]));
    expect(within(rowOf("Prod")).queryByTestId("tree-node-error")).toBeNull();
    expect(within(rowOf("Topics")).getByTestId("tree-node-badge").textContent).toBe("3");

    await act(async () => fireEvent.click(rowOf("Topics")));
    expect(rowNames().slice(3, 6)).toEqual(["__consumer_offsets", "a", "b"]);
    await act(async () => fireEvent.click(rowOf("Consumer Groups")));
    expect(within(rowOf("g")).getByTestId("tree-node-badge").textContent).toBe(`lag: ${(1500).toLocaleString()}`);
  });

  it("moves with the keyboard and opens exactly one browser on Enter", async () => {
    backend();
    renderSidebar();
    await act(async () => fireEvent.doubleClick(rowOf("Prod")));
    await waitFor(() => expect(rowNames()).toContain("Topics"));
    await act(async () => fireEvent.click(rowOf("Topics")));
    const tree = screen.getByRole("tree", { name: "Clusters" });
    // Topics is focused by the click; Down goes to its first child, the internal topic, then to "a".
    for (const key of ["ArrowDown", "ArrowDown"]) fireEvent.keyDown(tree, { key });
    expect(rowOf("a").className).toContain("outline-2");
    await act(async () => fireEvent.keyDown(tree, { key: "Enter" }));
    const tabs = useTabStore.getState().tabs;
    expect(tabs.map((t) => [t.type, t.title])).toEqual([["topicBrowser", "a"]]);
    expect(rowNames()).toContain(tabs[0].title);
    expect(screen.getAllByTestId("tree-node").filter((n) => n.dataset.nodeType === "openTab")).toHaveLength(1);
  });

  it("asks before a disconnect that closes tabs, then closes them and clears the tree", async () => {
    const bridge = backend();
    renderSidebar();
    await act(async () => fireEvent.doubleClick(rowOf("Prod")));
    await waitFor(() => expect(rowNames()).toContain("Topics"));
    useTabStore.getState().openDashboard("c1", "Prod");
    useTabStore.getState().openManage("c1", "Prod");

    fireEvent.contextMenu(rowOf("Prod"), { clientX: 10, clientY: 10 });
    const menu = screen.getByTestId("tree-context-menu");
    expect([...menu.querySelectorAll("[role=menuitem]")].map((i) => i.textContent)).toEqual([
      "Disconnect",
      "Dashboard",
      "Manage Topics",
      "Alerts",
      "Refresh",
      "Edit Cluster",
      "Remove Cluster",
    ]);
    fireEvent.click(within(menu).getByText("Disconnect"));
    const dialog = await screen.findByTestId("confirm-dialog");
    expect(dialog.textContent).toContain("Disconnect from Cluster");
    expect(dialog.textContent).toContain("This cluster has 2 open tab(s). Disconnecting will close them. Continue?");
    expect(bridge.count("kafka_disconnect")).toBe(0);
    await act(async () => fireEvent.click(within(dialog).getByText("Disconnect")));
    expect(bridge.count("kafka_disconnect")).toBe(1);
    expect(useTabStore.getState().tabs).toEqual([]);
    expect(useClusterStore.getState().connectionStates.c1.status).toBe("disconnected");
    expect(rowNames()).toEqual(["Prod"]);
  });

  it("creates, renames and refuses names of query files from the menus", async () => {
    backend();
    renderSidebar();
    await act(async () => fireEvent.doubleClick(rowOf("Prod")));
    await waitFor(() => expect(rowNames()).toContain("Query Editor"));
    fireEvent.contextMenu(rowOf("Query Editor"));
    await act(async () => fireEvent.click(screen.getByText("New Query")));
    expect(useTabStore.getState().tabs.map((t) => [t.type, t.title])).toEqual([["queryEditor", "query-1"]]);
    expect(within(rowOf("Query Editor")).getByTestId("tree-node-badge").textContent).toBe("1");
    await act(async () => fireEvent.click(rowOf("Query Editor")));
    await act(async () => fireEvent.click(screen.getByTestId("new-query-button")));
    expect(rowNames()).toContain("query-2");

    fireEvent.contextMenu(rowOf("query-2"));
    fireEvent.click(screen.getByText("Rename"));
    const dialog = await screen.findByTestId("rename-query-file-dialog");
    const field = within(dialog).getByLabelText("Name") as HTMLInputElement;
    expect(field.value).toBe("query-2");
    fireEvent.change(field, { target: { value: "query-1" } });
    fireEvent.click(within(dialog).getByText("Rename"));
    expect(within(dialog).getByText("Name may be invalid or already exists.")).toBeTruthy();
    fireEvent.change(field, { target: { value: "renamed" } });
    expect(within(dialog).queryByText("Name may be invalid or already exists.")).toBeNull();
    await act(async () => fireEvent.click(within(dialog).getByText("Rename")));
    await waitFor(() => expect(rowNames()).toContain("renamed"));
  });

  it("confirms before stopping an alert's consumer and unregisters it", async () => {
    const bridge = backend();
    renderSidebar();
    await act(async () => fireEvent.doubleClick(rowOf("Prod")));
    await waitFor(() => expect(rowNames()).toContain("Topics"));
    act(() => store.set(registerConsumerAtom, { id: "k1", clusterId: "c1", topic: "orders", source: "alert" }));
    expect(rowNames()).toContain("Active Consumers");
    await act(async () => fireEvent.click(rowOf("Active Consumers")));
    expect(within(rowOf("orders")).getByTestId("tree-node-badge").textContent).toBe("alert");

    fireEvent.contextMenu(rowOf("orders"));
    fireEvent.click(screen.getByText("Stop Consumer (Warning: Alert will stop)"));
    const dialog = await screen.findByTestId("confirm-dialog");
    expect(dialog.textContent).toContain("Stop Alert Consumer");
    await act(async () => fireEvent.click(within(dialog).getByText("Stop")));
    expect(bridge.argsOf("kafka_stop_consuming")).toEqual([{ clusterId: "c1", consumerId: "k1" }]);
    expect(store.get(activeConsumersAtom).size).toBe(0);
    await waitFor(() => expect(rowNames()).not.toContain("Active Consumers"));
    expect(useActivityLogStore.getState().entries.at(-1)?.message).toBe('Stopped consumer for topic "orders"');
  });

  it.each([
    ["succeeds", false, []],
    ["fails", true, [`Failed to connect to cluster "Prod"`]],
  ])("connects on a real double-click without listing first, and when it %s logs only its own outcome", async (_, refuse, errors) => {
    const bridge = backend({ refuse });
    renderSidebar();
    // A double-click is two clicks, the second counting two presses, then the double-click itself.
    await act(async () => {
      fireEvent.click(rowOf("Prod"), { detail: 1 });
      fireEvent.click(rowOf("Prod"), { detail: 2 });
      fireEvent.doubleClick(rowOf("Prod"), { detail: 2 });
    });
    await waitFor(() => expect(useClusterStore.getState().connectionStates.c1?.status).toBe(refuse ? "error" : "connected"));
    await act(() => new Promise((r) => setTimeout(r, DOUBLE_CLICK_MS + 50)));
    expect(bridge.count("kafka_list_topics")).toBe(refuse ? 0 : 1);
    const logged = useActivityLogStore.getState().entries.filter((e) => e.level === "error").map((e) => e.message);
    expect(logged).toEqual(errors);
    const mark = within(rowOf("Prod")).queryByTestId("tree-node-error");
    expect(mark?.getAttribute("title") ?? null).toBe(refuse ? AUTH_FAILURE : null);
  });

  it("leaves keys pressed on a control inside a row to that control", async () => {
    backend();
    renderSidebar();
    await act(async () => fireEvent.doubleClick(rowOf("Prod")));
    await waitFor(() => expect(rowNames()).toContain("Topics"));
    const tree = screen.getByRole("tree", { name: "Clusters" });
    fireEvent.keyDown(tree, { key: "Home" });
    const button = within(rowOf("Prod")).getByTestId("cluster-menu-button");
    for (const key of ["Enter", " ", "ArrowDown"]) await act(async () => fireEvent.keyDown(button, { key }));
    // The focused cluster row was neither activated (dashboard), toggled, nor left.
    expect(useTabStore.getState().tabs).toEqual([]);
    expect(rowNames()).toContain("Topics");
    expect(rowOf("Prod").className).toContain("outline-2");
    await act(async () => fireEvent.keyDown(tree, { key: "Enter" }));
    expect(useTabStore.getState().tabs.map((t) => t.type)).toEqual(["dashboard"]);
  });

  it("draws the New Query row at its level's indent with the focus ring", async () => {
    backend();
    useQueryFileStore.getState().createFile("c1", "first");
    renderSidebar();
    await act(async () => fireEvent.doubleClick(rowOf("Prod")));
    await waitFor(() => expect(rowNames()).toContain("Query Editor"));
    await act(async () => fireEvent.click(rowOf("Query Editor")));
    const tree = screen.getByRole("tree", { name: "Clusters" });
    for (const key of ["ArrowDown", "ArrowDown"]) fireEvent.keyDown(tree, { key });
    const newQuery = screen.getByTestId("new-query-button").closest<HTMLElement>("[data-testid=tree-row]")!;
    expect(newQuery.className).toContain("outline-2");
    expect(newQuery.style.paddingLeft).toBe(rowOf("first").style.paddingLeft);
    await act(async () => fireEvent.keyDown(tree, { key: "Enter" }));
    expect(useTabStore.getState().tabs.map((t) => t.title)).toEqual(["query-1"]);
  });
});
