// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { alertDefinitionsKey, triggeredAlertsKey, useAlertStore } from "../query/alertStore";
import { installMemoryStorage, type MemoryStorage } from "../query/memoryStorage";
import type { AlertDefinition, TriggeredAlert } from "../query/types";
import { msg } from "../testing/messages";
import { TriggeredAlertsTab } from "./TriggeredAlertsTab";

const DAY = 24 * 3600 * 1000;
const ago = (ms: number) => new Date(Date.now() - ms).toISOString();
const hit = (id: string, offset: number, triggeredAt: string, isRead = false, alertId = "alert-1"): TriggeredAlert => ({
  id, alertId, alertName: "old name", clusterId: "k1", topicName: "orders",
  message: { ...msg(offset, "orders", `ERROR ${offset}`), key: `k-${offset}` }, triggeredAt, isRead,
});
const definition = { id: "alert-1", clusterId: "k1", name: "Current name", topicName: "orders", conditions: [], enabled: true, offset: "latest", createdAt: "", updatedAt: "" } as AlertDefinition;

describe("TriggeredAlertsTab", { timeout: 20000 }, () => {
  let storage: MemoryStorage;
  const stored = () => JSON.parse(storage.getItem(triggeredAlertsKey("k1")) ?? "[]") as TriggeredAlert[];
  const offsets = () => screen.queryAllByTestId("triggered-row").map((r) => within(r).getByTestId("triggered-value").textContent);

  beforeEach(() => {
    storage = installMemoryStorage();
    useAlertStore.setState({ alerts: new Map(), triggeredAlerts: new Map(), alertDefinitions: new Map() });
    storage.setItem(alertDefinitionsKey("k1"), JSON.stringify([definition]));
    storage.setItem(
      triggeredAlertsKey("k1"),
      JSON.stringify([hit("t3", 3, ago(3 * DAY)), hit("t5", 5, ago(60000)), hit("other", 9, ago(0), false, "alert-2"), hit("t1", 1, ago(10 * DAY), true)]),
    );
  });
  afterEach(cleanup);

  it("names the alert by its id and lists its matches newest first", () => {
    render(<TriggeredAlertsTab clusterId="k1" alertId="alert-1" alertName="Title text" />);
    expect(screen.getByTestId("triggered-alert-name").textContent).toBe("Current name");
    expect(screen.getByTestId("triggered-count").textContent).toBe("3 triggered");
    expect(screen.getByTestId("triggered-unread").textContent).toBe("2 unread");
    expect(offsets()).toEqual(["ERROR 5", "ERROR 3", "ERROR 1"]);
    const times = screen.getAllByTestId("triggered-time").map((t) => t.textContent);
    expect(times.slice(0, 2)).toEqual(["1m ago", "3d ago"]);
    expect(times[2]).toBe(new Date(Date.parse(stored()[3].triggeredAt)).toLocaleDateString());
  });

  it("falls back to the tab's name when the alert is gone", () => {
    storage.removeItem(alertDefinitionsKey("k1"));
    render(<TriggeredAlertsTab clusterId="k1" alertId="alert-1" alertName="Title text" />);
    expect(screen.getByTestId("triggered-alert-name").textContent).toBe("Title text");
  });

  it("opens a message once and marks only an unread match read", async () => {
    render(<TriggeredAlertsTab clusterId="k1" alertId="alert-1" alertName="x" />);
    const writes = () => storage.writes.filter((k) => k === triggeredAlertsKey("k1")).length;
    const before = writes();
    await act(async () => fireEvent.click(within(screen.getAllByTestId("triggered-row")[2]).getByTestId("triggered-view")));
    expect(screen.getAllByTestId("message-details")).toHaveLength(1);
    expect(writes()).toBe(before);
    await act(async () => fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" }));

    await act(async () => fireEvent.click(screen.getAllByTestId("triggered-row")[0]));
    expect(screen.getByTestId("message-details").textContent).toContain("ERROR 5");
    expect(stored().find((t) => t.id === "t5")!.isRead).toBe(true);
    expect(screen.getByTestId("triggered-unread").textContent).toBe("1 unread");
  });

  it("marks all read and then has nothing unread to show", () => {
    render(<TriggeredAlertsTab clusterId="k1" alertId="alert-1" alertName="x" />);
    fireEvent.click(screen.getByTestId("triggered-filter-unread"));
    expect(offsets()).toEqual(["ERROR 5", "ERROR 3"]);
    fireEvent.click(screen.getByTestId("mark-all-read"));
    expect(screen.getByText("All triggered alerts have been read.")).toBeTruthy();
    expect(screen.queryByTestId("mark-all-read")).toBeNull();
    expect(screen.queryByTestId("triggered-unread")).toBeNull();
    expect(stored().map((t) => [t.id, t.isRead])).toEqual([["t3", true], ["t5", true], ["other", false], ["t1", true]]);
    fireEvent.click(screen.getByTestId("triggered-filter-all"));
    expect(screen.getByTestId("triggered-filter-all").textContent).toBe("All (3)");
  });

  it("says when nothing matched yet", () => {
    render(<TriggeredAlertsTab clusterId="k1" alertId="alert-3" alertName="x" />);
    expect(screen.getByText("No messages have matched this alert yet.")).toBeTruthy();
  });
});
