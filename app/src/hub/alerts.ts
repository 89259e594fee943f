// The event hub's view of the alert store: the current alert lists, matching
// and the notification throttle.
import { shouldNotify as throttle, useAlertStore } from "../query/alertStore";
import type { AlertDefinition, LegacyAlert } from "../query/types";
import type { KafkaMessage } from "../bridge/types";
import type { ConsumerMessage } from "../stores/consumerAtoms";

export interface AlertLists {
  /** Legacy alerts per cluster id. */
  alerts: ReadonlyMap<string, readonly LegacyAlert[]>;
  /** Alert definitions per cluster id. */
  alertDefinitions: ReadonlyMap<string, readonly AlertDefinition[]>;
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
  const state = useAlertStore.getState();
  return { alerts: state.alerts, alertDefinitions: state.alertDefinitions };
}

export function matchAlerts(pairs: ConsumerMessage[], lists: AlertLists, triggeredAt: string): RecordedMatch[] {
  return useAlertStore.getState().matchAlerts(pairs, lists.alerts, lists.alertDefinitions, triggeredAt);
}

export function shouldNotify(alertId: string): boolean {
  return throttle(alertId);
}
