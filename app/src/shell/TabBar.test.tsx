// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { TabBar } from "./TabBar";
import { useTabStore } from "../stores/tabStore";
import { useClusterStore, type PageCluster } from "../stores/clusterStore";

const titles = () => useTabStore.getState().tabs.map((t) => t.title);

describe("TabBar", () => {
  const ask = vi.fn<(tab: { title: string }) => Promise<boolean>>();

  beforeEach(() => {
    useClusterStore.setState({ clusters: [], connectionStates: {} });
    useTabStore.setState({ tabs: [], activeTabId: null, activeInstanceId: null });
    const s = useTabStore.getState();
    s.openDashboard("c1", "One");
    s.openManage("c1", "One");
    s.setHasActiveConsumer(useTabStore.getState().tabs[1].id, true);
    ask.mockReset();
  });
  afterEach(cleanup);

  it("draws nothing without tabs", () => {
    useTabStore.setState({ tabs: [], activeTabId: null });
    const { container } = render(<TabBar onCloseWithConsumer={ask} />);
    expect(container.innerHTML).toBe("");
  });

  it("closes a plain tab at once and asks before closing one with a consumer", async () => {
    render(<TabBar onCloseWithConsumer={ask} />);
    ask.mockResolvedValueOnce(false);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Close One Topics" })));
    expect(ask).toHaveBeenCalledTimes(1);
    expect(titles()).toEqual(["One Dashboard", "One Topics"]);

    ask.mockResolvedValueOnce(true);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Close One Topics" })));
    expect(titles()).toEqual(["One Dashboard"]);

    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Close One Dashboard" })));
    expect(ask).toHaveBeenCalledTimes(2);
    expect(titles()).toEqual([]);
  });

  it("renames in place: Enter stores the trimmed title, Escape and blank text keep the old one", () => {
    render(<TabBar onCloseWithConsumer={ask} />);
    fireEvent.doubleClick(screen.getByText("One Dashboard"));
    let field = screen.getByRole("textbox", { name: "Tab title" });
    fireEvent.change(field, { target: { value: "  Overview  " } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(titles()[0]).toBe("Overview");

    fireEvent.doubleClick(screen.getByText("Overview"));
    field = screen.getByRole("textbox", { name: "Tab title" });
    fireEvent.change(field, { target: { value: "Other" } });
    fireEvent.keyDown(field, { key: "Escape" });
    expect(titles()[0]).toBe("Overview");

    fireEvent.doubleClick(screen.getByText("Overview"));
    field = screen.getByRole("textbox", { name: "Tab title" });
    fireEvent.change(field, { target: { value: "   " } });
    fireEvent.blur(field);
    expect(titles()[0]).toBe("Overview");
    expect(screen.queryByRole("textbox")).toBeNull();
  });

  it("offers Rename and Close Tab at the pointer and closes the menu on a press outside", async () => {
    render(<TabBar onCloseWithConsumer={ask} />);
    fireEvent.contextMenu(screen.getByText("One Dashboard"), { clientX: 40, clientY: 50 });
    const menu = screen.getByRole("menu");
    expect(menu.style.left).toBe("40px");
    expect([...menu.querySelectorAll("[role=menuitem]")].map((e) => e.textContent)).toEqual(["Rename", "Close Tab"]);
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole("menu")).toBeNull();

    fireEvent.contextMenu(screen.getByText("One Dashboard"));
    await act(async () => fireEvent.click(screen.getByRole("menuitem", { name: "Close Tab" })));
    expect(titles()).toEqual(["One Topics"]);
  });

  it("shows a row of cluster buttons when several connected clusters hold tabs", () => {
    const cluster = (id: string, name: string): PageCluster => ({
      id,
      name,
      bootstrapServers: ["h:1"],
      authMethod: "NONE",
      authConfig: { type: "None" },
      useTls: false,
      readOnly: false,
      createdAt: "",
      updatedAt: "",
    });
    useClusterStore.setState({
      clusters: [cluster("c1", "One"), cluster("c2", "Two")],
      connectionStates: { c1: { clusterId: "c1", status: "connected" }, c2: { clusterId: "c2", status: "connected" } },
    });
    useTabStore.getState().openDashboard("c2", "Two");
    render(<TabBar onCloseWithConsumer={ask} />);
    expect(screen.getAllByRole("tab").map((t) => t.textContent)).toEqual(["Two Dashboard"]);
    fireEvent.click(screen.getByRole("button", { name: /^One\s*\(2\)$/ }));
    expect(screen.getAllByRole("tab").map((t) => t.textContent)).toEqual(["One Dashboard", "One Topics"]);
    expect(useTabStore.getState().activeInstanceId).toBe("c1");
    expect(titles()[0]).toBe("One Dashboard");
    expect(useTabStore.getState().tabs.find((t) => t.id === useTabStore.getState().activeTabId)!.clusterId).toBe("c1");
  });

  it("scrolls sideways by wheel and brings the tab that becomes active into view", () => {
    const seen: string[] = [];
    const original = Element.prototype.scrollIntoView;
    Element.prototype.scrollIntoView = function (this: Element) {
      seen.push(this.getAttribute("data-tab-id") ?? "");
    };
    try {
      render(<TabBar onCloseWithConsumer={ask} />);
      const strip = screen.getByRole("tablist");
      fireEvent.wheel(strip, { deltaY: 120 });
      expect(strip.scrollLeft).toBe(120);
      fireEvent.wheel(strip, { deltaX: 30, deltaY: 10 });
      expect(strip.scrollLeft).toBe(120);

      const [first] = useTabStore.getState().tabs;
      act(() => useTabStore.getState().setActiveTab(first.id));
      expect(seen.at(-1)).toBe(first.id);
    } finally {
      Element.prototype.scrollIntoView = original;
    }
  });
});
