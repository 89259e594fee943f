import { useCallback, useRef, useState } from "react";
import { Loader2, RefreshCw, Settings } from "lucide-react";
import { kafkaGetBrokerVersion, kafkaGetClusterInfo } from "../bridge/commands";
import { rejectionText } from "../bridge/rejection";
import type { ClusterInfoResponse } from "../bridge/types";
import { useClusterStore } from "../stores/clusterStore";
import { Badge, Button, Table, TableBody, TableCell, TableHead, TableHeader, TableRow, WithTooltip, joinClasses } from "../ui";
import { BrokerConfigViewer } from "./BrokerConfigViewer";
import { type BrokerHealth, brokerHealth } from "./brokerHealth";
import { versionText } from "./brokerVersion";
import { CenteredState, ErrorWithRetry, Loading, Section, codeClasses } from "./parts";
import { useViewLoad } from "./useViewLoad";

interface Props {
  clusterId: string;
  isConnected: boolean;
  clusterName: string;
}

const loadFailed = () => "Failed to load cluster info";

export function ClusterDashboardTab({ clusterId, isConnected, clusterName }: Props) {
  const [configBrokerId, setConfigBrokerId] = useState<number | null>(null);
  const fetch = useCallback(async () => {
    const info = await kafkaGetClusterInfo(clusterId);
    const brokerCount = useClusterStore.getState().connectionStates[clusterId]?.brokerCount;
    return { info, health: brokerHealth(clusterId, info.brokers, brokerCount), updatedAt: new Date() };
  }, [clusterId]);
  const { data, loading, error, load } = useViewLoad(fetch, isConnected, loadFailed);
  const info = data?.info;

  if (!isConnected) return <CenteredState>Connect to a cluster to view dashboard</CenteredState>;
  if (loading && !info) return <Loading text="Loading cluster information..." />;
  // A failed first load has nothing to keep; a failed refresh keeps the last view below.
  if (error && !info) return <ErrorWithRetry text={error} onRetry={() => void load()} />;

  return (
    <div className="relative h-full">
      <div data-testid="dashboard-view" className="h-full space-y-6 overflow-auto p-6">
        <header className="flex flex-wrap items-center gap-3">
          <h2 className="text-lg font-semibold">{clusterName || "Cluster Dashboard"}</h2>
          {data && (
            <span data-testid="dashboard-updated" className="text-xs text-muted-foreground">
              Last updated: {data.updatedAt.toLocaleTimeString()}
            </span>
          )}
          <Button variant="outline" size="sm" className="ml-auto" data-testid="dashboard-refresh" disabled={loading} onClick={() => void load()}>
            <RefreshCw className={joinClasses(loading && "animate-spin")} aria-hidden /> Refresh
          </Button>
        </header>
        {error && (
          <div data-testid="dashboard-error" className="flex items-center gap-3 rounded-md border border-destructive/40 bg-destructive/10 px-3 py-2 text-sm text-destructive">
            <span>{error}</span>
            <Button variant="outline" size="sm" className="ml-auto" onClick={() => void load()}>
              Retry
            </Button>
          </div>
        )}
        {data && <ClusterSummary clusterId={clusterId} info={data.info} health={data.health} onShowConfig={setConfigBrokerId} />}
      </div>
      {configBrokerId !== null && (
        <BrokerConfigViewer key={configBrokerId} clusterId={clusterId} brokerId={configBrokerId} onClose={() => setConfigBrokerId(null)} />
      )}
    </div>
  );
}

function Tile({ label, value, warn }: { label: string; value: number; warn?: boolean }) {
  return (
    <div
      data-testid={`tile-${label}`}
      data-warn={warn ? "true" : "false"}
      className={joinClasses("rounded-md border bg-card p-4", warn && "border-yellow-500/60 bg-yellow-500/10")}
    >
      <div className={joinClasses("text-2xl font-semibold", warn && "text-yellow-700 dark:text-yellow-400")}>{value}</div>
      <div className="text-xs text-muted-foreground">{label}</div>
    </div>
  );
}

function HealthLine({ ok, warn, text, testId }: { ok: boolean; warn?: boolean; text: string; testId: string }) {
  return (
    <div data-testid={testId} data-ok={ok ? "true" : "false"} className="flex items-center gap-2 text-sm">
      <span className={joinClasses("size-2.5 rounded-full", ok ? "bg-green-500" : warn ? "bg-yellow-500" : "bg-red-500")} aria-hidden />
      {text}
    </div>
  );
}

