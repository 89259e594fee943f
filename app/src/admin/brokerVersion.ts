import type { BrokerVersionResponse } from "../bridge/types";

/** The version cell's text; a broker without the setting reads "Unknown". */
export const versionText = (answer: BrokerVersionResponse) => answer.version ?? "Unknown";
