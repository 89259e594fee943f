import { useCallback, useEffect, useState, type ReactNode } from "react";
import { FileCode, Loader2, RefreshCw } from "lucide-react";
import { kafkaGetTopicConfig, kafkaGetTopicDetails, kafkaUpdateTopicConfig } from "../bridge/commands";
import { rejectionText } from "../bridge/rejection";
import type { TopicDetails } from "../bridge/types";
import { useActivityLog } from "../activityLog/store";
import { ConfigEditorBody, ConfigSaveControls, ConfigUnreadable } from "../config/ConfigEditor";
import { useConfigEditor } from "../config/useConfigEditor";
import { useQueryFileStore } from "../query/queryFileStore";
import { useClusterStore } from "../stores/clusterStore";
import { useTabStore } from "../stores/tabStore";
import { Badge, Button, Tabs, TabsContent, TabsList, TabsTrigger } from "../ui";
import { PublishForm } from "./PublishForm";
import { Banner } from "../config/Banner";

type Props = { clusterId: string; topicName: string; isConnected: boolean };

function ConfigTab({ clusterId, topicName, readOnly, editor }: { clusterId: string; topicName: string; readOnly: boolean; editor: ReturnType<typeof useConfigEditor> }) {
  const log = useActivityLog();
  const confirm = () =>
    editor.save({
      update: (c) => kafkaUpdateTopicConfig(clusterId, { topicName, configKey: c.key, configValue: c.newValue }),
      started: (n) => log.info(`Saving ${n} config change(s) for ${topicName}`, { category: "config" }),
      saved: (c) => log.info(`Updated topic config: ${c.key}`, { category: "config", details: `New value: ${c.newValue}` }),
      failed: (_c, text) => log.error(`Failed to update config: ${text}`, { category: "config" }),
      finished: () => {},
      showReloadError: true,
    });
  const unreadable = editor.answered && !editor.loading && editor.configs.length === 0 && editor.error === null;
  return (
    <div data-testid="topic-config" className="flex flex-col gap-3">
      <div className="flex items-center justify-between">
        <h3 className="text-base font-semibold">Topic Configuration</h3>
        <Button data-testid="config-refresh" variant="outline" size="sm" disabled={editor.loading} onClick={() => editor.load()}>
          <RefreshCw className={editor.loading ? "animate-spin" : undefined} /> Refresh
        </Button>
      </div>
      {editor.error && (
        <Banner tone="error" data-testid="config-error">
          {editor.error}
        </Banner>
      )}
      {editor.loading ? (
        <div className="flex items-center gap-2 text-sm text-muted-foreground">
          <Loader2 className="size-4 animate-spin" /> Loading configuration...
        </div>
      ) : unreadable ? (
        <ConfigUnreadable />
      ) : (
        <ConfigEditorBody editor={editor} readOnly={readOnly} />
      )}
      {!readOnly && editor.changes.length > 0 && (
        <div data-testid="config-save-bar" className="sticky bottom-0 flex justify-end border-t bg-background py-2">
          <ConfigSaveControls editor={editor} onConfirm={confirm} />
        </div>
      )}
    </div>
  );
}

function starterQuery(topicName: string) {
  return `-- Messages of ${topicName}\n\nFROM topic('${topicName}')\n`;
}

export function TopicDetailsTab({ clusterId, topicName, isConnected }: Props) {
  const log = useActivityLog();
  const readOnly = useClusterStore((s) => s.isClusterReadOnly(clusterId));
  const [details, setDetails] = useState<TopicDetails | null>(null);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [tab, setTab] = useState<string>(readOnly ? "config" : "publish");
  const editor = useConfigEditor(useCallback(() => kafkaGetTopicConfig(clusterId, topicName), [clusterId, topicName]));

  const load = useCallback(async () => {
    setLoading(true);
    setError(null);
    try {
      setDetails(await kafkaGetTopicDetails(clusterId, topicName));
    } catch (e) {
      setError(rejectionText(e));
    } finally {
      setLoading(false);
    }
  }, [clusterId, topicName]);

  useEffect(() => {
    if (isConnected) void load();
  }, [isConnected, load]);

  const shownTab = readOnly ? "config" : tab;
  const { configs, loading: configLoading, load: loadConfig } = editor;
  useEffect(() => {
    if (isConnected && shownTab === "config" && configs.length === 0 && !configLoading) void loadConfig();
    // Only showing the tab loads; an answer leaving the list empty must not loop.
  }, [isConnected, shownTab]);

  const openInQueryEditor = () => {
    const store = useQueryFileStore.getState();
    const file = store.createFile(clusterId);
    if (!file) return;
    store.updateFile({ ...file, content: starterQuery(topicName), updatedAt: new Date().toISOString() });
    useTabStore.getState().openQueryFile(clusterId, file.id, file.name);
    log.info(`Created query file for topic "${topicName}"`, { category: "query" });
  };

  if (!isConnected) return <Centered>Connect to cluster to view topic details</Centered>;
  if (loading && !details)
    return (
      <Centered>
        <Loader2 className="size-5 animate-spin" /> Loading topic details...
      </Centered>
    );
  if (error)
    return (
      <Centered>
        <div data-testid="topic-error" className="flex flex-col items-center gap-3">
          <span className="text-destructive">{error}</span>
          <Button variant="outline" onClick={() => void load()}>
            Retry
          </Button>
        </div>
      </Centered>
    );

  return (
    <div data-testid="topic-details" className="flex h-full flex-col overflow-hidden">
      <div className="flex items-center gap-3 border-b px-4 py-3">
        <h2 data-testid="topic-title" className="min-w-0 truncate font-mono text-lg font-semibold" title={topicName}>
          {topicName}
        </h2>
        {details && (
          <div data-testid="topic-head" className="flex shrink-0 items-center gap-3 text-sm whitespace-nowrap text-muted-foreground">
            <span data-testid="topic-partitions">{details.partitionCount} partitions</span>
            <span data-testid="topic-replicas">{details.replicationFactor} replicas</span>
            {details.isInternal && <Badge variant="secondary">Internal</Badge>}
          </div>
        )}
        <Button data-testid="open-in-query-editor" variant="outline" size="sm" className="ml-auto" onClick={openInQueryEditor}>
          <FileCode /> Open in Query Editor
        </Button>
      </div>
      <Tabs value={shownTab} onValueChange={(v) => setTab(String(v))} className="flex min-h-0 flex-1 flex-col px-4 py-3">
        <TabsList>
          {!readOnly && (
            <TabsTrigger data-testid="tab-publish" value="publish">
              Publish
            </TabsTrigger>
          )}
          <TabsTrigger data-testid="tab-config" value="config">
            Config
          </TabsTrigger>
        </TabsList>
        <div className="min-h-0 flex-1 overflow-auto">
          {!readOnly && (
            <TabsContent value="publish" keepMounted>
              <PublishForm clusterId={clusterId} topicName={topicName} />
            </TabsContent>
          )}
          <TabsContent value="config" keepMounted>
            <ConfigTab clusterId={clusterId} topicName={topicName} readOnly={readOnly} editor={editor} />
          </TabsContent>
        </div>
      </Tabs>
    </div>
  );
}

function Centered({ children }: { children: ReactNode }) {
  return <div className="flex h-full items-center justify-center gap-2 text-sm text-muted-foreground">{children}</div>;
}
