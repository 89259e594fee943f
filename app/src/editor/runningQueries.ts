// Which statements of a file count as running: any registered consumer of the
// file's cluster that reads one of its topics, whoever started it.
import type { DslOffset, DslStatement } from "../query";
import type { RegisteredConsumer } from "../stores/consumerAtoms";

export interface RunningQuery {
  consumerId: string;
  topicName: string;
  offset: DslOffset;
  originalLine: number;
  messageCount: number;
  startedAt: string;
  isPaused: boolean;
  source: RegisteredConsumer["source"];
}

export function buildRunningQueries(
  clusterId: string,
  statements: readonly DslStatement[],
  registry: ReadonlyMap<string, RegisteredConsumer>,
): Map<string, RunningQuery> {
  const firstByTopic = new Map<string, DslStatement>();
  for (const s of statements) if (!firstByTopic.has(s.topicName)) firstByTopic.set(s.topicName, s);
  const running = new Map<string, RunningQuery>();
  for (const entry of registry.values()) {
    if (entry.clusterId !== clusterId) continue;
    const statement = firstByTopic.get(entry.topic);
    if (!statement) continue;
    running.set(entry.id, {
      consumerId: entry.id,
      topicName: entry.topic,
      offset: statement.offset,
      originalLine: statement.line,
      messageCount: entry.messageCount,
      startedAt: entry.startedAt,
      isPaused: entry.isPaused,
      source: entry.source,
    });
  }
  return running;
}
