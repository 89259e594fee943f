// Per-file editor cells: they outlive the mount, so a file reopened during the
// page's lifetime finds its last state.
import { atom } from "jotai";
import { atomFamily } from "jotai-family";
import { parseDsl } from "../query";
import { activeConsumersAtom } from "../stores/consumerAtoms";
import { buildRunningQueries } from "./runningQueries";

export const editorKey = (clusterId: string, fileId: string) => `${clusterId}:${fileId}`;
const clusterOfKey = (key: string) => key.slice(0, key.indexOf(":"));

export const fileContentAtom = atomFamily((_key: string) => atom(""));
export const savedContentAtom = atomFamily((_key: string) => atom(""));
export const lastRunLineAtom = atomFamily((_key: string) => atom<number | null>(null));
export const runErrorAtom = atomFamily((_key: string) => atom<string | null>(null));
export const syntaxHelpOpenAtom = atomFamily((_key: string) => atom(false));
/** Why the last save did not reach storage; null once a save succeeds. */
export const saveErrorAtom = atomFamily((_key: string) => atom<string | null>(null));

export const isDirtyAtom = atomFamily((key: string) => atom((get) => get(fileContentAtom(key)) !== get(savedContentAtom(key))));
export const parseResultAtom = atomFamily((key: string) => atom((get) => parseDsl(get(fileContentAtom(key)))));
export const parsedQueriesAtom = atomFamily((key: string) => atom((get) => get(parseResultAtom(key)).statements));
export const parseErrorsAtom = atomFamily((key: string) => atom((get) => get(parseResultAtom(key)).errors));
export const isValidAtom = atomFamily((key: string) => atom((get) => get(parseErrorsAtom(key)).length === 0));
export const runningQueriesAtom = atomFamily((key: string) =>
  atom((get) => buildRunningQueries(clusterOfKey(key), get(parsedQueriesAtom(key)), get(activeConsumersAtom))),
);
export const hasRunningQueriesAtom = atomFamily((key: string) => atom((get) => get(runningQueriesAtom(key)).size > 0));

export const loadFileContentAtom = atom(null, (_get, set, { key, content }: { key: string; content: string }) => {
  set(fileContentAtom(key), content);
  set(savedContentAtom(key), content);
});

/** Marks a given text as saved: the text that was written, not whatever is current by then. */
export const markSavedAtom = atom(null, (get, set, { key, content }: { key: string; content?: string }) => {
  set(savedContentAtom(key), content ?? get(fileContentAtom(key)));
});
