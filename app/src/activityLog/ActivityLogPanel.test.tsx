// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { ActivityLogPanel, panelOpenKey } from "./ActivityLogPanel";
import { createActivityLogStore, type ActivityLogStore } from "./store";

describe("ActivityLogPanel", () => {
  let store: ActivityLogStore;
  beforeEach(() => {
    localStorage.clear();
    store = createActivityLogStore("orvane");
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  const panel = () => screen.getByTestId("activity-log-panel");

  it("starts open when the stored state says so and writes every change", () => {
    localStorage.setItem(panelOpenKey("orvane"), "true");
    render(<ActivityLogPanel toolId="orvane" useStore={store} />);
    expect(panel().dataset.open).toBe("true");
    fireEvent.keyDown(window, { key: "`", code: "Backquote", ctrlKey: true });
    expect(panel().dataset.open).toBe("false");
    expect(localStorage.getItem("activityLog.orvane.panelOpen")).toBe("false");
    fireEvent.click(screen.getByTestId("activity-log-toggle"));
    expect(localStorage.getItem("activityLog.orvane.panelOpen")).toBe("true");
  });

  it("reads an unknown stored state as closed and stays closed without one", () => {
    localStorage.setItem(panelOpenKey("orvane"), "yes");
    render(<ActivityLogPanel toolId="orvane" useStore={store} />);
    expect(panel().dataset.open).toBe("false");
    cleanup();
    localStorage.clear();
    render(<ActivityLogPanel toolId="orvane" useStore={store} />);
    expect(panel().dataset.open).toBe("false");
    expect(localStorage.getItem(panelOpenKey("orvane"))).toBeNull();
  });

  it("counts a debug entry in the header but lists it only once Debug is pressed", () => {
    store.getState().setPanelOpen(true);
    render(<ActivityLogPanel toolId="orvane" useStore={store} />);
    expect(screen.getByTestId("activity-log-empty").textContent).toBe("Keine Log-Einträge vorhanden");
    expect(screen.getByRole("button", { name: "Logs exportieren" }).hasAttribute("disabled")).toBe(true);
    act(() => store.getState().addEntry({ level: "debug", message: "Health check OK: prod", category: "health-check" }));
    expect(screen.getByTestId("activity-log-total").textContent).toBe("1 entry");
    expect(screen.getByTestId("activity-log-count").textContent).toBe("1");
    expect(screen.getByTestId("activity-log-empty").textContent).toBe("Keine Einträge entsprechen dem Filter");
    fireEvent.click(screen.getByTestId("log-level-debug"));
    expect(store.getState().filter.levels).toEqual(["info", "warning", "error", "debug"]);
    expect(screen.queryByTestId("activity-log-empty")).toBeNull();
    fireEvent.click(screen.getByTestId("log-level-info"));
    expect(store.getState().filter.levels).toEqual(["warning", "error", "debug"]);
  });

  it("applies the search 300 ms after the last keystroke", () => {
    vi.useFakeTimers();
    store.getState().setPanelOpen(true);
    render(<ActivityLogPanel toolId="orvane" useStore={store} />);
    const field = screen.getByRole("textbox", { name: "Log-Einträge durchsuchen" });
    fireEvent.change(field, { target: { value: "top" } });
    act(() => vi.advanceTimersByTime(200));
    fireEvent.change(field, { target: { value: "topics" } });
    act(() => vi.advanceTimersByTime(299));
    expect(store.getState().searchQuery).toBe("");
    expect(screen.getByTestId("activity-log-panel").dataset.search).toBe("");
    act(() => vi.advanceTimersByTime(1));
    expect(store.getState().searchQuery).toBe("topics");
    // The list in sight is filtered by what the panel says it applied.
    expect(screen.getByTestId("activity-log-panel").dataset.search).toBe("topics");
    act(() => store.getState().setSearchQuery("elsewhere"));
    expect((field as HTMLInputElement).value).toBe("elsewhere");
  });
});
