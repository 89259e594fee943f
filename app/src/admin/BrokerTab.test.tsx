// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { fakeBridge, type Handler } from "../connection/testBridge";
import { BrokerTab } from "./BrokerTab";

const brokers = {
  brokers: [
    { id: 1, host: "node1", port: 9091, rack: null, isController: true },
    { id: 2, host: "node2", port: 9092, rack: "r2", isController: false },
  ],
  controllerId: 1,
};

async function showBroker(brokerId: number, handlers: Record<string, Handler> = {}) {
  const bridge = fakeBridge({ kafka_list_brokers: () => brokers, ...handlers });
  const view = await act(async () => render(<BrokerTab clusterId="c1" brokerId={brokerId} isConnected />));
  return { bridge, view };
}
const field = (label: string) => screen.getByTestId(`field-${label}`).textContent;
const click = (el: HTMLElement) => act(async () => fireEvent.click(el));

describe("BrokerTab", () => {
  const writeText = vi.fn(async (_: string) => {});
  beforeEach(() => {
    writeText.mockReset();
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it("reports a broker the cluster does not have, and Retry asks again", async () => {
    const { bridge } = await showBroker(7);
    expect(screen.getByTestId("view-error-text").textContent).toBe("Broker 7 not found in cluster");
    await click(screen.getByText("Retry"));
    expect(bridge.count("kafka_list_brokers")).toBe(2);
  });

  it.each([
    [() => ({ brokerId: 2, version: null }), "Unknown"],
    [() => Promise.reject({ code: "CONFIG_ERROR", message: "Failed to get broker config: x" }), "Error: Failed to get broker config: x"],
  ])("shows the broker and its version on demand (%#)", async (answer, text) => {
    const { bridge } = await showBroker(2, { kafka_get_broker_version: answer });
    expect([field("Host"), field("Port"), field("Rack"), field("Controller Status")]).toEqual(["node2", "9092", "r2", "No"]);
    expect(screen.queryByTestId("broker-controller-badge")).toBeNull();
    await click(screen.getByText("Show Version"));
    expect(screen.getByTestId("broker-version").textContent).toBe(text);
    expect(bridge.argsOf("kafka_get_broker_version")).toEqual([{ clusterId: "c1", brokerId: 2 }]);
  });

  it("copies the address and says so for 2 s after the last copy, leaving no timer behind", async () => {
    const { view } = await showBroker(1);
    expect(field("Rack")).toBe("Not configured");
    expect(screen.getByTestId("broker-controller-badge").textContent).toBe("Controller");
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    await click(screen.getByTestId("broker-copy"));
    expect(writeText).toHaveBeenCalledWith("node1:9091");
    expect(screen.getByText("Copied!")).toBeTruthy();
    act(() => vi.advanceTimersByTime(1500));
    await click(screen.getByTestId("broker-copy"));
    act(() => vi.advanceTimersByTime(1500));
    expect(screen.queryByText("Copied!")).not.toBeNull();
    act(() => vi.advanceTimersByTime(500));
    expect(screen.queryByText("Copied!")).toBeNull();

    await click(screen.getByTestId("broker-copy"));
    view.unmount();
    expect(vi.getTimerCount()).toBe(0);
  });

  it("tells a failed copy to the console only", async () => {
    writeText.mockRejectedValueOnce(new Error("denied"));
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    await showBroker(1);
    await click(screen.getByTestId("broker-copy"));
    expect(error).toHaveBeenCalledWith("Failed to copy:", expect.any(Error));
    expect(screen.queryByText("Copied!")).toBeNull();
    error.mockRestore();
  });
});
