import { useEffect, useMemo, useState } from "react";
import { Bell, BellOff, Eye, FileCode, Pencil, Plus, Trash2 } from "lucide-react";
import { kafkaListTopics } from "../bridge/commands";
import type { PendingConfirm } from "../ui/ConfirmDialog";
import { describeConditions, useAlertStore } from "../query/alertStore";
import type { AlertCondition, AlertDefinition, TriggeredAlert } from "../query/types";
import { useTabStore } from "../stores/tabStore";
import { Badge, Button, WithTooltip, joinClasses } from "../ui";
import { ConfirmDialog } from "../ui/ConfirmDialog";
import { AlertBuilder } from "./AlertBuilder";
import { type StartFrom, newAlertDefinition } from "./alertForm";
import { triggeredCounts } from "./alertLists";

const NO_DEFINITIONS: AlertDefinition[] = [];
const NO_TRIGGERED: TriggeredAlert[] = [];

export interface AlertsTabProps {
  clusterId: string;
  isConnected: boolean;
  initialShowBuilder: boolean;
}

function AlertRow({
  definition,
  total,
  unread,
  onEdit,
  onDelete,
}: {
  definition: AlertDefinition;
  total: number;
  unread: number;
  onEdit: () => void;
  onDelete: () => void;
}) {
  const fromFile = definition.sourceQueryFileId !== undefined;
  const dim = !definition.enabled && "text-muted-foreground";
  const toggle = () => useAlertStore.getState().toggleAlertDefinition(definition.clusterId, definition.id);
  const openTriggered = () => useTabStore.getState().openTriggeredAlerts(definition.clusterId, definition.id, definition.name);
  return (
    <li data-testid="alert-row" data-alert-id={definition.id} data-enabled={definition.enabled} className="border-b px-4 py-3">
      <div className="flex items-center gap-2">
        <span data-testid="alert-name" className={joinClasses("font-medium", dim)}>
          {definition.name}
        </span>
        <span className="font-mono text-xs text-muted-foreground">{definition.topicName}</span>
        {fromFile && (
          <Badge variant="outline" data-testid="alert-dsl">
            <FileCode /> DSL
          </Badge>
        )}
        {unread > 0 && (
          <Badge variant="destructive" data-testid="alert-unread">
            {unread}
          </Badge>
        )}
        <div className="ml-auto flex items-center gap-1">
          {total > 0 && (
            <WithTooltip tip={`View ${total} triggered alerts`}>
              <Button variant="ghost" size="icon-sm" aria-label={`View ${total} triggered alerts`} data-testid="alert-view-triggered" onClick={openTriggered}>
                <Eye />
              </Button>
            </WithTooltip>
          )}
          {!fromFile && (
            <WithTooltip tip="Edit alert">
              <Button variant="ghost" size="icon-sm" aria-label="Edit alert" data-testid="alert-edit" onClick={onEdit}>
                <Pencil />
              </Button>
            </WithTooltip>
          )}
          <WithTooltip tip={definition.enabled ? "Disable alert" : "Enable alert"}>
            <Button
              variant="ghost"
              size="icon-sm"
              aria-label={definition.enabled ? "Disable alert" : "Enable alert"}
              aria-pressed={definition.enabled}
              data-testid="alert-toggle"
              onClick={toggle}
            >
              {definition.enabled ? <Bell /> : <BellOff className="text-muted-foreground" />}
            </Button>
          </WithTooltip>
          <WithTooltip tip="Delete alert">
            <Button variant="ghost" size="icon-sm" aria-label="Delete alert" data-testid="alert-delete" onClick={onDelete}>
              <Trash2 />
            </Button>
          </WithTooltip>
        </div>
      </div>
      <code data-testid="alert-conditions" className={joinClasses("mt-1 block font-mono text-xs", dim || "text-foreground/80")}>
        {describeConditions(definition)}
      </code>
    </li>
  );
}

/** The confirmation of a deletion: what goes, and what comes back for a file's alert. */
export function deleteConfirmation(definition: AlertDefinition, triggered: number, onConfirm: () => void): PendingConfirm {
  const parts = [`The alert "${definition.name}" will be deleted.`];
  if (triggered > 0) parts.push(`Its ${triggered} triggered alert${triggered === 1 ? "" : "s"} will no longer be listed.`);
  if (definition.sourceQueryFileId !== undefined) parts.push("It comes back the next time its query file is saved with the statement in it.");
  return { title: "Delete Alert", message: parts.join(" "), confirmLabel: "Delete", danger: true, onConfirm };
}

