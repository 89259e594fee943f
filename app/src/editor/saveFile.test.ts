import { beforeEach, describe, expect, it, vi } from "vitest";
import { createStore } from "jotai";
import { installMemoryStorage, type MemoryStorage } from "../query/memoryStorage";
import { useAlertStore, useQueryFileStore } from "../query";
import { editorKey, fileContentAtom, isDirtyAtom, loadFileContentAtom, saveErrorAtom, savedContentAtom } from "./editorAtoms";
import { saveEditorFile } from "./saveFile";

let storage: MemoryStorage;
beforeEach(() => {
  storage = installMemoryStorage();
  useQueryFileStore.setState({ files: new Map() });
  useAlertStore.setState({ alerts: new Map(), triggeredAlerts: new Map(), alertDefinitions: new Map() });
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

function openFile() {
  const file = useQueryFileStore.getState().createFile("c1")!;
  const store = createStore();
  const key = editorKey("c1", file.id);
  store.set(loadFileContentAtom, { key, content: file.content });
  return { store, key, file };
}

describe("saveEditorFile", () => {
  it("writes the text, marks it saved and takes the file's alerts over", () => {
    const { store, key, file } = openFile();
    const text = "ALERT 'big' FROM topic('orders') WHERE value.total > 100";
    store.set(fileContentAtom(key), text);
    expect(saveEditorFile(store, key, "c1", file.id, text)).toBe(true);
    expect(useQueryFileStore.getState().getFile("c1", file.id)?.content).toBe(text);
    expect(store.get(isDirtyAtom(key))).toBe(false);
    expect(useAlertStore.getState().alertDefinitions.get("c1")?.map((a) => a.name)).toEqual(["big"]);
  });

  it("leaves the editor dirty and says so when storage refuses the write", () => {
    const { store, key, file } = openFile();
    storage.quota = 10;
    store.set(fileContentAtom(key), "FROM topic('a-much-longer-text')");
    expect(saveEditorFile(store, key, "c1", file.id, store.get(fileContentAtom(key)))).toBe(false);
    expect(store.get(isDirtyAtom(key))).toBe(true);
    expect(store.get(savedContentAtom(key))).toBe(file.content);
    expect(store.get(saveErrorAtom(key))).toMatch(/^Not saved/);

    storage.quota = undefined;
    expect(saveEditorFile(store, key, "c1", file.id, store.get(fileContentAtom(key)))).toBe(true);
    expect(store.get(saveErrorAtom(key))).toBeNull();
  });

  it("marks as saved the text that was written, not text typed since", () => {
    const { store, key, file } = openFile();
    store.set(fileContentAtom(key), "FROM topic('a')\nFROM topic('b')");
    saveEditorFile(store, key, "c1", file.id, "FROM topic('a')");
    expect(store.get(savedContentAtom(key))).toBe("FROM topic('a')");
    expect(store.get(isDirtyAtom(key))).toBe(true);
  });
});
