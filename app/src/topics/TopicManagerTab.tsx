import { useCallback, useEffect, useState } from "react";
import { Loader2, Plus, RefreshCw, Search, Settings, Trash2 } from "lucide-react";
import { kafkaCreateTopic, kafkaDeleteTopic, kafkaListTopics } from "../bridge/commands";
import { rejectionText } from "../bridge/rejection";
import type { Topic } from "../bridge/types";
import { useActivityLog } from "../activityLog/store";
import { useClusterStore } from "../stores/clusterStore";
import { Button, Checkbox, Input, Table, TableBody, TableCell, TableHead, TableHeader, TableRow, WithTooltip } from "../ui";
import { CreateTopicDialog, DeleteTopicDialog, type CreateFields } from "./TopicDialogs";
import { TopicConfigPanel } from "./TopicConfigPanel";
import { createTopicNumbers, shownTopics, topicCountText } from "./topicManager";
import { Banner } from "../config/Banner";

type Props = { clusterId: string; isConnected: boolean };

export function TopicManagerTab({ clusterId, isConnected }: Props) {
  const log = useActivityLog();
  const readOnly = useClusterStore((s) => s.isClusterReadOnly(clusterId));
  const [topics, setTopics] = useState<Topic[]>([]);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [success, setSuccess] = useState<string | null>(null);
  const [createOpen, setCreateOpen] = useState(false);
  const [fields, setFields] = useState<CreateFields>({ name: "", partitions: "3", replication: "1" });
  const [toDelete, setToDelete] = useState<string | null>(null);
  const [search, setSearch] = useState("");
  const [showInternal, setShowInternal] = useState(false);
  const [configTopic, setConfigTopic] = useState<string | null>(null);

  const loadTopics = useCallback(async () => {
    setBusy(true);
    setError(null);
    try {
      setTopics((await kafkaListTopics(clusterId)).topics);
    } catch {
      setError("Failed to load topics");
    } finally {
      setBusy(false);
    }
  }, [clusterId]);

  useEffect(() => {
    if (isConnected) void loadTopics();
  }, [isConnected, loadTopics]);

  const openCreate = () => {
    setError(null);
    setCreateOpen(true);
  };

  const create = async () => {
    const name = fields.name;
    if (name.trim() === "") return;
    setBusy(true);
    setError(null);
    const start = performance.now();
    const durationMs = () => Math.round(performance.now() - start);
    const { partitions, replication } = createTopicNumbers(fields.partitions, fields.replication);
    log.info(`Creating topic: ${name} (partitions: ${partitions}, replication: ${replication})`, { category: "topic" });
    try {
      await kafkaCreateTopic(clusterId, { topicName: name, numPartitions: partitions, replicationFactor: replication });
      log.info(`Topic created: ${name}`, { category: "topic", durationMs: durationMs() });
      setSuccess(`Topic "${name}" created successfully`);
      setCreateOpen(false);
      setFields((f) => ({ ...f, name: "" }));
      setBusy(false);
      await loadTopics();
    } catch (e) {
      const text = rejectionText(e);
      log.error(`Failed to create topic: ${text}`, {
        category: "topic",
        durationMs: durationMs(),
        details: `Topic: ${name}\nPartitions: ${partitions}\nReplication: ${replication}\nError: ${text}`,
      });
      setError(text);
    } finally {
      setBusy(false);
    }
  };

  const remove = async () => {
    const name = toDelete;
    setToDelete(null);
    if (name === null) return;
    setBusy(true);
    setError(null);
    const start = performance.now();
    const durationMs = () => Math.round(performance.now() - start);
    log.warning(`Deleting topic: ${name}`, { category: "topic" });
    try {
      await kafkaDeleteTopic(clusterId, name);
      log.info(`Topic deleted: ${name}`, { category: "topic", durationMs: durationMs() });
      setSuccess(`Topic "${name}" deleted successfully`);
      setBusy(false);
      await loadTopics();
    } catch (e) {
      const text = rejectionText(e);
      log.error(`Failed to delete topic: ${text}`, { category: "topic", durationMs: durationMs(), details: `Topic: ${name}\nError: ${text}` });
      setError(text);
    } finally {
      setBusy(false);
    }
  };

  if (!isConnected)
    return <div className="flex h-full items-center justify-center text-sm text-muted-foreground">Connect to a cluster to manage topics</div>;

  const shown = shownTopics(topics, search, showInternal);
  return (
    <div data-testid="topic-manager" className="relative flex h-full flex-col overflow-hidden">
      <div className="flex items-center justify-between border-b px-4 py-3">
        <h2 className="text-lg font-semibold">Topic Management</h2>
        {!readOnly && (
          <Button data-testid="create-topic-open" size="sm" onClick={openCreate}>
            <Plus /> Create Topic
          </Button>
        )}
      </div>
      <div className="flex flex-col gap-3 px-4 py-3">
        {error && (
          <Banner tone="error" data-testid="manager-error">
            {error}
          </Banner>
        )}
        {success && (
          <Banner tone="success" data-testid="manager-success">
            {success}
          </Banner>
        )}
        <div className="flex items-center gap-3">
          <div className="relative flex-1">
            <Search className="absolute top-1/2 left-2.5 size-4 -translate-y-1/2 text-muted-foreground" />
            <Input data-testid="manager-search" placeholder="Search topics..." className="pl-8" value={search} onChange={(e) => setSearch(e.target.value)} />
          </div>
          <label className="flex items-center gap-2 text-sm">
            <Checkbox data-testid="manager-show-internal" checked={showInternal} onCheckedChange={(c) => setShowInternal(c === true)} />
            Show internal
          </label>
          <Button data-testid="manager-refresh" variant="outline" size="sm" onClick={() => void loadTopics()}>
            <RefreshCw className={busy ? "animate-spin" : undefined} /> Refresh
          </Button>
        </div>
      </div>
      <div className="min-h-0 flex-1 overflow-auto px-4">
        {busy ? (
          <div className="flex justify-center py-8">
            <Loader2 className="size-6 animate-spin text-muted-foreground" />
          </div>
        ) : (
          // Fixed layout: the name column takes what the others leave and cuts long names.
          <Table data-testid="manager-table" className="table-fixed">
            <TableHeader>
              <TableRow>
                <TableHead>Topic Name</TableHead>
                <TableHead className="w-28">Partitions</TableHead>
                <TableHead className="w-28">Replication</TableHead>
                <TableHead className="w-20">Internal</TableHead>
                <TableHead className="w-24">Actions</TableHead>
              </TableRow>
            </TableHeader>
            <TableBody>
              {shown.length === 0 ? (
                <TableRow>
                  <TableCell colSpan={5} className="py-6 text-center text-muted-foreground">
                    No topics found
                  </TableCell>
                </TableRow>
              ) : (
                shown.map((t) => (
                  <TableRow key={t.name} data-testid="manager-row" data-topic={t.name}>
                    <TableCell>
                      <code className="block truncate font-mono text-xs" title={t.name}>
                        {t.name}
                      </code>
                    </TableCell>
                    <TableCell>{t.partitionCount}</TableCell>
                    <TableCell>{t.replicationFactor}</TableCell>
                    <TableCell>{t.isInternal ? "✓" : ""}</TableCell>
                    <TableCell>
                      <div className="flex items-center gap-1">
                        <WithTooltip tip="Configure">
                          <Button data-testid="manager-configure" variant="ghost" size="icon-sm" aria-label="Configure" onClick={() => setConfigTopic(t.name)}>
                            <Settings />
                          </Button>
                        </WithTooltip>
                        {!t.isInternal && !readOnly && (
                          <WithTooltip tip="Delete">
                            <Button data-testid="manager-delete" variant="ghost" size="icon-sm" aria-label="Delete" onClick={() => setToDelete(t.name)}>
                              <Trash2 className="text-destructive" />
                            </Button>
                          </WithTooltip>
                        )}
                      </div>
                    </TableCell>
                  </TableRow>
                ))
              )}
            </TableBody>
          </Table>
        )}
      </div>
      <div data-testid="manager-count" className="border-t px-4 py-2 text-xs text-muted-foreground">
        {topicCountText(shown.length)}
      </div>
      <CreateTopicDialog
        open={createOpen}
        fields={fields}
        busy={busy}
        error={createOpen ? error : null}
        onChange={(p) => setFields((f) => ({ ...f, ...p }))}
        onCancel={() => setCreateOpen(false)}
        onCreate={() => void create()}
      />
      <DeleteTopicDialog topicName={toDelete} onCancel={() => setToDelete(null)} onDelete={() => void remove()} />
      {configTopic !== null && (
        <TopicConfigPanel
          key={configTopic}
          clusterId={clusterId}
          topicName={configTopic}
          readOnly={readOnly}
          onClose={() => setConfigTopic(null)}
          onLoadError={setError}
          onSaved={setSuccess}
        />
      )}
    </div>
  );
}
