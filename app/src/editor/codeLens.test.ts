import { afterEach, describe, expect, it, vi } from "vitest";
import { parseDsl } from "../query";
import { describeRunningQuery, dslLenses, installDslCodeLenses, refreshCodeLenses, resetCodeLensState } from "./codeLens";
import type { Monaco } from "./monaco";
import type { RunningQuery } from "./runningQueries";

const text = ["FROM topic('orders')", "", "ALERT 'big' FROM topic('payments') OFFSET earliest", "FROM topic('logs')"].join("\n");
const { statements } = parseDsl(text);

const running = (id: string, topicName: string, originalLine: number, messageCount: number, extra: Partial<RunningQuery> = {}): RunningQuery => ({
  consumerId: id,
  topicName,
  offset: topicName === "payments" ? "earliest" : "latest",
  originalLine,
  messageCount,
  startedAt: "2026-01-01T00:00:00.000Z",
  isPaused: false,
  source: "manual",
  ...extra,
});
const now = Date.parse("2026-01-01T00:00:09.000Z");
const titles = (r: RunningQuery[], hidden = new Map<string, string>()) =>
  dslLenses(statements, new Map(r.map((q) => [q.consumerId, q])), hidden, { canShow: true, canResume: true, now }).map((l) => [
    l.line,
    l.title,
    l.command,
    l.argument,
  ]);

describe("code lenses", () => {
  it("offers Run and Activate on idle statements", () => {
    expect(titles([])).toEqual([
      [1, "▶ Run", "run", 1],
      [3, "▶ Activate", "run", 3],
      [4, "▶ Run", "run", 4],
    ]);
  });

  it.each([
    [0, "■ Stop"],
    [1, "■ Stop | 1 message"],
    [2, "■ Stop | 2 messages"],
    [10, "■ Stop | 10 messages"],
  ])("a query with %i messages shows %s", (count, title) => {
    expect(titles([running("c1", "orders", 1, count)])[0]).toEqual([1, title, "stop", "c1"]);
  });

  it("says Deactivate for a running alert and follows the statement when lines move", () => {
    // The alert was started from line 5; the file has since moved it to line 3.
    expect(titles([running("a1", "payments", 5, 3)])[1]).toEqual([3, "■ Deactivate | 3 messages", "stop", "a1"]);
  });

  it("offers Resume beside Stop for a consumer paused at its limit", () => {
    expect(titles([running("c1", "orders", 1, 1000, { isPaused: true })]).slice(0, 2)).toEqual([
      [1, "■ Stop | 1000 messages", "stop", "c1"],
      [1, "❚❚ Paused | ▶ Resume", "resume", "c1"],
    ]);
  });

  it("adds Show Results on the first statement of a hidden result's topic, none for unknown topics", () => {
    const hidden = new Map([
      ["old", "logs"],
      ["x", "elsewhere"],
    ]);
    expect(titles([], hidden).slice(2)).toEqual([
      [4, "▶ Run", "run", 4],
      [4, "Show Results", "show", "old"],
    ]);
  });
});

describe("describeRunningQuery", () => {
  it.each([
    ["2026-01-01T00:00:00.000Z", "Running for: 9s"],
    ["2025-12-31T23:57:56.000Z", "Running for: 2m 13s"],
    ["2025-12-31T22:54:00.000Z", "Running for: 1h 6m"],
  ])("since %s: %s", (startedAt, last) => {
    expect(describeRunningQuery(running("c9", "orders", 1, 0, { startedAt }), now).split("\n")).toEqual([
      "Topic: orders",
      "Consumer ID: c9",
      "Messages: 0",
      last,
    ]);
  });
});

describe("refreshing the lenses while a stream counts", () => {
  afterEach(() => {
    resetCodeLensState();
    vi.useRealTimers();
  });

  // The editor's side: each change event restarts its debounce, and only a debounce
  // that runs out asks the provider again.
  function mountEditor(debounceMs = 375) {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const asked: number[] = [];
    const onChange = () => {
      clearTimeout(timer);
      timer = setTimeout(() => asked.push(Date.now()), debounceMs);
    };
    const m = {
      Emitter: class {
        fire = onChange;
        event = () => ({ dispose() {} });
        dispose() {}
      },
      languages: { registerCodeLensProvider: () => ({ dispose() {} }) },
    } as unknown as Monaco;
    installDslCodeLenses(m);
    return asked;
  }

  it("gets the lenses asked for at least once a second while counts change every frame", () => {
    vi.useFakeTimers();
    const asked = mountEditor();
    const start = Date.now();
    for (let t = 0; t < 5000; t += 16) {
      refreshCodeLenses();
      vi.advanceTimersByTime(16);
    }
    const times = [start, ...asked];
    const gaps = times.slice(1).map((t, i) => t - times[i]);
    expect(asked.length).toBeGreaterThanOrEqual(5);
    expect(Math.max(...gaps)).toBeLessThanOrEqual(1000);
  });

  it("asks at once after a quiet spell, and once more after the last of a burst", () => {
    vi.useFakeTimers();
    const asked = mountEditor();
    const start = Date.now();
    refreshCodeLenses();
    vi.advanceTimersByTime(400);
    expect(asked.map((t) => t - start)).toEqual([375]);
    for (let i = 0; i < 3; i++) {
      refreshCodeLenses();
      vi.advanceTimersByTime(50);
    }
    const lastChange = Date.now() - 50;
    vi.advanceTimersByTime(5000);
    expect(asked.at(-1)! - lastChange).toBeGreaterThan(0);
    expect(asked.at(-1)! - lastChange).toBeLessThanOrEqual(1000);
  });
});
