// Code lenses that run, stop and resume statements. One set of state serves
// the one mounted query editor.
import type { DslStatement } from "../query";
import { findStatementLine } from "../query";
import type { Monaco } from "./monaco";
import type * as api from "monaco-editor/editor/editor.api";
import { DSL_LANGUAGE_ID } from "./dslLanguage";
import type { RunningQuery } from "./runningQueries";

export interface CodeLensHandlers {
  onRun: (line: number) => void;
  onStop: (consumerId: string) => void;
  onShow?: (consumerId: string) => void;
  onResume?: (consumerId: string) => void;
}

export interface LensCommandIds {
  run: string;
  stop: string;
  show: string;
  resume: string;
}

export interface DslLens {
  line: number;
  title: string;
  tooltip?: string;
  command: keyof LensCommandIds;
  argument: number | string;
}

/** Whole units since the start: "1h 5m", "2m 3s", "9s". */
export function runningFor(startedAt: string, now: number): string | null {
  const start = Date.parse(startedAt);
  if (Number.isNaN(start)) return null;
  const seconds = Math.max(0, Math.floor((now - start) / 1000));
  const h = Math.floor(seconds / 3600);
  const m = Math.floor(seconds / 60);
  if (h >= 1) return `${h}h ${m % 60}m`;
  if (m >= 1) return `${m}m ${seconds % 60}s`;
  return `${seconds}s`;
}

export function describeRunningQuery(q: RunningQuery, now: number = Date.now()): string {
  const lines = [`Topic: ${q.topicName}`, `Consumer ID: ${q.consumerId}`, `Messages: ${q.messageCount ?? 0}`];
  const d = q.startedAt ? runningFor(q.startedAt, now) : null;
  if (d !== null) lines.push(`Running for: ${d}`);
  if (q.isPaused) lines.push("Paused at its buffer limit");
  return lines.join("\n");
}

export function stopLensTitle(statement: DslStatement, messageCount: number): string {
  const word = statement.type === "alert" ? "■ Deactivate" : "■ Stop";
  if (!(messageCount > 0)) return word;
  return `${word} | ${messageCount} message${messageCount === 1 ? "" : "s"}`;
}

/** The lenses of a file, in file order. */
export function dslLenses(
  statements: readonly DslStatement[],
  running: ReadonlyMap<string, RunningQuery>,
  hidden: ReadonlyMap<string, string>,
  options: { canShow: boolean; canResume: boolean; now?: number },
): DslLens[] {
  const runningOnLine = new Map<number, RunningQuery>();
  for (const q of running.values()) runningOnLine.set(findStatementLine(q, statements as DslStatement[]), q);
  const hiddenOnLine = new Map<number, string>();
  for (const [consumerId, topic] of hidden) {
    const s = statements.find((st) => st.topicName === topic);
    if (s && !hiddenOnLine.has(s.line)) hiddenOnLine.set(s.line, consumerId);
  }

  const lenses: DslLens[] = [];
  for (const s of statements) {
    if (s.line <= 0) continue;
    const q = runningOnLine.get(s.line);
    if (q) {
      lenses.push({
        line: s.line,
        title: stopLensTitle(s, q.messageCount),
        tooltip: describeRunningQuery(q, options.now),
        command: "stop",
        argument: q.consumerId,
      });
      if (q.isPaused && options.canResume) {
        lenses.push({
          line: s.line,
          title: "❚❚ Paused | ▶ Resume",
          tooltip: "The consumer stopped at its buffer limit; resume it",
          command: "resume",
          argument: q.consumerId,
        });
      }
    } else {
      lenses.push({ line: s.line, title: s.type === "alert" ? "▶ Activate" : "▶ Run", command: "run", argument: s.line });
    }
    const hiddenId = hiddenOnLine.get(s.line);
    if (hiddenId !== undefined && options.canShow) {
      lenses.push({
        line: s.line,
        title: "Show Results",
        tooltip: "Show hidden results for this query",
        command: "show",
        argument: hiddenId,
      });
    }
  }
  return lenses;
}

/**
 * The editor restarts its own debounce (375 ms here) on every change event, so
 * events from a busy stream would keep the lenses from ever being asked again.
 * Events are spaced wider than that debounce: the first at once, then at most
 * one per interval, the last change always followed by one.
 */
const LENS_REFRESH_INTERVAL_MS = 500;

