// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { installMemoryStorage, type MemoryStorage } from "../query/memoryStorage";
import { queryFilesKey, useQueryFileStore } from "../query/queryFileStore";
import type { QueryFile } from "../query/types";
import { useTabStore } from "../stores/tabStore";
import { QueryFilesOverviewTab } from "./QueryFilesOverviewTab";

const minutesAgo = (m: number) => new Date(Date.now() - m * 60000).toISOString();

function file(name: string, content: string, updatedAt = minutesAgo(5), createdAt = updatedAt): QueryFile {
  return { id: `qf-${name}`, clusterId: "k1", name, content, createdAt, updatedAt };
}

describe("QueryFilesOverviewTab", { timeout: 20000 }, () => {
  let storage: MemoryStorage;
  // The view loads the files itself when it mounts: only storage is set up here.
  const stored = (files: QueryFile[]) => storage.setItem(queryFilesKey("k1"), JSON.stringify(files));
  const names = () => screen.queryAllByTestId("query-file-row").map((r) => r.getAttribute("data-file-name"));

  beforeEach(() => {
    storage = installMemoryStorage();
    useQueryFileStore.setState({ files: new Map() });
    useTabStore.setState({ tabs: [], activeTabId: null });
  });
  afterEach(cleanup);

  it("shows the empty state and creates and opens the first file", () => {
    render(<QueryFilesOverviewTab clusterId="k1" />);
    expect(screen.getByText("No Query Files")).toBeTruthy();
    expect(screen.getByText("Create a new query file to start writing Kafka DSL queries.")).toBeTruthy();
    fireEvent.click(screen.getByTestId("create-query-file"));
    expect(names()).toEqual(["query-1"]);
    const tab = useTabStore.getState().tabs[0];
    expect(tab).toMatchObject({ type: "queryEditor", title: "query-1", clusterId: "k1" });
  });

  it("counts queries and alerts per file, newest first, with relative times", () => {
    stored([
      file("old", "-- nothing here\n-- at all\n", minutesAgo(8 * 24 * 60)),
      file(
        "mixed",
        "FROM topic('a')\nFROM topic('b') WHERE value CONTAINS 'x'\nALERT 'boom' FROM topic('a') WHERE value CONTAINS 'ERROR'\n",
        minutesAgo(90),
        minutesAgo(3 * 24 * 60),
      ),
      file("fresh", "FROM topic('a')\n", minutesAgo(0)),
    ]);
    render(<QueryFilesOverviewTab clusterId="k1" />);
    expect(names()).toEqual(["fresh", "mixed", "old"]);
    const [fresh, mixed, old] = screen.getAllByTestId("query-file-row");
    expect(within(mixed).getByTestId("query-count").textContent).toBe("2");
    expect(within(mixed).getByTestId("alert-count").textContent).toBe("1");
    expect(within(old).getByTestId("query-file-contents").textContent).toBe("Empty");
    expect(within(fresh).queryByTestId("alert-count")).toBeNull();

    const times = (row: HTMLElement) => [...row.querySelectorAll("td")].slice(2).map((c) => c.textContent);
    expect(times(fresh)).toEqual(["just now", "just now"]);
    expect(times(mixed)).toEqual(["3d ago", "1h ago"]);
    expect(times(old)[1]).toMatch(/^\d\d\.\d\d\.\d{4}, \d\d:\d\d$/);

    fireEvent.click(mixed);
    expect(useTabStore.getState().tabs.map((t) => t.title)).toEqual(["mixed"]);
  });

  it("names a new file after the ones there and stops offering more at ten", () => {
    stored([file("query-1", ""), file("query-2", "")]);
    render(<QueryFilesOverviewTab clusterId="k1" />);
    fireEvent.click(screen.getByTestId("new-query"));
    expect(useTabStore.getState().tabs.map((t) => t.title)).toEqual(["query-3"]);
    act(() => {
      for (let i = 4; i <= 10; i++) useQueryFileStore.getState().createFile("k1");
    });
    expect(names()).toHaveLength(10);
    expect((screen.getByTestId("new-query") as HTMLButtonElement).disabled).toBe(true);
  });

  it("follows changes of the store", () => {
    stored([file("a", "FROM topic('x')\n")]);
    render(<QueryFilesOverviewTab clusterId="k1" />);
    const f = useQueryFileStore.getState().getFile("k1", "qf-a")!;
    act(() => useQueryFileStore.getState().updateFile({ ...f, content: "ALERT 'x' FROM topic('x')\n" }));
    expect(screen.getByTestId("alert-count").textContent).toBe("1");
    expect(screen.queryByTestId("query-count")).toBeNull();
  });
});
