// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import type { ConsumerGroupDetails } from "../bridge/types";
import { fakeBridge } from "../connection/testBridge";
import { ConsumerGroupTab } from "./ConsumerGroupTab";

const details = (fields: Partial<ConsumerGroupDetails> = {}): ConsumerGroupDetails => ({
  groupId: "orders",
  state: "Stable",
  protocolType: "consumer",
  protocol: "range",
  coordinatorId: 0,
  members: [],
  offsets: [],
  subscribedTopics: [],
  totalLag: 0,
  ...fields,
});

const field = (label: string) => screen.getByTestId(`field-${label}`).textContent;
const show = async (answer: () => unknown, isConnected = true) => {
  const bridge = fakeBridge({ kafka_get_consumer_group_details: answer });
  await act(async () => {
    render(<ConsumerGroupTab clusterId="c1" groupId="orders" isConnected={isConnected} />);
  });
  return bridge;
};

describe("ConsumerGroupTab", () => {
  afterEach(cleanup);

  it("shows the backend's answer without claiming a coordinator it never looked up", async () => {
    const bridge = await show(() =>
      details({
        state: "PreparingRebalance",
        protocol: "",
        members: [
          { memberId: "rdkafka-1f", clientId: "", clientHost: "/127.0.0.1", assignments: [] },
          { memberId: "m-2", clientId: "billing", clientHost: "/10.0.0.2", assignments: [{ topic: "t", partitions: [0, 1, 2] }] },
        ],
      }),
    );
    expect(bridge.argsOf("kafka_get_consumer_group_details")).toEqual([{ clusterId: "c1", groupId: "orders" }]);
    const badge = screen.getByTestId("group-state");
    expect([badge.textContent, badge.dataset.tone]).toEqual(["PREPARINGREBALANCE", "yellow"]);
    expect(screen.getByTestId("group-member-count").textContent).toBe("2 members");
    expect([field("Protocol Type"), field("Protocol"), field("Coordinator"), field("Total Lag")]).toEqual(["consumer", "-", "-", "0"]);
    expect(screen.queryByText(/lag$/)).toBeNull();
    const cards = screen.getAllByTestId("group-member");
    expect(cards.map((c) => c.textContent)).toEqual(["rdkafka-1f/127.0.0.1", "billing/10.0.0.2t (3)"]);
    expect(cards[0].querySelector("[title='rdkafka-1f']")).not.toBeNull();
    expect(screen.queryByText(/^Subscribed Topics/)).toBeNull();
    expect(screen.queryByText(/^Partition Offsets/)).toBeNull();
  });

  it("shows offsets, topics, a known coordinator and the lag with digit grouping", async () => {
    await show(() =>
      details({
        coordinatorId: 2,
        subscribedTopics: ["a", "b"],
        totalLag: 1500,
        offsets: [
          { topic: "a", partition: 0, committedOffset: 1000000, logEndOffset: 1001500, lag: 1500 },
          { topic: "b", partition: 1, committedOffset: 7, logEndOffset: 7, lag: 0 },
        ],
      }),
    );
    expect(field("Coordinator")).toBe("Broker 2");
    expect(screen.getByText(`${(1500).toLocaleString()} lag`)).toBeTruthy();
    expect(screen.getByText("Subscribed Topics (2)")).toBeTruthy();
    expect(screen.getByText("Members (0)")).toBeTruthy();
    expect(screen.getByText("No active members")).toBeTruthy();
    const rows = [...document.querySelectorAll("tbody tr")].map((r) => [...r.querySelectorAll("td")].map((d) => d.textContent));
    expect(rows).toEqual([
      ["a", "0", (1000000).toLocaleString(), (1001500).toLocaleString(), (1500).toLocaleString()],
      ["b", "1", "7", "7", "0"],
    ]);
  });

  it("shows a missing group's text with a Retry that loads again", async () => {
    let found = false;
    const bridge = await show(() =>
      found ? details({ state: "Empty" }) : Promise.reject({ code: "CONNECTION_ERROR", message: "Consumer group 'orders' not found" }),
    );
    expect(screen.getByTestId("view-error-text").textContent).toBe("Consumer group 'orders' not found");
    found = true;
    await act(async () => fireEvent.click(screen.getByText("Retry")));
    expect(bridge.count("kafka_get_consumer_group_details")).toBe(2);
    expect(screen.getByTestId("group-state").dataset.tone).toBe("red");
  });

  it("asks nothing while the cluster is not connected", async () => {
    const bridge = await show(() => details(), false);
    expect(screen.getByText("Connect to cluster to view consumer group details")).toBeTruthy();
    expect(bridge.calls).toEqual([]);
  });
});
