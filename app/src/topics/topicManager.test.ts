import { describe, expect, it } from "vitest";
import { createTopicNumbers, shownTopics, topicCountText } from "./topicManager";

const topic = (name: string, isInternal = false) => ({ name, partitionCount: 1, replicationFactor: 1, isInternal });

describe("shownTopics", () => {
  const topics = [topic("Orders"), topic("__consumer_offsets", true), topic("payments"), topic("__orders_internal", true)];

  it.each([
    ["", false, ["Orders", "payments"]],
    ["", true, ["Orders", "__consumer_offsets", "payments", "__orders_internal"]],
    ["ORD", false, ["Orders"]],
    ["ord", true, ["Orders", "__orders_internal"]],
    ["zzz", true, []],
  ])("search %j, internal %s", (search, internal, names) => {
    expect(shownTopics(topics, search, internal).map((t) => t.name)).toEqual(names);
  });
});

describe("createTopicNumbers", () => {
  it.each([
    ["0", "1", 3, 1],
    ["abc", "1", 3, 1],
    ["150", "", 150, 1],
    ["6", "3", 6, 3],
    ["-2", "0", -2, 1],
  ])("partitions %j replication %j", (p, r, partitions, replication) => {
    expect(createTopicNumbers(p, r)).toEqual({ partitions, replication });
  });
});

it("topicCountText", () => {
  expect([0, 1, 2].map(topicCountText)).toEqual(["0 topics", "1 topic", "2 topics"]);
});
