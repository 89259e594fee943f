import { useCallback, useEffect } from "react";
import { X } from "lucide-react";
import { kafkaGetTopicConfig, kafkaUpdateTopicConfig } from "../bridge/commands";
import { useActivityLog } from "../activityLog/store";
import { ConfigEditorBody, ConfigSaveControls, ConfigUnreadable } from "../config/ConfigEditor";
import { useConfigEditor } from "../config/useConfigEditor";
import { Button } from "../ui";
import { Banner } from "../config/Banner";

type Props = {
  clusterId: string;
  topicName: string;
  readOnly: boolean;
  onClose: () => void;
  onLoadError: (text: string) => void;
  onSaved: (text: string) => void;
};

/**
 * The manager's configuration panel for one topic. The manager mounts one per
 * opened topic, so a save still running for a closed topic cannot reach the
 * settings or boxes of the next one.
 */
export function TopicConfigPanel({ clusterId, topicName, readOnly, onClose, onLoadError, onSaved }: Props) {
  const log = useActivityLog();
  const editor = useConfigEditor(useCallback(() => kafkaGetTopicConfig(clusterId, topicName), [clusterId, topicName]));
  const { load, error } = editor;

  useEffect(() => {
    void load();
  }, [load]);
  useEffect(() => {
    if (error !== null) onLoadError(error);
  }, [error, onLoadError]);

  const confirm = () =>
    editor.save({
      update: (c) => kafkaUpdateTopicConfig(clusterId, { topicName, configKey: c.key, configValue: c.newValue }),
      started: (n) => log.info(`Saving ${n} config change(s) for ${topicName}`, { category: "topic" }),
      saved: (c) => log.info(`Topic config updated: ${topicName}.${c.key}`, { category: "topic" }),
      failed: (c, text) =>
        log.error(`Failed to update topic config: ${text}`, {
          category: "topic",
          details: `Topic: ${topicName}\nConfig: ${c.key} = ${c.newValue}\nError: ${text}`,
        }),
      finished: (failures, n) => {
        if (failures.length === 0) onSaved(`${n} config(s) updated`);
      },
      showReloadError: false,
    });

  const unreadable = editor.answered && editor.configs.length === 0;
  return (
    <div data-testid="topic-config-panel" className="absolute inset-0 z-10 flex flex-col bg-background">
      <div className="flex items-center justify-between gap-3 border-b px-4 py-3">
        <h3 data-testid="topic-config-panel-title" className="min-w-0 truncate text-base font-semibold" title={`Topic Config: ${topicName}`}>
          Topic Config: {topicName}
        </h3>
        <Button variant="ghost" size="icon-sm" aria-label="Close" onClick={onClose}>
          <X />
        </Button>
      </div>
      <div className="min-h-0 flex-1 overflow-auto p-4">
        {error !== null && (
          <Banner tone="error" data-testid="config-error" className="mb-3">
            {error}
          </Banner>
        )}
        {unreadable ? <ConfigUnreadable /> : <ConfigEditorBody editor={editor} readOnly={readOnly} />}
      </div>
      <div className="flex items-center justify-end gap-3 border-t px-4 py-3">
        {!readOnly && <ConfigSaveControls editor={editor} onConfirm={confirm} />}
        <Button data-testid="topic-config-close" variant="outline" onClick={onClose}>
          Close
        </Button>
      </div>
    </div>
  );
}
