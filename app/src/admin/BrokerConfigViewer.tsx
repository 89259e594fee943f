import { type ReactNode, useEffect, useMemo, useState } from "react";
import { ChevronDown, ChevronRight, Info, Loader2, Search, X } from "lucide-react";
import { kafkaGetBrokerConfig } from "../bridge/commands";
import { rejectionText } from "../bridge/rejection";
import { formatConfigValue } from "../config/formatConfigValue";
import type { ConfigEntry } from "../bridge/types";
import { Badge, Button, Input, WithTooltip, joinClasses } from "../ui";
import {
  type BrokerConfigGroup,
  type BrokerConfigGroupKey,
  catalogInfo,
  customCount,
  filterBrokerConfigs,
  groupBrokerConfigs,
} from "./brokerConfigCatalog";
import { codeClasses } from "./parts";

const PERMISSION_HINT = "Broker config requires DESCRIBE_CONFIGS permission on the CLUSTER resource.";

interface Props {
  clusterId: string;
  brokerId: number;
  onClose: () => void;
}

/** One broker's settings; mounted per broker, so an answer for a broker no longer shown is dropped. */
export function BrokerConfigViewer({ clusterId, brokerId, onClose }: Props) {
  const [configs, setConfigs] = useState<ConfigEntry[]>([]);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const [search, setSearch] = useState("");
  const [collapsed, setCollapsed] = useState<ReadonlySet<BrokerConfigGroupKey>>(new Set());
  const [customOnly, setCustomOnly] = useState(false);

  useEffect(() => {
    let current = true;
    kafkaGetBrokerConfig(clusterId, brokerId).then(
      (answer) => current && setConfigs(answer.configs),
      (e: unknown) => current && setError(rejectionText(e)),
    ).finally(() => current && setLoading(false));
    return () => {
      current = false;
    };
  }, [clusterId, brokerId]);

  const shown = useMemo(() => groupBrokerConfigs(filterBrokerConfigs(configs, search, customOnly)), [configs, search, customOnly]);
  const custom = customCount(configs);
  const toggle = (key: BrokerConfigGroupKey) =>
    setCollapsed((s) => {
      const next = new Set(s);
      if (!next.delete(key)) next.add(key);
      return next;
    });

  let body: ReactNode;
  if (loading) {
    body = (
      <div className="flex items-center justify-center gap-2 p-8 text-sm text-muted-foreground">
        <Loader2 className="size-4 animate-spin" aria-hidden /> Loading broker configuration...
      </div>
    );
  } else if (configs.length === 0) {
    // The backend answers an empty list when the broker refused the read.
    body = error ? null : (
      <Notice testId="config-empty" lines={[`No settings could be read from broker ${brokerId}.`, PERMISSION_HINT]} />
    );
  } else if (shown.length === 0) {
    body = <p className="p-8 text-center text-sm text-muted-foreground">No configs match the filter</p>;
  } else {
    body = shown.map((g) => <ConfigGroup key={g.key} group={g} open={!collapsed.has(g.key)} onToggle={() => toggle(g.key)} />);
  }

  return (
    <div data-testid="broker-config-viewer" className="absolute inset-0 z-10 flex flex-col bg-background">
      <header className="flex items-center gap-2 border-b px-4 py-3">
        <h3 className="text-base font-semibold">Broker {brokerId} Configuration</h3>
        <Button variant="ghost" size="icon-sm" className="ml-auto" aria-label="Close" onClick={onClose}>
          <X aria-hidden />
        </Button>
      </header>
      <div className="flex items-center gap-2 border-b px-4 py-2">
        <div className="relative flex-1">
          <Search className="pointer-events-none absolute top-1/2 left-2.5 size-4 -translate-y-1/2 text-muted-foreground" aria-hidden />
          <Input data-testid="config-search" className="pl-8" placeholder="Search configs..." value={search} onChange={(e) => setSearch(e.target.value)} />
        </div>
        <Button
          variant={customOnly ? "default" : "outline"}
          size="sm"
          data-testid="config-custom-only"
          aria-pressed={customOnly}
          onClick={() => setCustomOnly((v) => !v)}
        >
          Custom only ({custom})
        </Button>
      </div>
      <div className="flex-1 space-y-3 overflow-auto p-4">
        {error && <Notice testId="config-error" lines={/authorization/i.test(error) ? [error, PERMISSION_HINT] : [error]} />}
        {body}
      </div>
      <footer className="flex items-center gap-2 border-t px-4 py-2 text-sm text-muted-foreground">
        <span data-testid="config-counts">
          {configs.length} configs total, {custom} custom
        </span>
        <Button variant="outline" size="sm" className="ml-auto" data-testid="config-close" onClick={onClose}>
          Close
        </Button>
      </footer>
    </div>
  );
}

function Notice({ lines, testId }: { lines: string[]; testId: string }) {
  return (
    <div data-testid={testId} className="space-y-1 rounded-md border border-destructive/40 bg-destructive/10 px-3 py-2 text-sm text-destructive">
      {lines.map((l) => (
        <p key={l}>{l}</p>
      ))}
    </div>
  );
}

function ConfigGroup({ group, open, onToggle }: { group: BrokerConfigGroup; open: boolean; onToggle: () => void }) {
  const Chevron = open ? ChevronDown : ChevronRight;
  return (
    <section data-testid="config-group" data-group={group.key} className="rounded-md border">
      <button type="button" className="flex w-full items-center gap-2 px-3 py-2 text-left text-sm font-semibold hover:bg-muted/50" aria-expanded={open} onClick={onToggle}>
        <Chevron className="size-4" aria-hidden />
        {group.label} ({group.entries.length})
      </button>
      {open && (
        <div className="divide-y border-t">
          {group.entries.map((e, i) => (
            <ConfigRow key={`${e.name}-${i}`} entry={e} />
          ))}
        </div>
      )}
    </section>
  );
}

function ConfigRow({ entry }: { entry: ConfigEntry }) {
  const info = catalogInfo(entry.name);
  const humanised = formatConfigValue(entry.value, info?.unit);
  return (
    <div data-testid="config-row" data-name={entry.name} className="flex items-center gap-3 px-3 py-1.5 text-sm">
      <span className={joinClasses("min-w-0 flex-1 truncate font-mono text-xs", !entry.isDefault && "font-semibold text-primary")} title={entry.name}>
        {entry.name}
      </span>
      {info && (
        <WithTooltip tip={info.description}>
          <span className="text-muted-foreground" aria-label={info.description}>
            <Info className="size-3.5" aria-hidden />
          </span>
        </WithTooltip>
      )}
      <code className={joinClasses(codeClasses, "max-w-[40%] truncate", entry.isDefault && "opacity-60")} title={entry.value}>
        {entry.value || "-"}
      </code>
      {humanised && (
        <span data-testid="config-humanised" className="text-xs text-muted-foreground">
          {humanised}
        </span>
      )}
      {!entry.isDefault && <Badge variant="secondary">CUSTOM</Badge>}
    </div>
  );
}
