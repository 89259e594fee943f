// The event hub's view of the alert store: the current alert lists, matching
// and the notification throttle.
//
// STAND-IN: the alert store lives in ../query (built separately). When it is
// merged, point these three functions at it (useAlertStore.getState() for the
// lists, and its matchAlerts / shouldNotify) and delete the bodies below.
import type { KafkaMessage } from "../bridge/types";
import type { ConsumerMessage } from "../stores/consumerAtoms";

export interface AlertLists {
  /** Legacy alerts per cluster id. */
  alerts: Record<string, unknown[]>;
  /** Alert definitions per cluster id. */
  alertDefinitions: Record<string, unknown[]>;
}

/** One match that `matchAlerts` recorded: what a notification needs. */
export interface RecordedMatch {
  /** Id of the recorded triggered alert. */
  id: string;
  alertId: string;
  alertName: string;
  message: KafkaMessage;
}

export function currentAlertLists(): AlertLists {
  return { alerts: {}, alertDefinitions: {} };
}

export function matchAlerts(_pairs: ConsumerMessage[], _lists: AlertLists, _triggeredAt: string): RecordedMatch[] {
  return [];
}

export function shouldNotify(_alertId: string): boolean {
  return true;
}
