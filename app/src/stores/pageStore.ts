import { createStore } from "jotai";

/** The page's one store of shared state cells. */
export const pageStore = createStore();
