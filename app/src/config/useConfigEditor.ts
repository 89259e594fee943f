import { useCallback, useMemo, useRef, useState } from "react";
import { rejectionText } from "../bridge/rejection";
import type { ConfigEntry, ConfigResponse } from "../bridge/types";
import { configChanges, withEdit, withoutEdit, type ConfigChange, type ConfigEdits } from "./configChanges";
import { saveConfigChanges } from "./saveConfigChanges";

export interface SaveHandlers {
  update: (change: ConfigChange) => Promise<unknown>;
  started: (count: number) => void;
  saved: (change: ConfigChange) => void;
  failed: (change: ConfigChange, text: string) => void;
  finished: (failures: string[], count: number) => void;
  /** Whether a failed reload after the save shows in the error box. */
  showReloadError: boolean;
}

/**
 * The state of one topic's configuration editor. One instance serves one topic:
 * the views mount a fresh editor per topic, so a save in flight can only ever
 * touch the settings of the topic it was started for.
 */
export function useConfigEditor(read: () => Promise<ConfigResponse>) {
  const [configs, setConfigs] = useState<ConfigEntry[]>([]);
  const [loading, setLoading] = useState(false);
  const [answered, setAnswered] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [edits, setEdits] = useState<ConfigEdits>(() => new Map());
  const [collapsed, setCollapsed] = useState<ReadonlySet<string>>(() => new Set());
  const [review, setReview] = useState(false);
  const [progress, setProgress] = useState<{ current: number; total: number } | null>(null);
  const [failures, setFailures] = useState<string[]>([]);
  const readRef = useRef(read);
  readRef.current = read;

  const load = useCallback(async (showError = true) => {
    setLoading(true);
    if (showError) setError(null);
    try {
      const answer = await readRef.current();
      setConfigs(answer.configs);
      setAnswered(true);
      return true;
    } catch (e) {
      if (showError) setError(rejectionText(e));
      return false;
    } finally {
      setLoading(false);
    }
  }, []);

  const changes = useMemo(() => configChanges(configs, edits), [configs, edits]);
  const saving = progress !== null;

  const save = async (handlers: SaveHandlers) => {
    const list = changes;
    if (list.length === 0 || saving) return;
    setProgress({ current: 0, total: list.length });
    setFailures([]);
    setReview(false);
    handlers.started(list.length);
    const failed = await saveConfigChanges(list, {
      update: handlers.update,
      progress: (current, total) => setProgress({ current, total }),
      saved: (change) => {
        handlers.saved(change);
        setEdits((prev) => withoutEdit(prev, change.key));
      },
      failed: handlers.failed,
    });
    setProgress(null);
    setFailures(failed);
    handlers.finished(failed, list.length);
    await load(handlers.showReloadError);
  };

  return {
    configs,
    loading,
    /** A load answered, so an empty list means the cluster gave no settings. */
    answered,
    error,
    setError,
    edits,
    edit: (name: string, text: string) => setEdits((prev) => withEdit(prev, name, text)),
    revert: (name: string) => setEdits((prev) => withoutEdit(prev, name)),
    collapsed,
    toggleGroup: (id: string) =>
      setCollapsed((prev) => {
        const next = new Set(prev);
        if (!next.delete(id)) next.add(id);
        return next;
      }),
    review,
    setReview,
    progress,
    saving,
    failures,
    changes,
    load,
    save,
  };
}

export type ConfigEditorState = ReturnType<typeof useConfigEditor>;
