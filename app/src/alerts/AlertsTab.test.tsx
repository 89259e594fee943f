// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { fakeBridge } from "../connection/testBridge";
import { alertDefinitionsKey, triggeredAlertsKey, useAlertStore } from "../query/alertStore";
import { installMemoryStorage, type MemoryStorage } from "../query/memoryStorage";
import type { AlertDefinition, TriggeredAlert } from "../query/types";
import { useTabStore } from "../stores/tabStore";
import { msg } from "../testing/messages";
import { AlertsTab } from "./AlertsTab";

const topics = { topics: [{ name: "orders", partitionCount: 1, replicationFactor: 1, isInternal: false }] };

const formAlert: AlertDefinition = {
  id: "alert-form",
  clusterId: "k1",
  name: "Errors",
  topicName: "orders",
  conditions: [{ id: "cond-1", type: "text", label: "Text", enabled: true, operator: "contains", value: "ERROR" }],
  enabled: true,
  offset: "latest",
  createdAt: "2026-01-01T00:00:00.000Z",
  updatedAt: "2026-01-01T00:00:00.000Z",
};
const fileAlert: AlertDefinition = {
  id: "alert-file",
  clusterId: "k1",
  name: "From file",
  topicName: "orders",
  whereCondition: { type: "comparison", field: ["value", "a"], operator: "=", value: 1 },
  sourceQueryFileId: "qf-1",
  enabled: true,
  offset: "earliest",
  createdAt: "2026-01-01T00:00:00.000Z",
  updatedAt: "2026-01-01T00:00:00.000Z",
};
const hit = (id: string, alertId: string, isRead: boolean): TriggeredAlert => ({
  id, alertId, alertName: "x", clusterId: "k1", topicName: "orders", message: msg(1), triggeredAt: "2026-01-01T00:00:00.000Z", isRead,
});

async function choose(trigger: HTMLElement, entry: string) {
  await act(async () => fireEvent.click(trigger));
  await act(async () => fireEvent.click(await screen.findByText(entry)));
}

