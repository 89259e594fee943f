import { useEffect, useMemo, useRef, useState } from "react";
import { useAtom, useAtomValue, useStore } from "jotai";
import { AlertCircle, CheckCircle2, CircleHelp, Eye, EyeOff, FileWarning, Play, Redo2, Square, Undo2 } from "lucide-react";
import { kafkaResumeConsuming, kafkaStartConsuming, kafkaStopConsuming } from "../bridge/commands";
import { pageLog } from "../connection/pageLog";
import { findStatementLine, useQueryFileStore } from "../query";
import { activeConsumersAtom, consumerMessagesAtom, removeConsumerMessagesAtom } from "../stores/consumerAtoms";
import { useTabStore } from "../stores/tabStore";
import { Button, WithTooltip } from "../ui";
import {
  registerDslLensCommands,
  installDslCodeLenses,
  refreshCodeLenses,
  resetCodeLensState,
  setCodeLensHandlers,
  setCodeLensHiddenResults,
  setCodeLensRunningQueries,
  setCodeLensStatements,
} from "./codeLens";
import { DSL_DARK_THEME, DSL_LANGUAGE_ID, clearDslMarkers, defineDslThemes, registerDslLanguage, setDslMarkers } from "./dslLanguage";
import { createEditorActions, type EditorActions } from "./editorActions";
import {
  editorKey,
  fileContentAtom,
  isDirtyAtom,
  lastRunLineAtom,
  loadFileContentAtom,
  parseErrorsAtom,
  parsedQueriesAtom,
  runErrorAtom,
  runningQueriesAtom,
  saveErrorAtom,
  syntaxHelpOpenAtom,
} from "./editorAtoms";
import { runningGlyphHover } from "./hoverText";
import { monaco } from "./monaco";
import { AUTO_SAVE_MS, saveEditorFile } from "./saveFile";
import { SyntaxHelpPanel } from "./SyntaxHelpPanel";
import { useInlineResults } from "./useInlineResults";
import "./editor.css";

export interface QueryEditorTabProps {
  clusterId: string;
  fileId: string;
  isConnected: boolean;
}

const EDIT_WARNING_MS = 4000;

// Escape belongs to whatever widget is open; the editor's own stop comes last.
const ESCAPE_STOPS_WHEN =
  "queryEditorHasRunning && editorTextFocus && !suggestWidgetVisible && !findWidgetVisible && !editorHoverVisible" +
  " && !parameterHintsVisible && !markersNavigationVisible && !renameInputVisible && !inSnippetMode && !editorHasMultipleSelections";

const editorOptions: import("monaco-editor/editor/editor.api").editor.IStandaloneEditorConstructionOptions = {
  language: DSL_LANGUAGE_ID,
  theme: DSL_DARK_THEME,
  minimap: { enabled: true, scale: 1 },
  fontSize: 14,
  lineNumbers: "on",
  wordWrap: "on",
  automaticLayout: true,
  scrollBeyondLastLine: true,
  tabSize: 2,
  renderWhitespace: "selection",
  folding: true,
  lineDecorationsWidth: 10,
  lineNumbersMinChars: 3,
  glyphMargin: true,
};

export function QueryEditorTab({ clusterId, fileId, isConnected }: QueryEditorTabProps) {
  const loaded = useQueryFileStore((s) => s.files.has(clusterId));
  const file = useQueryFileStore((s) => s.files.get(clusterId)?.find((f) => f.id === fileId));
  useEffect(() => {
    if (!loaded) useQueryFileStore.getState().loadFiles(clusterId);
  }, [loaded, clusterId]);

  if (!loaded) return null;
  if (!file) {
    return (
      <div data-testid="query-file-not-found" className="flex h-full flex-col items-center justify-center gap-2 text-muted-foreground">
        <FileWarning className="size-10 text-destructive" aria-hidden />
        Query file not found
      </div>
    );
  }
  return <QueryEditor clusterId={clusterId} fileId={fileId} fileName={file.name} isConnected={isConnected} />;
}