function pacedRefresh(fire: () => void, intervalMs = LENS_REFRESH_INTERVAL_MS) {
  let last = -Infinity;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const run = () => {
    timer = undefined;
    last = Date.now();
    fire();
  };
  return {
    request() {
      if (timer !== undefined) return;
      const wait = last + intervalMs - Date.now();
      if (wait <= 0) run();
      else timer = setTimeout(run, wait);
    },
    cancel() {
      clearTimeout(timer);
      timer = undefined;
    },
  };
}

interface LensState {
  statements: DslStatement[];
  running: Map<string, RunningQuery>;
  hidden: Map<string, string>;
  handlers: CodeLensHandlers | null;
  commands: LensCommandIds | null;
  commandDisposables: api.IDisposable[];
  provider: { registration: api.IDisposable; instance: api.languages.CodeLensProvider } | null;
  changed: api.Emitter<api.languages.CodeLensProvider> | null;
  refresh: ReturnType<typeof pacedRefresh> | null;
}

const emptyState = (): LensState => ({
  statements: [],
  running: new Map(),
  hidden: new Map(),
  handlers: null,
  commands: null,
  commandDisposables: [],
  provider: null,
  changed: null,
  refresh: null,
});

let state: LensState = emptyState();

export const setCodeLensStatements = (statements: DslStatement[]) => {
  state.statements = statements;
};
export const setCodeLensRunningQueries = (running: Map<string, RunningQuery>) => {
  state.running = running;
};
export const setCodeLensHiddenResults = (hidden: Map<string, string>) => {
  state.hidden = hidden;
};
export const setCodeLensHandlers = (handlers: CodeLensHandlers) => {
  state.handlers = handlers;
};

let commandSerial = 0;

/** Adds the lens commands; each calls whatever handlers are current when it runs. */
export function registerDslLensCommands(m: Monaco): LensCommandIds {
  for (const d of state.commandDisposables) d.dispose();
  const n = ++commandSerial;
  const ids: LensCommandIds = {
    run: `kafkadsl.run.${n}`,
    stop: `kafkadsl.stop.${n}`,
    show: `kafkadsl.show.${n}`,
    resume: `kafkadsl.resume.${n}`,
  };
  state.commandDisposables = [
    m.editor.registerCommand(ids.run, (_a, line: number) => state.handlers?.onRun(line)),
    m.editor.registerCommand(ids.stop, (_a, consumerId: string) => state.handlers?.onStop(consumerId)),
    m.editor.registerCommand(ids.show, (_a, consumerId: string) => state.handlers?.onShow?.(consumerId)),
    m.editor.registerCommand(ids.resume, (_a, consumerId: string) => state.handlers?.onResume?.(consumerId)),
  ];
  state.commands = ids;
  return ids;
}

export function dslCodeLensProvider(changed: api.Emitter<api.languages.CodeLensProvider>): api.languages.CodeLensProvider {
  return {
    onDidChange: changed.event,
    provideCodeLenses() {
      const ids = state.commands;
      if (!ids) return { lenses: [], dispose() {} };
      const lenses = dslLenses(state.statements, state.running, state.hidden, {
        canShow: !!state.handlers?.onShow,
        canResume: !!state.handlers?.onResume,
      }).map((l, i) => ({
        id: `${l.command}-${l.line}-${i}`,
        range: { startLineNumber: l.line, startColumn: 1, endLineNumber: l.line, endColumn: 1 },
        command: { id: ids[l.command], title: l.title, tooltip: l.tooltip, arguments: [l.argument] },
      }));
      return { lenses, dispose() {} };
    },
  };
}

/** Registers the lens provider once until `resetCodeLensState`. */
export function installDslCodeLenses(m: Monaco): void {
  if (state.provider) return;
  const changed = new m.Emitter<api.languages.CodeLensProvider>();
  const provider = dslCodeLensProvider(changed);
  state.changed = changed;
  state.provider = { registration: m.languages.registerCodeLensProvider(DSL_LANGUAGE_ID, provider), instance: provider };
  state.refresh = pacedRefresh(() => changed.fire(provider));
}

/** Asks the editor to recompute the lenses through the provider's change event; nothing is re-registered. */
export function refreshCodeLenses(): void {
  state.refresh?.request();
}

export function resetCodeLensState(): void {
  state.refresh?.cancel();
  for (const d of state.commandDisposables) d.dispose();
  state.provider?.registration.dispose();
  state.changed?.dispose();
  state = emptyState();
}