describe("AlertsTab", { timeout: 20000 }, () => {
  let storage: MemoryStorage;
  const stored = () => JSON.parse(storage.getItem(alertDefinitionsKey("k1")) ?? "[]") as AlertDefinition[];

  beforeEach(() => {
    storage = installMemoryStorage();
    useAlertStore.setState({ alerts: new Map(), triggeredAlerts: new Map(), alertDefinitions: new Map() });
    useTabStore.setState({ tabs: [], activeTabId: null });
    fakeBridge({ kafka_list_topics: () => topics });
  });
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });

  it("asks for a connection first", () => {
    render(<AlertsTab clusterId="k1" isConnected={false} initialShowBuilder />);
    expect(screen.getByText("Connect to a cluster to configure alerts")).toBeTruthy();
    expect(screen.queryByTestId("alert-builder")).toBeNull();
  });

  it("creates an alert once every condition is complete", async () => {
    render(<AlertsTab clusterId="k1" isConnected initialShowBuilder />);
    expect(document.activeElement).toBe(screen.getByTestId("alert-name"));
    const save = screen.getByTestId("alert-builder-save") as HTMLButtonElement;
    expect(save.textContent).toBe("Create");
    fireEvent.change(screen.getByTestId("alert-name"), { target: { value: "  Errors  " } });
    await waitFor(() => expect(screen.getByTestId("alert-topic")).toBeTruthy());
    await choose(screen.getByTestId("alert-topic"), "orders");
    fireEvent.click(screen.getByTestId("alert-start-earliest"));

    await choose(screen.getByTestId("add-condition"), "Text");
    await choose(screen.getByTestId("add-condition"), "JSON Only");
    expect(screen.getByText("(2)")).toBeTruthy();
    // The empty text condition would fire on every message.
    expect(save.disabled).toBe(true);
    expect(screen.getAllByTestId("condition-incomplete")).toHaveLength(1);
    fireEvent.change(screen.getByTestId("condition-value"), { target: { value: "ERROR" } });
    expect(save.disabled).toBe(false);
    await choose(screen.getByTestId("add-condition"), "Header");
    expect(save.disabled).toBe(true);
    fireEvent.click(screen.getAllByTestId("remove-condition")[2]);
    fireEvent.click(save);

    const [d] = stored();
    expect(Object.keys(d)).toEqual(["id", "clusterId", "name", "topicName", "conditions", "enabled", "offset", "createdAt", "updatedAt"]);
    expect(d).toMatchObject({ clusterId: "k1", name: "Errors", topicName: "orders", enabled: true, offset: "earliest" });
    expect(d.id).toMatch(/^alert-[0-9a-f-]{36}$/);
    expect(d.conditions!.map((c) => [c.type, c.operator, c.value, c.boolValue])).toEqual([
      ["text", "contains", "ERROR", undefined],
      ["isJson", undefined, undefined, true],
    ]);
    expect(screen.getByTestId("alert-conditions").textContent).toBe('text contains "ERROR" AND JSON only');
  });

  it("opens the form only the first time a tab opened by Create Alert shows", () => {
    useTabStore.setState({ activeTabId: "tab-created" });
    render(<AlertsTab clusterId="k1" isConnected initialShowBuilder />);
    expect(screen.getByTestId("alert-builder")).toBeTruthy();
    cleanup();
    // Showing another tab and coming back mounts the view again.
    render(<AlertsTab clusterId="k1" isConnected initialShowBuilder />);
    expect(screen.queryByTestId("alert-builder")).toBeNull();
    expect(screen.getByText("No alerts configured")).toBeTruthy();
  });

  it("keeps id, enabled and createdAt when an alert is edited", async () => {
    storage.setItem(alertDefinitionsKey("k1"), JSON.stringify([{ ...formAlert, enabled: false }]));
    render(<AlertsTab clusterId="k1" isConnected initialShowBuilder={false} />);
    fireEvent.click(screen.getByTestId("alert-edit"));
    expect(screen.getByText("Edit Alert")).toBeTruthy();
    expect((screen.getByTestId("alert-name") as HTMLInputElement).value).toBe("Errors");
    fireEvent.change(screen.getByTestId("alert-name"), { target: { value: "Failures" } });
    fireEvent.click(screen.getByTestId("alert-builder-save"));
    const [d] = stored();
    expect(d).toMatchObject({ id: "alert-form", name: "Failures", enabled: false, createdAt: formAlert.createdAt, offset: "latest" });
    expect(d.updatedAt > formAlert.updatedAt).toBe(true);
  });

  it("lists alerts with their counts; file alerts have no edit; the switch flips enabled", () => {
    storage.setItem(alertDefinitionsKey("k1"), JSON.stringify([formAlert, fileAlert]));
    storage.setItem(triggeredAlertsKey("k1"), JSON.stringify([hit("t1", "alert-form", false), hit("t2", "alert-form", true), hit("t3", "alert-file", false)]));
    render(<AlertsTab clusterId="k1" isConnected initialShowBuilder={false} />);
    const [form, file] = screen.getAllByTestId("alert-row");
    expect(screen.getByTestId("alerts-unread-total").textContent).toBe("2");
    expect(within(form).getByTestId("alert-unread").textContent).toBe("1");
    expect(within(form).getByLabelText("View 2 triggered alerts")).toBeTruthy();
    expect(within(form).queryByTestId("alert-dsl")).toBeNull();
    expect(within(file).getByTestId("alert-dsl")).toBeTruthy();
    expect(within(file).queryByTestId("alert-edit")).toBeNull();
    expect(within(file).getByTestId("alert-conditions").textContent).toBe("DSL condition");

    fireEvent.click(within(file).getByLabelText("Disable alert"));
    expect(stored()[1].enabled).toBe(false);
    expect(within(screen.getAllByTestId("alert-row")[1]).getByLabelText("Enable alert")).toBeTruthy();

    fireEvent.click(within(form).getByTestId("alert-view-triggered"));
    expect(useTabStore.getState().tabs[0]).toMatchObject({ type: "triggeredAlerts", metadata: { alertId: "alert-form" } });
  });

  it("deletes an alert only after confirmation", async () => {
    storage.setItem(alertDefinitionsKey("k1"), JSON.stringify([formAlert]));
    storage.setItem(triggeredAlertsKey("k1"), JSON.stringify([hit("t1", "alert-form", false)]));
    render(<AlertsTab clusterId="k1" isConnected initialShowBuilder={false} />);
    fireEvent.click(screen.getByTestId("alert-delete"));
    expect((await screen.findByTestId("alert-delete-confirm")).textContent).toContain("Its 1 triggered alert will no longer be listed.");
    expect(stored()).toHaveLength(1);
    await act(async () => fireEvent.click(screen.getByTestId("confirm-cancel")));
    expect(stored()).toHaveLength(1);

    fireEvent.click(screen.getByTestId("alert-delete"));
    await act(async () => fireEvent.click(await screen.findByTestId("confirm-action")));
    expect(stored()).toEqual([]);
    expect(screen.getByText("No alerts configured")).toBeTruthy();
  });

  it("offers no topics when the list cannot be read", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    fakeBridge({ kafka_list_topics: () => Promise.reject({ code: "CONNECTION_ERROR", message: "Cluster not connected: k1" }) });
    render(<AlertsTab clusterId="k1" isConnected initialShowBuilder />);
    await waitFor(() => expect(error).toHaveBeenCalledWith("Failed to load topics for alerts:", expect.objectContaining({ code: "CONNECTION_ERROR" })), {
      timeout: 5000,
    });
    fireEvent.click(screen.getByTestId("alert-topic"));
    expect(screen.queryByTestId("alert-topic-option")).toBeNull();
  });
});