function ClusterSummary({
  clusterId,
  info,
  health,
  onShowConfig,
}: {
  clusterId: string;
  info: ClusterInfoResponse;
  health: BrokerHealth;
  onShowConfig: (brokerId: number) => void;
}) {
  const underReplicated = info.underReplicatedPartitions;
  return (
    <>
      <div className="grid grid-cols-2 gap-3 lg:grid-cols-4">
        <Tile label="Brokers" value={info.brokers.length} />
        <Tile label="Topics" value={info.topicCount} />
        <Tile label="Partitions" value={info.totalPartitions} />
        <Tile label="Under-replicated" value={underReplicated} warn={underReplicated > 0} />
      </div>
      <Section title="Cluster Info">
        <dl className="grid grid-cols-[max-content_1fr] gap-x-4 gap-y-1 text-sm">
          <dt className="text-muted-foreground">Cluster ID</dt>
          <dd>
            <code data-testid="dashboard-cluster-id" className={codeClasses}>
              {info.clusterId}
            </code>
          </dd>
          <dt className="text-muted-foreground">Controller</dt>
          <dd data-testid="dashboard-controller">Broker {info.controllerId}</dd>
        </dl>
      </Section>
      <BrokerTable clusterId={clusterId} info={info} onShowConfig={onShowConfig} />
      <Section title="Health Status" testId="dashboard-health">
        <HealthLine testId="health-brokers" ok={health.allOnline} text={health.text} />
        <HealthLine
          testId="health-replication"
          ok={underReplicated === 0}
          warn
          text={underReplicated === 0 ? "All partitions replicated" : `${underReplicated} under-replicated`}
        />
      </Section>
    </>
  );
}

function useBrokerVersions(clusterId: string) {
  const [versions, setVersions] = useState<ReadonlyMap<number, string>>(new Map());
  const [fetching, setFetching] = useState<ReadonlySet<number>>(new Set());
  // Read at call time, so a run of fetches never asks again for what a row already has.
  const known = useRef(new Set<number>());

  const fetchOne = useCallback(
    async (brokerId: number) => {
      if (known.current.has(brokerId)) return;
      known.current.add(brokerId);
      setFetching((s) => new Set(s).add(brokerId));
      let text: string;
      try {
        text = versionText(await kafkaGetBrokerVersion(clusterId, brokerId));
      } catch (e) {
        text = `Error: ${rejectionText(e)}`;
      }
      setVersions((m) => new Map(m).set(brokerId, text));
      setFetching((s) => {
        const next = new Set(s);
        next.delete(brokerId);
        return next;
      });
    },
    [clusterId],
  );

  const fetchAll = useCallback(
    async (brokerIds: number[]) => {
      for (const id of brokerIds) await fetchOne(id);
    },
    [fetchOne],
  );
  return { versions, fetching, fetchOne, fetchAll };
}

function BrokerTable({ clusterId, info, onShowConfig }: { clusterId: string; info: ClusterInfoResponse; onShowConfig: (brokerId: number) => void }) {
  const { versions, fetching, fetchOne, fetchAll } = useBrokerVersions(clusterId);
  const showAll =
    versions.size === 0 ? (
      <Button
        variant="outline"
        size="sm"
        data-testid="show-versions"
        disabled={fetching.size > 0}
        onClick={() => void fetchAll(info.brokers.map((b) => b.id))}
      >
        {fetching.size > 0 && <Loader2 className="animate-spin" aria-hidden />} Show Versions
      </Button>
    ) : undefined;
  return (
    <Section title={`Brokers (${info.brokers.length})`} action={showAll} testId="dashboard-brokers">
      <Table>
        <TableHeader>
          <TableRow>
            <TableHead>ID</TableHead>
            <TableHead>Host</TableHead>
            <TableHead>Port</TableHead>
            <TableHead>Rack</TableHead>
            <TableHead>Role</TableHead>
            <TableHead>Version</TableHead>
            <TableHead />
          </TableRow>
        </TableHeader>
        <TableBody>
          {info.brokers.map((b) => (
            <TableRow key={b.id} data-testid="broker-row" data-broker-id={b.id}>
              <TableCell>
                <span className="inline-flex min-w-7 items-center justify-center rounded border bg-muted px-1.5 font-mono text-xs">{b.id}</span>
              </TableCell>
              <TableCell>{b.host}</TableCell>
              <TableCell>{b.port}</TableCell>
              <TableCell>{b.rack ?? "-"}</TableCell>
              <TableCell>{b.isController && <Badge>Controller</Badge>}</TableCell>
              <TableCell data-testid="broker-version-cell">
                {fetching.has(b.id) ? (
                  <Loader2 className="size-4 animate-spin" aria-label="Loading" />
                ) : versions.has(b.id) ? (
                  <code className={codeClasses}>{versions.get(b.id)}</code>
                ) : (
                  <Button variant="ghost" size="sm" onClick={() => void fetchOne(b.id)}>
                    Show
                  </Button>
                )}
              </TableCell>
              <TableCell className="text-right">
                <WithTooltip tip="Show Broker Config">
                  <Button variant="ghost" size="icon-sm" aria-label="Show Broker Config" data-testid="show-broker-config" onClick={() => onShowConfig(b.id)}>
                    <Settings aria-hidden />
                  </Button>
                </WithTooltip>
              </TableCell>
            </TableRow>
          ))}
        </TableBody>
      </Table>
    </Section>
  );
}