// Tabs whose opening form was shown. A view is mounted again each time its tab
// is shown; only the first showing of a tab opened by "Create Alert" opens the form.
const openedWithBuilder = new Set<string>();

function useShowBuilderAtFirst(initialShowBuilder: boolean): boolean {
  const tabId = useTabStore((s) => s.activeTabId);
  const [first] = useState(() => {
    if (!initialShowBuilder) return false;
    if (tabId === null) return true;
    if (openedWithBuilder.has(tabId)) return false;
    openedWithBuilder.add(tabId);
    return true;
  });
  return first;
}

/** A cluster's alert definitions with their matches; the builder opens over it. */
export function AlertsTab({ clusterId, isConnected, initialShowBuilder }: AlertsTabProps) {
  const showBuilderAtFirst = useShowBuilderAtFirst(initialShowBuilder && isConnected);
  const definitions = useAlertStore((s) => s.alertDefinitions.get(clusterId) ?? NO_DEFINITIONS);
  const triggered = useAlertStore((s) => s.triggeredAlerts.get(clusterId) ?? NO_TRIGGERED);
  const counts = useMemo(() => triggeredCounts(triggered), [triggered]);
  const unreadTotal = useMemo(() => triggered.filter((t) => !t.isRead).length, [triggered]);
  const [topics, setTopics] = useState<string[]>([]);
  // null: the list; "new": an empty form; else the alert being edited.
  const [builder, setBuilder] = useState<"new" | AlertDefinition | null>(showBuilderAtFirst ? "new" : null);
  const [pending, setPending] = useState<PendingConfirm | null>(null);

  useEffect(() => {
    useAlertStore.getState().loadAlerts(clusterId);
    if (!isConnected) return;
    let live = true;
    kafkaListTopics(clusterId).then(
      (r) => live && setTopics(r.topics.map((t) => t.name)),
      (e) => console.error("Failed to load topics for alerts:", e),
    );
    return () => {
      live = false;
    };
  }, [clusterId, isConnected]);

  if (!isConnected) {
    return (
      <div data-testid="alerts-tab" className="flex h-full items-center justify-center text-sm text-muted-foreground">
        Connect to a cluster to configure alerts
      </div>
    );
  }

  if (builder !== null) {
    const editing = builder === "new" ? null : builder;
    const onSave = (name: string, topicName: string, conditions: AlertCondition[], offset: StartFrom) => {
      const store = useAlertStore.getState();
      if (editing) store.updateAlertDefinition(clusterId, editing.id, { name, topicName, conditions, offset });
      else store.addAlertDefinition(newAlertDefinition(clusterId, name, topicName, conditions, offset));
      setBuilder(null);
    };
    return (
      <AlertBuilder
        key={editing?.id ?? "new"}
        clusterId={clusterId}
        topics={topics}
        editingAlert={editing}
        onSave={onSave}
        onCancel={() => setBuilder(null)}
      />
    );
  }

  const askDelete = (d: AlertDefinition) =>
    setPending(
      deleteConfirmation(d, counts.get(d.id)?.total ?? 0, () => {
        useAlertStore.getState().removeAlertDefinition(clusterId, d.id);
        setPending(null);
      }),
    );

  return (
    <div data-testid="alerts-tab" className="flex h-full flex-col overflow-hidden">
      <div className="flex items-center gap-2 border-b px-4 py-3">
        <h2 className="text-lg font-semibold">Message Alerts</h2>
        {unreadTotal > 0 && (
          <Badge variant="destructive" data-testid="alerts-unread-total">
            {unreadTotal}
          </Badge>
        )}
        <Button size="sm" className="ml-auto" data-testid="create-alert" onClick={() => setBuilder("new")}>
          <Plus /> Create Alert
        </Button>
      </div>
      {definitions.length === 0 ? (
        <div className="flex flex-1 flex-col items-center justify-center gap-2 text-center">
          <Bell className="size-12 text-muted-foreground" aria-hidden />
          <h3 className="text-lg font-semibold">No alerts configured</h3>
          <p className="text-sm text-muted-foreground">Create an alert to get notified when messages match your criteria.</p>
        </div>
      ) : (
        <ul className="flex-1 overflow-y-auto">
          {definitions.map((d) => (
            <AlertRow
              key={d.id}
              definition={d}
              total={counts.get(d.id)?.total ?? 0}
              unread={counts.get(d.id)?.unread ?? 0}
              onEdit={() => setBuilder(d)}
              onDelete={() => askDelete(d)}
            />
          ))}
        </ul>
      )}
      <ConfirmDialog pending={pending} onConfirm={() => void pending?.onConfirm()} onCancel={() => setPending(null)} testId="alert-delete-confirm" />
    </div>
  );
}
