import { beforeEach, describe, expect, it } from "vitest";
import type { BrokerInfo, ConfigEntry } from "../bridge/types";
import { brokerConfigCatalog, customCount, filterBrokerConfigs, groupBrokerConfigs } from "./brokerConfigCatalog";
import { brokerHealth, forgetSeenBrokers } from "./brokerHealth";
import { coordinatorText, groupStateTone } from "./groupState";

describe("group state colour", () => {
  it.each([
    ["Stable", "green"],
    ["PreparingRebalance", "yellow"],
    ["COMPLETING_REBALANCE", "yellow"],
    ["completing-rebalance", "yellow"],
    ["Empty", "red"],
    ["Dead", "red"],
    ["Unknown", "neutral"],
    ["", "neutral"],
    ["constructor", "neutral"],
    ["Stable2", "green"],
  ])("%s is %s", (state, tone) => {
    expect(groupStateTone(state)).toBe(tone);
  });

  it.each([
    [0, "-"],
    [-1, "-"],
    [2, "Broker 2"],
  ])("coordinator %i reads %s", (id, text) => {
    expect(coordinatorText(id)).toBe(text);
  });
});

const setting = (name: string, value: string, isDefault = true): ConfigEntry => ({ name, value, isDefault });

describe("broker configuration catalogue", () => {
  it("has the 35 settings, each with a known group and a unit only where it humanises", () => {
    const names = Object.keys(brokerConfigCatalog);
    expect(names).toHaveLength(35);
    for (const [name, info] of Object.entries(brokerConfigCatalog)) {
      expect(info.description.length).toBeGreaterThan(0);
      if (info.unit) expect(name).toMatch(info.unit === "ms" ? /\.ms$/ : /bytes$/);
    }
  });

  it("groups in display order, unknown names last under Other, keeping the answer's order inside a group", () => {
    const answer = [
      setting("zookeeper.connect", ""),
      setting("custom.thing", "x"),
      setting("log.segment.bytes", "1073741824"),
      setting("broker.id", "2"),
      setting("log.dirs", "/data"),
      setting("another.thing", "y"),
      setting("constructor", "z"),
    ];
    const groups = groupBrokerConfigs(answer);
    expect(groups.map((g) => [g.label, g.entries.map((e) => e.name)])).toEqual([
      ["Protocol & Version", ["broker.id"]],
      ["Log & Storage", ["log.segment.bytes", "log.dirs"]],
      ["ZooKeeper / KRaft", ["zookeeper.connect"]],
      ["Other", ["custom.thing", "another.thing", "constructor"]],
    ]);
    expect(groupBrokerConfigs([])).toEqual([]);
  });

  const answer = [
    setting("log.retention.hours", "168"),
    setting("log.retention.bytes", "-1", false),
    setting("log.cleanup.policy", "delete"),
    setting("custom.policy", "RETENTION-first", false),
    setting("num.io.threads", "8", false),
  ];
  it.each([
    ["retention", false, ["log.retention.hours", "log.retention.bytes", "custom.policy"]],
    ["RETENTION", true, ["log.retention.bytes", "custom.policy"]],
    ["", true, ["log.retention.bytes", "custom.policy", "num.io.threads"]],
    ["delete", false, ["log.cleanup.policy"]],
    ["delete", true, []],
    ["nothing", false, []],
  ])("search %j with custom-only %s keeps the matches", (search, customOnly, names) => {
    expect(filterBrokerConfigs(answer, search, customOnly).map((e) => e.name)).toEqual(names);
  });

  it("counts the custom settings of the whole list", () => {
    expect(customCount(answer)).toBe(3);
  });
});

const broker = (id: number): BrokerInfo => ({ id, host: "h", port: 9092, rack: null, isController: id === 1 });

describe("broker health line", () => {
  beforeEach(forgetSeenBrokers);

  it("tells all brokers online only while every known broker is in the answer", () => {
    expect(brokerHealth("c", [broker(1), broker(2), broker(3)], 3)).toEqual({ allOnline: true, text: "All brokers online" });
    expect(brokerHealth("c", [broker(1), broker(2)], 3)).toEqual({ allOnline: false, text: "1 of 3 brokers offline: Broker 3" });
    expect(brokerHealth("c", [broker(1), broker(2), broker(3)], 3).allOnline).toBe(true);
    // Another cluster's brokers do not count.
    expect(brokerHealth("d", [broker(1)], 1).allOnline).toBe(true);
  });

  it("uses the connect answer's count when the broker was gone before the first answer", () => {
    expect(brokerHealth("c", [broker(1), broker(2)], 3)).toEqual({ allOnline: false, text: "1 of 3 brokers offline" });
    expect(brokerHealth("c", [broker(1), broker(2)], undefined).allOnline).toBe(true);
    expect(brokerHealth("c", [], 3)).toEqual({ allOnline: false, text: "No brokers online" });
  });
});
