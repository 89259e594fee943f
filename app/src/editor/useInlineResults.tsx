import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { createRoot, type Root } from "react-dom/client";
import { Provider } from "jotai";
import type * as api from "monaco-editor/editor/editor.api";
import type { DslStatement } from "../query";
import type { ConsumerMessageCache, RegisteredConsumer } from "../stores/consumerAtoms";
import { pageStore } from "../stores/pageStore";
import { InlineResult } from "./InlineResult";
import { planZones, zoneHeightPx, type PlannedZone, type ZoneLayout } from "./inlineZones";
import type { RunningQuery } from "./runningQueries";

export interface InlineResultZone {
  zoneId: string;
  consumerId: string;
  lineNumber: number;
  domNode: HTMLDivElement;
  root: Root;
  height: number;
  isExpanded: boolean;
}

export interface UseInlineResultsArgs {
  editor: api.editor.IStandaloneCodeEditor | null;
  runningQueries: Map<string, RunningQuery>;
  consumerMessages: Map<string, ConsumerMessageCache>;
  activeConsumers: Map<string, RegisteredConsumer>;
  parsedQueries: DslStatement[];
  onStopConsumer: (consumerId: string) => void;
  onClearConsumer: (consumerId: string) => void;
  onOpenInTab: (consumerId: string, topic: string) => void;
  onResumeConsumer?: (consumerId: string) => void;
  enabled: boolean;
}

const EMPTY: ConsumerMessageCache["messages"] = [];

// The zone layer runs on under the minimap and the scrollbar, which cover the
// last columns of the content; a result ends where the text does.
function zoneWidth(editor: api.editor.ICodeEditor): string {
  const layout = editor.getLayoutInfo();
  return `${Math.max(0, layout.contentWidth - layout.verticalScrollbarWidth)}px`;
}

export function useInlineResults(args: UseInlineResultsArgs) {
  const { editor, runningQueries, consumerMessages, activeConsumers, parsedQueries, enabled } = args;
  const [hidden, setHidden] = useState<Set<string>>(() => new Set());
  const [layouts, setLayouts] = useState<Map<string, ZoneLayout>>(() => new Map());
  const zones = useRef(new Map<string, InlineResultZone>());
  // The latest handlers, so a zone's buttons never call a stale closure.
  const handlers = useRef(args);
  handlers.current = args;

  const remember = useCallback((consumerId: string, height: number, expanded: boolean) => {
    setLayouts((m) => {
      const old = m.get(consumerId);
      if (old && old.height === height && old.expanded === expanded) return m;
      return new Map(m).set(consumerId, { height, expanded });
    });
  }, []);

  const planned = useMemo(
    () =>
      enabled
        ? planZones({ running: runningQueries, caches: consumerMessages, registry: activeConsumers, statements: parsedQueries, hidden, layouts })
        : [],
    [enabled, runningQueries, consumerMessages, activeConsumers, parsedQueries, hidden, layouts],
  );

  const render = useCallback(
    (zone: InlineResultZone, plan: PlannedZone) => {
      const cache = consumerMessages.get(plan.consumerId);
      const condition = parsedQueries.find((s) => s.topicName === plan.topic)?.whereCondition;
      const id = plan.consumerId;
      zone.root.render(
        <Provider store={pageStore}>
          <InlineResult
            consumerId={id}
            topic={plan.topic}
            messages={cache?.messages ?? EMPTY}
            totalCount={cache?.totalCount ?? 0}
            isRunning={plan.live}
            isPaused={plan.live && (activeConsumers.get(id)?.isPaused ?? false)}
            whereCondition={condition}
            onStop={() => handlers.current.onStopConsumer(id)}
            onClear={() => handlers.current.onClearConsumer(id)}
            onOpenInTab={() => handlers.current.onOpenInTab(id, plan.topic)}
            onResume={() => handlers.current.onResumeConsumer?.(id)}
            onHide={() => setHidden((s) => new Set(s).add(id))}
            initialExpanded={plan.isExpanded}
            initialHeight={plan.height}
            onHeightChange={(h, expanded) => remember(id, h, expanded)}
          />
        </Provider>,
      );
    },
    [consumerMessages, parsedQueries, activeConsumers, remember],
  );

  useEffect(() => {
    if (!editor) return;
    const current = zones.current;
    const wanted = new Map(planned.map((p) => [p.consumerId, p]));
    const toUnmount: Root[] = [];
    const toRender: [InlineResultZone, PlannedZone][] = [];
    editor.changeViewZones((access) => {
      for (const [id, zone] of current) {
        const p = wanted.get(id);
        if (p && p.lineNumber === zone.lineNumber && p.height === zone.height && p.isExpanded === zone.isExpanded) continue;
        access.removeZone(zone.zoneId);
        toUnmount.push(zone.root);
        current.delete(id);
      }
      for (const p of planned) {
        let zone = current.get(p.consumerId);
        if (!zone) {
          const domNode = document.createElement("div");
          domNode.className = "inline-result-zone-container";
          const zoneId = access.addZone({ afterLineNumber: p.lineNumber, heightInPx: zoneHeightPx(p), domNode });
          // After addZone, which sets the node's width to the whole layer.
          domNode.style.width = zoneWidth(editor);
          zone = { zoneId, consumerId: p.consumerId, lineNumber: p.lineNumber, domNode, root: createRoot(domNode), height: p.height, isExpanded: p.isExpanded };
          current.set(p.consumerId, zone);
        }
        toRender.push([zone, p]);
      }
    });
    for (const [zone, p] of toRender) render(zone, p);
    // React refuses a synchronous unmount while it renders; the zone's node is already gone.
    if (toUnmount.length) queueMicrotask(() => toUnmount.forEach((r) => r.unmount()));
  }, [editor, planned, render]);

  useEffect(() => {
    if (!editor) return;
    const sub = editor.onDidLayoutChange(() => {
      const width = zoneWidth(editor);
      for (const zone of zones.current.values()) zone.domNode.style.width = width;
    });
    return () => sub.dispose();
  }, [editor]);

  // The editor going away takes every zone with it.
  useEffect(() => {
    const current = zones.current;
    return () => {
      const roots = [...current.values()].map((z) => z.root);
      if (editor) editor.changeViewZones((access) => current.forEach((z) => access.removeZone(z.zoneId)));
      current.clear();
      queueMicrotask(() => roots.forEach((r) => r.unmount()));
    };
  }, [editor]);

  const hiddenConsumersWithTopics = useMemo(() => {
    const map = new Map<string, string>();
    for (const id of hidden) {
      const topic = runningQueries.get(id)?.topicName ?? consumerMessages.get(id)?.topic;
      if (topic !== undefined) map.set(id, topic);
    }
    return map;
  }, [hidden, runningQueries, consumerMessages]);

  const showZone = useCallback((consumerId: string) => {
    setHidden((s) => {
      if (!s.has(consumerId)) return s;
      const next = new Set(s);
      next.delete(consumerId);
      return next;
    });
  }, []);
  const showAllZones = useCallback(() => setHidden(new Set()), []);

  return { zoneCount: planned.length, hiddenCount: hiddenConsumersWithTopics.size, hiddenConsumersWithTopics, showZone, showAllZones };
}
