import { beforeEach, describe, expect, it, vi } from "vitest";
import { useAlertStore } from "./alertStore";
import { installMemoryStorage, type MemoryStorage } from "./memoryStorage";
import { defaultQueryContent, isValidFileName, maxQueryFiles, useQueryFileStore } from "./queryFileStore";
import type { AlertDefinition, QueryFile } from "./types";

const store = () => useQueryFileStore.getState();
let storage: MemoryStorage;

beforeEach(() => {
  storage = installMemoryStorage();
  useQueryFileStore.setState({ files: new Map() });
  useAlertStore.setState({ alerts: new Map(), triggeredAlerts: new Map(), alertDefinitions: new Map() });
  vi.restoreAllMocks();
});

const stored = (clusterId: string) => JSON.parse(storage.getItem(`kafka-query-files-${clusterId}`) ?? "null");

describe("createFile", () => {
  it("makes a file with the default content and writes the whole list", () => {
    const f = store().createFile("c1", "orders_2024-b")!;
    expect(f).toMatchObject({ clusterId: "c1", name: "orders_2024-b", content: defaultQueryContent });
    expect(f.id).toMatch(/^qf-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(f.createdAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(f.updatedAt).toBe(f.createdAt);
    expect(Object.keys(f)).toEqual(["id", "clusterId", "name", "content", "createdAt", "updatedAt"]);
    expect(stored("c1")).toEqual([f]);
    expect(store().files.get("c1")).toEqual([f]);
    expect(defaultQueryContent).toBe("-- Query file\n-- Click the ? button for syntax help\n\nFROM topic('my-topic')\n");
  });

  it("names a file without a name with the smallest free query-<n>", () => {
    store().createFile("c1", "query-1");
    store().createFile("c1", "query-3");
    expect(store().createFile("c1")!.name).toBe("query-2");
    expect(store().createFile("c1", "")!.name).toBe("query-4");
  });

  it("refuses a full cluster, bad names and taken names with a warning", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    expect(store().createFile("c1", "New Query")).toBeUndefined();
    expect(store().createFile("c1", "x".repeat(51))).toBeUndefined();
    expect(store().createFile("c1", "x".repeat(50))).toBeDefined();
    expect(store().createFile("c1", "x".repeat(50))).toBeUndefined();
    expect(warn.mock.calls.map((c) => c[0])).toEqual(["Invalid file name", "Invalid file name", "File name already exists"]);
    for (let i = 1; i < maxQueryFiles; i++) {
      expect(store().canCreateFile("c1")).toBe(true);
      store().createFile("c1");
    }
    expect(store().canCreateFile("c1")).toBe(false);
    const before = storage.writes.length;
    expect(store().createFile("c1")).toBeUndefined();
    expect(warn).toHaveBeenLastCalledWith("Cannot create file: limit of 10 files reached");
    expect(store().files.get("c1")).toHaveLength(10);
    expect(storage.writes.length).toBe(before);
  });

  it("lets names differing only in case live side by side", () => {
    expect(store().createFile("c1", "Orders")).toBeDefined();
    expect(store().createFile("c1", "orders")).toBeDefined();
  });

  it("loads the stored list before the first change, so stored files survive", () => {
    const old: QueryFile = { id: "qf-old", clusterId: "c1", name: "query-1", content: "x", createdAt: "t", updatedAt: "t" };
    storage.setItem("kafka-query-files-c1", JSON.stringify([old]));
    const f = store().createFile("c1")!;
    expect(f.name).toBe("query-2");
    expect(stored("c1").map((x: QueryFile) => x.id)).toEqual(["qf-old", f.id]);
  });
});

describe("isValidFileName", () => {
  it.each([
    ["a", true],
    ["orders_2024-b", true],
    ["x".repeat(50), true],
    ["", false],
    ["x".repeat(51), false],
    ["New Query", false],
    ["a.b", false],
    ["café", false],
  ])("%j is %s", (name, ok) => {
    expect(isValidFileName(name)).toBe(ok);
  });
});

describe("updateFile, renameFile, getFile", () => {
  it("replaces the file by id and stamps updatedAt; an unknown id changes nothing", () => {
    vi.useFakeTimers({ now: new Date("2026-01-01T00:00:00.000Z") });
    const f = store().createFile("c1", "a")!;
    vi.setSystemTime(new Date("2026-01-02T00:00:00.000Z"));
    store().updateFile({ ...f, content: "FROM topic('x')" });
    expect(store().getFile("c1", f.id)).toEqual({ ...f, content: "FROM topic('x')", updatedAt: "2026-01-02T00:00:00.000Z" });
    const listBefore = store().files.get("c1");
    store().updateFile({ ...f, id: "qf-nope" });
    expect(store().files.get("c1")).toBe(listBefore);
    vi.useRealTimers();
  });

  it("renames unless the name is invalid or another file has it", () => {
    const a = store().createFile("c1", "a")!;
    store().createFile("c1", "b");
    expect(store().renameFile("c1", a.id, "b")).toBe(false);
    expect(store().renameFile("c1", a.id, "bad name")).toBe(false);
    expect(store().renameFile("c1", a.id, "a")).toBe(true);
    expect(store().renameFile("c1", a.id, "c")).toBe(true);
    expect(store().renameFile("c1", "qf-missing", "d")).toBe(false);
    expect(stored("c1").map((f: QueryFile) => f.name)).toEqual(["c", "b"]);
  });

  it("keeps clusters apart", () => {
    store().createFile("c1", "a");
    store().createFile("c2", "a");
    expect(stored("c1")).toHaveLength(1);
    expect(stored("c2")).toHaveLength(1);
    expect(store().getFile("c2", stored("c1")[0].id)).toBeUndefined();
  });
});

describe("deleteFile", () => {
  it("removes the file and its statement alerts, keeping triggered alerts and form alerts", () => {
    const f = store().createFile("c1", "a")!;
    const text = "ALERT 'one' FROM topic('t')\nALERT 'two' FROM topic('t') WHERE value CONTAINS 'x'";
    store().updateFile({ ...f, content: text });
    const alerts = useAlertStore.getState();
    alerts.syncAlertsFromFile("c1", f.id, text);
    const formAlert: AlertDefinition = {
      id: "alert-form",
      clusterId: "c1",
      name: "form",
      topicName: "t",
      conditions: [],
      enabled: true,
      offset: "latest",
      createdAt: "t",
      updatedAt: "t",
    };
    alerts.addAlertDefinition(formAlert);
    const fromFile = useAlertStore.getState().alertDefinitions.get("c1")!.filter((d) => d.sourceQueryFileId === f.id);
    expect(fromFile.map((d) => d.name)).toEqual(["one", "two"]);
    useAlertStore.getState().addTriggeredAlert({
      id: "tr-1",
      alertId: fromFile[0].id,
      alertName: "one",
      clusterId: "c1",
      topicName: "t",
      message: {} as never,
      triggeredAt: "t",
      isRead: false,
    });

    store().deleteFile("c1", f.id);
    expect(stored("c1")).toEqual([]);
    expect(useAlertStore.getState().alertDefinitions.get("c1")).toEqual([formAlert]);
    expect(useAlertStore.getState().triggeredAlerts.get("c1")!.map((t) => t.id)).toEqual(["tr-1"]);
  });
});

describe("storage failures and bad records", () => {
  it("reads a missing, unreadable or non-list entry as empty and skips malformed records", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    storage.setItem("kafka-query-files-bad", "{not json");
    storage.setItem("kafka-query-files-obj", '{"a":1}');
    const good: QueryFile = { id: "qf-1", clusterId: "mixed", name: "a", content: "", createdAt: "t", updatedAt: "t" };
    storage.setItem(
      "kafka-query-files-mixed",
      JSON.stringify([null, 7, "x", { ...good, id: 5 }, { ...good, name: null }, good, []]),
    );
    for (const c of ["missing", "bad", "obj"]) {
      store().loadFiles(c);
      expect(store().files.get(c)).toEqual([]);
    }
    store().loadFiles("mixed");
    expect(store().files.get("mixed")).toEqual([good]);
    expect(warn).toHaveBeenCalled();
  });

  it("keeps the state as it was when storage is full, and says so on the console", () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const a = store().createFile("c1", "a")!;
    const before = store().files.get("c1");
    storage.quota = 0;
    expect(store().createFile("c1", "b")).toBeUndefined();
    expect(store().renameFile("c1", a.id, "z")).toBe(false);
    store().updateFile({ ...a, content: "changed" });
    store().deleteFile("c1", a.id);
    expect(store().files.get("c1")).toBe(before);
    expect(stored("c1")).toEqual([a]);
    expect(error).toHaveBeenCalledTimes(4);
    expect(String(error.mock.calls[0][0])).toContain("kafka-query-files-c1");
  });

  it("keeps a file's alerts when the file could not be deleted", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const f = store().createFile("c1", "a")!;
    useAlertStore.getState().syncAlertsFromFile("c1", f.id, "ALERT 'x' FROM topic('t')");
    storage.quota = 0;
    store().deleteFile("c1", f.id);
    expect(useAlertStore.getState().alertDefinitions.get("c1")).toHaveLength(1);
  });
});
