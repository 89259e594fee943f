import { useEffect, useMemo, useState } from "react";
import { Eye, Mail, MailOpen } from "lucide-react";
import { MessageDetailsDialog } from "../browser/MessageDetailsDialog";
import type { KafkaMessage } from "../bridge/types";
import { useAlertStore } from "../query/alertStore";
import type { TriggeredAlert } from "../query/types";
import { cut } from "../format/cut";
import { Button, WithTooltip, joinClasses } from "../ui";
import { type TriggeredFilter, alertNameOf, triggeredOf } from "./alertLists";
import { relativeTime, shortDate } from "../format/relativeTime";
import { useNow } from "../format/useNow";

const NO_TRIGGERED: TriggeredAlert[] = [];

export interface TriggeredAlertsTabProps {
  clusterId: string;
  alertId: string;
  /** The tab's title text; shown only when the alert itself is gone. */
  alertName: string;
  isConnected?: boolean;
}

function TriggeredRow({ t, now, onOpen }: { t: TriggeredAlert; now: number; onOpen: (t: TriggeredAlert) => void }) {
  const m = t.message;
  return (
    <li
      data-testid="triggered-row"
      data-read={t.isRead}
      role="button"
      tabIndex={0}
      className={joinClasses("flex cursor-pointer items-start gap-3 border-b px-4 py-2 hover:bg-muted/50", !t.isRead && "bg-primary/5")}
      onClick={() => onOpen(t)}
      onKeyDown={(e) => {
        if (e.key === "Enter" || e.key === " ") {
          e.preventDefault();
          onOpen(t);
        }
      }}
    >
      {t.isRead ? (
        <Mail className="mt-0.5 size-4 shrink-0 text-muted-foreground" aria-label="Read" />
      ) : (
        <MailOpen className="mt-0.5 size-4 shrink-0 text-primary" aria-label="Unread" />
      )}
      <div className="min-w-0 flex-1 space-y-0.5">
        <div className="flex items-center gap-2 font-mono text-xs text-muted-foreground">
          <span className="text-foreground">{t.topicName}</span>
          <span>P{m.partition}</span>
          <span>@{m.offset}</span>
          <span className="ml-auto font-sans" data-testid="triggered-time">
            {relativeTime(t.triggeredAt, now, shortDate)}
          </span>
        </div>
        <p data-testid="triggered-value" className="line-clamp-2 font-mono text-xs break-all">
          {cut(m.value ?? "", 100)}
        </p>
        {typeof m.key === "string" && m.key !== "" && <p className="font-mono text-xs text-muted-foreground">Key: {m.key}</p>}
      </div>
      <WithTooltip tip="View message">
        <Button
          variant="ghost"
          size="icon-sm"
          aria-label="View message"
          data-testid="triggered-view"
          onClick={(e) => {
            // The row would open it a second time.
            e.stopPropagation();
            onOpen(t);
          }}
        >
          <Eye />
        </Button>
      </WithTooltip>
    </li>
  );
}

/** The recorded matches of one alert; each opens its message. */
export function TriggeredAlertsTab({ clusterId, alertId, alertName }: TriggeredAlertsTabProps) {
  const all = useAlertStore((s) => s.triggeredAlerts.get(clusterId) ?? NO_TRIGGERED);
  const name = useAlertStore((s) => alertNameOf(alertId, s.alertDefinitions.get(clusterId), s.alerts.get(clusterId), alertName));
  const [filter, setFilter] = useState<TriggeredFilter>("all");
  const [shown, setShown] = useState<KafkaMessage | null>(null);
  const now = useNow();

  useEffect(() => {
    useAlertStore.getState().loadAlerts(clusterId);
  }, [clusterId]);

  const own = useMemo(() => triggeredOf(all, alertId, "all"), [all, alertId]);
  const unread = own.filter((t) => !t.isRead).length;
  const list = filter === "all" ? own : own.filter((t) => !t.isRead);

  const open = (t: TriggeredAlert) => {
    setShown(t.message);
    if (!t.isRead) useAlertStore.getState().markAsRead(clusterId, t.id);
  };
  const markAllRead = () => {
    const store = useAlertStore.getState();
    for (const t of own) if (!t.isRead) store.markAsRead(clusterId, t.id);
  };

  return (
    <div data-testid="triggered-alerts" className="flex h-full flex-col overflow-hidden">
      <div className="flex items-center gap-3 border-b px-4 py-3">
        <h2 data-testid="triggered-alert-name" className="text-lg font-semibold">
          {name}
        </h2>
        <span data-testid="triggered-count" className="text-sm text-muted-foreground">
          {own.length} triggered
        </span>
        {unread > 0 && (
          <span data-testid="triggered-unread" className="text-sm font-medium text-primary">
            {unread} unread
          </span>
        )}
        <div className="ml-auto flex items-center gap-2">
          <div className="flex rounded-md border p-0.5" role="group" aria-label="Show">
            {(["all", "unread"] as const).map((f) => (
              <Button
                key={f}
                size="sm"
                variant={filter === f ? "secondary" : "ghost"}
                aria-pressed={filter === f}
                data-testid={`triggered-filter-${f}`}
                onClick={() => setFilter(f)}
              >
                {f === "all" ? `All (${own.length})` : `Unread (${unread})`}
              </Button>
            ))}
          </div>
          {unread > 0 && (
            <Button size="sm" variant="outline" data-testid="mark-all-read" onClick={markAllRead}>
              Mark all read
            </Button>
          )}
        </div>
      </div>
      {list.length === 0 ? (
        <div data-testid="triggered-empty" className="flex flex-1 flex-col items-center justify-center gap-2 text-center">
          <h3 className="text-lg font-semibold">No Triggered Alerts</h3>
          <p className="text-sm text-muted-foreground">
            {filter === "unread" ? "All triggered alerts have been read." : "No messages have matched this alert yet."}
          </p>
        </div>
      ) : (
        <ul className="flex-1 overflow-y-auto">
          {list.map((t) => (
            <TriggeredRow key={t.id} t={t} now={now} onOpen={open} />
          ))}
        </ul>
      )}
      <MessageDetailsDialog message={shown} onClose={() => setShown(null)} />
    </div>
  );
}