function QueryEditor({ clusterId, fileId, fileName, isConnected }: QueryEditorTabProps & { fileName: string }) {
  const store = useStore();
  const key = editorKey(clusterId, fileId);
  const content = useAtomValue(fileContentAtom(key));
  const isDirty = useAtomValue(isDirtyAtom(key));
  const statements = useAtomValue(parsedQueriesAtom(key));
  const errors = useAtomValue(parseErrorsAtom(key));
  const running = useAtomValue(runningQueriesAtom(key));
  const runError = useAtomValue(runErrorAtom(key));
  const saveError = useAtomValue(saveErrorAtom(key));
  const [lastRunLine, setLastRunLine] = useAtom(lastRunLineAtom(key));
  const [helpOpen, setHelpOpen] = useAtom(syntaxHelpOpenAtom(key));
  const consumerMessages = useAtomValue(consumerMessagesAtom);
  const activeConsumers = useAtomValue(activeConsumersAtom);
  const [inlineEnabled, setInlineEnabled] = useState(true);
  const [editWarning, setEditWarning] = useState<string | null>(null);
  const [editor, setEditor] = useState<import("monaco-editor/editor/editor.api").editor.IStandaloneCodeEditor | null>(null);
  const container = useRef<HTMLDivElement>(null);

  const connected = useRef(isConnected);
  connected.current = isConnected;

  const actions: EditorActions = useMemo(
    () =>
      createEditorActions({
        store,
        key,
        clusterId,
        isConnected: () => connected.current,
        bridge: { start: kafkaStartConsuming, stop: kafkaStopConsuming, resume: kafkaResumeConsuming },
        log: {
          info: (m, o) => pageLog("info", m, o),
          warning: (m, o) => pageLog("warning", m, o),
          error: (m, o) => pageLog("error", m, o),
        },
      }),
    [store, key, clusterId],
  );

  // Create the editor once per mount; the text comes from the per-file cells.
  useEffect(() => {
    const node = container.current;
    if (!node) return;
    const stored = useQueryFileStore.getState().getFile(clusterId, fileId);
    // Unsaved text (a refused write) is kept rather than replaced by the stored one.
    if (stored && !store.get(isDirtyAtom(key))) store.set(loadFileContentAtom, { key, content: stored.content });

    registerDslLanguage(monaco);
    defineDslThemes(monaco);
    monaco.editor.setTheme(DSL_DARK_THEME);
    const ed = monaco.editor.create(node, { ...editorOptions, value: store.get(fileContentAtom(key)) });
    registerDslLensCommands(monaco);
    installDslCodeLenses(monaco);
    ed.focus();
    setEditor(ed);
    return () => {
      // A tab switch unmounts the editor: the last edits must not wait for a timer that will never fire.
      if (store.get(isDirtyAtom(key))) saveEditorFile(store, key, clusterId, fileId, store.get(fileContentAtom(key)));
      resetCodeLensState();
      ed.getModel()?.dispose();
      ed.dispose();
      setEditor(null);
    };
  }, [store, key, clusterId, fileId]);

  // Edits flow into the cells; a change to a running statement's line warns once.
  useEffect(() => {
    if (!editor) return;
    let warningTimer: ReturnType<typeof setTimeout> | undefined;
    const sub = editor.onDidChangeModelContent((e) => {
      const runningNow = store.get(runningQueriesAtom(key));
      if (runningNow.size > 0) {
        const before = store.get(parsedQueriesAtom(key));
        for (const q of runningNow.values()) {
          const line = findStatementLine(q, before);
          if (e.changes.some((c) => c.range.startLineNumber <= line && line <= c.range.endLineNumber)) {
            setEditWarning(`Query for topic "${q.topicName}" is running - consumer will continue with original query`);
            clearTimeout(warningTimer);
            warningTimer = setTimeout(() => setEditWarning(null), EDIT_WARNING_MS);
            break;
          }
        }
      }
      store.set(fileContentAtom(key), editor.getValue());
    });
    return () => {
      sub.dispose();
      clearTimeout(warningTimer);
    };
  }, [editor, store, key]);

  // Text set from outside the editor (a load) reaches the model.
  useEffect(() => {
    if (editor && editor.getValue() !== content) editor.setValue(content);
  }, [editor, content]);

  useEffect(() => {
    if (lastRunLine === null && statements.length > 0) setLastRunLine(statements[0].line);
  }, [lastRunLine, statements, setLastRunLine]);

  // Auto-save 500 ms after the last change.
  useEffect(() => {
    if (!isDirty) return;
    const timer = setTimeout(() => saveEditorFile(store, key, clusterId, fileId, store.get(fileContentAtom(key))), AUTO_SAVE_MS);
    return () => clearTimeout(timer);
  }, [content, isDirty, store, key, clusterId, fileId]);

  // Every keystroke parses anew; the markers are only replaced when the errors changed.
  const errorsKey = JSON.stringify(errors);
  useEffect(() => {
    const model = editor?.getModel();
    if (!model) return;
    const current: typeof errors = JSON.parse(errorsKey);
    if (current.length > 0) setDslMarkers(monaco, model, current);
    else clearDslMarkers(monaco, model);
  }, [editor, errorsKey]);

  const inline = useInlineResults({
    editor,
    runningQueries: running,
    consumerMessages,
    activeConsumers,
    parsedQueries: statements,
    onStopConsumer: (id) => void actions.stopRunningQuery(id),
    onClearConsumer: (id) => store.set(removeConsumerMessagesAtom, id),
    onOpenInTab: (id, topic) => useTabStore.getState().openResults(clusterId, id, topic),
    onResumeConsumer: (id) => void actions.resumeConsumer(id),
    enabled: inlineEnabled,
  });

  useEffect(() => {
    setCodeLensHandlers({
      onRun: (line) => void actions.runStatement(line),
      onStop: (id) => void actions.stopRunningQuery(id),
      onShow: inline.showZone,
      onResume: (id) => void actions.resumeConsumer(id),
    });
  }, [actions, inline.showZone]);

  // The provider's change event redraws the lenses; nothing is registered again.
  useEffect(() => {
    if (!editor) return;
    setCodeLensStatements(statements);
    setCodeLensRunningQueries(running);
    setCodeLensHiddenResults(inline.hiddenConsumersWithTopics);
    refreshCodeLenses();
  }, [editor, statements, running, inline.hiddenConsumersWithTopics]);

  // Running-line marks change only when a running statement moves or a topic starts or stops.
  const runningLines = useMemo(
    () => [...running.values()].map((q) => ({ line: findStatementLine(q, statements), topic: q.topicName })),
    [running, statements],
  );
  const runningLinesKey = JSON.stringify(runningLines);
  const decorations = useRef<import("monaco-editor/editor/editor.api").editor.IEditorDecorationsCollection | null>(null);
  useEffect(() => {
    if (!editor) return;
    decorations.current ??= editor.createDecorationsCollection();
    const marks: { line: number; topic: string }[] = JSON.parse(runningLinesKey);
    decorations.current.set(
      marks.map((m) => ({
        range: new monaco.Range(m.line, 1, m.line, 1),
        options: {
          isWholeLine: true,
          className: "runningQueryLine",
          glyphMarginClassName: "runningQueryGlyph",
          glyphMarginHoverMessage: runningGlyphHover(m.topic),
        },
      })),
    );
  }, [editor, runningLinesKey]);
  useEffect(() => () => void (decorations.current = null), [editor]);

  // Escape and Ctrl/Cmd+Enter inside the editor go through its own keybindings, so an open
  // completion list, find or hover widget, or a dialog elsewhere, keeps its Escape.
  const hasRunning = running.size > 0;
  const runningKey = useRef<import("monaco-editor/editor/editor.api").editor.IContextKey<boolean> | null>(null);
  useEffect(() => {
    if (!editor) return;
    runningKey.current = editor.createContextKey("queryEditorHasRunning", false);
    editor.addCommand(monaco.KeyCode.Escape, () => void actions.stopAllQueries(), ESCAPE_STOPS_WHEN);
    editor.addCommand(monaco.KeyMod.CtrlCmd | monaco.KeyCode.Enter, () => void actions.toggleLastRun());
  }, [editor, actions]);
  useEffect(() => {
    runningKey.current?.set(hasRunning);
  }, [editor, hasRunning]);

  // Ctrl/Cmd+Enter anywhere else in the window.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Enter" || !(e.ctrlKey || e.metaKey) || e.defaultPrevented) return;
      if (container.current?.contains(e.target as Node)) return;
      e.preventDefault();
      void actions.toggleLastRun();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [actions]);

  const errorCount = errors.length;
  const showRunAll = statements.length > 0 && running.size < statements.length;
  const runAllDisabled = !isConnected || errorCount > 0;

  return (
    <div data-testid="query-editor" data-editor-key={key} className="flex h-full flex-col">
      <div className="flex h-10 shrink-0 items-center gap-2 border-b border-border px-3">
        <span data-testid="query-editor-name" className="text-sm font-medium">
          {fileName}
        </span>
        {errorCount === 0 ? (
          <CheckCircle2 data-testid="query-editor-valid" className="size-4 text-green-500" aria-label="No errors" />
        ) : (
          <span data-testid="query-editor-errors" className="flex items-center gap-1 text-xs text-red-500">
            <AlertCircle className="size-4" aria-hidden />
            {errorCount}
          </span>
        )}
        {saveError !== null && (
          <span data-testid="query-editor-not-saved" title={saveError} className="rounded bg-red-500/15 px-1.5 py-0.5 text-xs text-red-500">
            Not saved
          </span>
        )}
        <span className="flex-1" />
        <WithTooltip tip="Undo (Cmd/Ctrl+Z)">
          <Button variant="ghost" size="icon-sm" aria-label="Undo" onClick={() => editor?.trigger("toolbar", "undo", null)}>
            <Undo2 />
          </Button>
        </WithTooltip>
        <WithTooltip tip="Redo (Cmd/Ctrl+Shift+Z)">
          <Button variant="ghost" size="icon-sm" aria-label="Redo" onClick={() => editor?.trigger("toolbar", "redo", null)}>
            <Redo2 />
          </Button>
        </WithTooltip>
        <div role="separator" className="mx-1 h-5 w-px bg-border" />
        {hasRunning && (
          <WithTooltip tip="Stop all (Escape)">
            <Button data-testid="stop-all" variant="destructive" size="sm" onClick={() => void actions.stopAllQueries()}>
              <Square /> Stop All
            </Button>
          </WithTooltip>
        )}
        {showRunAll && (
          <WithTooltip tip={isConnected ? "Run all queries" : "Connect to cluster first"}>
            {/* A wrapper keeps the tooltip working while the button is disabled. */}
            <span>
              <Button data-testid="run-all" size="sm" disabled={runAllDisabled} onClick={() => void actions.runAllStatements()}>
                <Play /> Run All
              </Button>
            </span>
          </WithTooltip>
        )}
        <WithTooltip tip={inlineEnabled ? "Hide inline results" : "Show inline results"}>
          <Button
            data-testid="toggle-inline"
            variant="ghost"
            size="icon-sm"
            aria-pressed={inlineEnabled}
            aria-label={inlineEnabled ? "Hide inline results" : "Show inline results"}
            onClick={() => setInlineEnabled((v) => !v)}
          >
            {inlineEnabled ? <Eye /> : <EyeOff />}
          </Button>
        </WithTooltip>
        {inline.hiddenCount > 0 && (
          <WithTooltip tip={`Show ${inline.hiddenCount} hidden result${inline.hiddenCount > 1 ? "s" : ""}`}>
            <Button data-testid="show-hidden" variant="outline" size="sm" onClick={inline.showAllZones}>
              {inline.hiddenCount}
            </Button>
          </WithTooltip>
        )}
        <WithTooltip tip="Toggle syntax help">
          <Button
            data-testid="toggle-help"
            variant="ghost"
            size="icon-sm"
            aria-pressed={helpOpen}
            aria-label="Toggle syntax help"
            onClick={() => setHelpOpen(!helpOpen)}
          >
            <CircleHelp />
          </Button>
        </WithTooltip>
      </div>
      {runError !== null && (
        <div data-testid="run-error" className="shrink-0 border-b border-red-500/40 bg-red-500/15 px-3 py-1.5 text-sm text-red-500">
          {runError}
        </div>
      )}
      {editWarning !== null && (
        <div data-testid="edit-warning" className="shrink-0 border-b border-yellow-500/40 bg-yellow-500/15 px-3 py-1.5 text-sm text-yellow-500">
          {editWarning}
        </div>
      )}
      <div className="flex min-h-0 flex-1">
        <div ref={container} data-testid="query-editor-monaco" className="min-w-0 flex-1" />
        <SyntaxHelpPanel isOpen={helpOpen} onClose={() => setHelpOpen(false)} />
      </div>
    </div>
  );
}
