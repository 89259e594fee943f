import { create } from "zustand";
import { announceListChange } from "../bridge/listChanges";
import { useAlertStore } from "./alertStore";
import { isRecord, isString, randomUuid, readList, writeList } from "./storage";
import type { QueryFile } from "./types";

export const maxQueryFiles = 10;

export const defaultQueryContent =
  "-- Query file\n" + "-- Click the ? button for syntax help\n" + "\n" + "FROM topic('my-topic')\n";

export const queryFilesKey = (clusterId: string) => `kafka-query-files-${clusterId}`;

const FILE_NAME = /^[A-Za-z0-9_-]{1,50}$/;

export function isValidFileName(name: string): boolean {
  return typeof name === "string" && FILE_NAME.test(name);
}

function isQueryFile(v: unknown): v is QueryFile {
  return (
    isRecord(v) &&
    isString(v.id) &&
    isString(v.clusterId) &&
    isString(v.name) &&
    isString(v.content) &&
    isString(v.createdAt) &&
    isString(v.updatedAt)
  );
}

export interface QueryFileState {
  files: Map<string, QueryFile[]>;
  loadFiles(clusterId: string): void;
  createFile(clusterId: string, name?: string): QueryFile | undefined;
  updateFile(file: QueryFile): void;
  renameFile(clusterId: string, fileId: string, newName: string): boolean;
  deleteFile(clusterId: string, fileId: string): void;
  getFile(clusterId: string, fileId: string): QueryFile | undefined;
  canCreateFile(clusterId: string): boolean;
  isValidFileName(name: string): boolean;
}

export const useQueryFileStore = create<QueryFileState>()((set, get) => {
  const withList = (clusterId: string, list: QueryFile[]) => {
    const files = new Map(get().files);
    files.set(clusterId, list);
    set({ files });
  };

  /** The cluster's list, loading it first so that a change never drops stored files. */
  const listOf = (clusterId: string): QueryFile[] => {
    const list = get().files.get(clusterId);
    if (list) return list;
    get().loadFiles(clusterId);
    return get().files.get(clusterId) ?? [];
  };

  /** Reads without touching the state, for the getters that views call while rendering. */
  const peekList = (clusterId: string): QueryFile[] =>
    get().files.get(clusterId) ?? readList(queryFilesKey(clusterId), isQueryFile);

  /** Stores the new list; when storage refuses it the state keeps the old one. */
  const commit = (clusterId: string, list: QueryFile[]): boolean => {
    if (!writeList(queryFilesKey(clusterId), list)) return false;
    withList(clusterId, list);
    announceListChange(clusterId, "queryFiles");
    return true;
  };

  return {
    files: new Map(),

    loadFiles(clusterId) {
      withList(clusterId, readList(queryFilesKey(clusterId), isQueryFile));
    },

    createFile(clusterId, name) {
      const list = listOf(clusterId);
      if (list.length >= maxQueryFiles) {
        console.warn(`Cannot create file: limit of ${maxQueryFiles} files reached`);
        return undefined;
      }
      let fileName = name;
      if (fileName === undefined || fileName === "") {
        const used = new Set(list.map((f) => f.name));
        let n = 1;
        while (used.has(`query-${n}`)) n++;
        fileName = `query-${n}`;
      }
      if (!isValidFileName(fileName)) {
        console.warn("Invalid file name");
        return undefined;
      }
      if (list.some((f) => f.name === fileName)) {
        console.warn("File name already exists");
        return undefined;
      }
      const now = new Date().toISOString();
      const file: QueryFile = {
        id: `qf-${randomUuid()}`,
        clusterId,
        name: fileName,
        content: defaultQueryContent,
        createdAt: now,
        updatedAt: now,
      };
      return commit(clusterId, [...list, file]) ? file : undefined;
    },

    updateFile(file) {
      const list = listOf(file.clusterId);
      const index = list.findIndex((f) => f.id === file.id);
      if (index < 0) return;
      const next = list.slice();
      next[index] = { ...file, updatedAt: new Date().toISOString() };
      commit(file.clusterId, next);
    },

    renameFile(clusterId, fileId, newName) {
      const list = listOf(clusterId);
      if (!isValidFileName(newName)) return false;
      if (list.some((f) => f.id !== fileId && f.name === newName)) return false;
      const index = list.findIndex((f) => f.id === fileId);
      if (index < 0) return false;
      const next = list.slice();
      next[index] = { ...list[index], name: newName, updatedAt: new Date().toISOString() };
      return commit(clusterId, next);
    },

    deleteFile(clusterId, fileId) {
      const list = listOf(clusterId);
      // A file that could not be removed keeps its alerts.
      if (!commit(clusterId, list.filter((f) => f.id !== fileId))) return;
      useAlertStore.getState().syncAlertsFromFile(clusterId, fileId, "");
    },

    getFile(clusterId, fileId) {
      return peekList(clusterId).find((f) => f.id === fileId);
    },

    canCreateFile(clusterId) {
      return peekList(clusterId).length < maxQueryFiles;
    },

    isValidFileName,
  };
});
