import { expect, it } from "vitest";
import { saveConfigChanges } from "./saveConfigChanges";

it("saves one after the other, keeps going after a failure and answers its line", async () => {
  const changes = [
    { key: "retention.ms", oldValue: "604800000", newValue: "3600000" },
    { key: "segment.ms", oldValue: "604800000", newValue: "-5" },
    { key: "cleanup.policy", oldValue: "delete", newValue: "compact" },
  ];
  const events: string[] = [];
  let inFlight = 0;
  const failures = await saveConfigChanges(changes, {
    update: async (c) => {
      expect(inFlight++).toBe(0);
      events.push(`call ${c.key}`);
      await new Promise((r) => setTimeout(r, 1));
      inFlight--;
      if (c.key === "segment.ms") throw { code: "CONFIG_ERROR", message: "Failed to update config: InvalidConfig" };
    },
    progress: (current, total) => events.push(`${current}/${total}`),
    saved: (c) => events.push(`saved ${c.key}`),
    failed: (c, text) => events.push(`failed ${c.key} ${text}`),
  });
  expect(failures).toEqual(["segment.ms: Failed to update config: InvalidConfig"]);
  expect(events).toEqual([
    "1/3", "call retention.ms", "saved retention.ms",
    "2/3", "call segment.ms", "failed segment.ms Failed to update config: InvalidConfig",
    "3/3", "call cleanup.policy", "saved cleanup.policy",
  ]);
});
