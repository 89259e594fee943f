import { useCallback, useState } from "react";
import { Check, Copy, Loader2, Server } from "lucide-react";
import { kafkaGetBrokerVersion, kafkaListBrokers } from "../bridge/commands";
import { rejectionText } from "../bridge/rejection";
import type { BrokerInfo } from "../bridge/types";
import { Badge, Button, WithTooltip } from "../ui";
import { versionText } from "./brokerVersion";
import { CenteredState, ErrorWithRetry, Field, Loading, Section, codeClasses } from "./parts";
import { useViewLoad } from "./useViewLoad";
import { useCopiedFlag } from "./useCopiedFlag";

interface Props {
  clusterId: string;
  brokerId: number;
  isConnected: boolean;
}

export function BrokerTab({ clusterId, brokerId, isConnected }: Props) {
  const fetch = useCallback(async () => {
    const answer = await kafkaListBrokers(clusterId);
    const broker = answer.brokers.find((b) => b.id === brokerId);
    if (!broker) throw new Error(`Broker ${brokerId} not found in cluster`);
    return { broker, controllerId: answer.controllerId };
  }, [clusterId, brokerId]);
  const { data: loaded, loading, error, load } = useViewLoad(fetch, isConnected);

  if (!isConnected) return <CenteredState icon={<Server className="size-10" aria-hidden />}>Connect to cluster to view broker details</CenteredState>;
  if (loading && !loaded) return <Loading text="Loading broker details..." />;
  if (error) return <ErrorWithRetry text={error} onRetry={() => void load()} />;
  if (!loaded) return null;
  return <BrokerDetails clusterId={clusterId} broker={loaded.broker} controllerId={loaded.controllerId} />;
}

function BrokerDetails({ clusterId, broker, controllerId }: { clusterId: string; broker: BrokerInfo; controllerId: number }) {
  const isController = broker.id === controllerId;
  const [version, setVersion] = useState<string | null>(null);
  const [versionLoading, setVersionLoading] = useState(false);
  const [copied, markCopied] = useCopiedFlag();
  const address = `${broker.host}:${broker.port}`;

  const fetchVersion = async () => {
    setVersionLoading(true);
    try {
      setVersion(versionText(await kafkaGetBrokerVersion(clusterId, broker.id)));
    } catch (e) {
      setVersion(`Error: ${rejectionText(e)}`);
    } finally {
      setVersionLoading(false);
    }
  };

  const copy = async () => {
    try {
      await navigator.clipboard.writeText(address);
      markCopied();
    } catch (e) {
      console.error("Failed to copy:", e);
    }
  };

  return (
    <div data-testid="broker-view" className="h-full space-y-6 overflow-auto p-6">
      <header className="flex items-center gap-3">
        <Server className="size-5 text-muted-foreground" aria-hidden />
        <h2 className="text-lg font-semibold">Broker {broker.id}</h2>
        {isController && <Badge data-testid="broker-controller-badge">Controller</Badge>}
      </header>
      <div className="grid grid-cols-2 gap-3 lg:grid-cols-4">
        <Field label="Host">{broker.host}</Field>
        <Field label="Port">{broker.port}</Field>
        <Field label="Rack">{broker.rack ?? "Not configured"}</Field>
        <Field label="Controller Status">{isController ? "Yes" : "No"}</Field>
      </div>
      <Section title="Protocol Version">
        {version !== null ? (
          <code data-testid="broker-version" className={codeClasses}>
            {version}
          </code>
        ) : (
          <Button variant="outline" size="sm" disabled={versionLoading} onClick={() => void fetchVersion()}>
            {versionLoading ? (
              <>
                <Loader2 className="animate-spin" aria-hidden /> Loading...
              </>
            ) : (
              "Show Version"
            )}
          </Button>
        )}
      </Section>
      <Section title="Connection String">
        <div className="flex items-center gap-2">
          <code data-testid="broker-address" className={codeClasses}>
            {address}
          </code>
          <WithTooltip tip="Copy to clipboard">
            <Button variant="ghost" size="sm" aria-label="Copy to clipboard" data-testid="broker-copy" onClick={() => void copy()}>
              {copied ? (
                <>
                  <Check className="text-green-600" aria-hidden /> Copied!
                </>
              ) : (
                <Copy aria-hidden />
              )}
            </Button>
          </WithTooltip>
        </div>
      </Section>
    </div>
  );
}
