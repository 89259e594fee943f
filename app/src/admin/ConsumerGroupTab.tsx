import { useCallback } from "react";
import { Users } from "lucide-react";
import { kafkaGetConsumerGroupDetails } from "../bridge/commands";
import type { ConsumerGroupDetails } from "../bridge/types";
import { Badge, Table, TableBody, TableCell, TableHead, TableHeader, TableRow, joinClasses } from "../ui";
import { coordinatorText, groupStateTone, groupedNumber, stateToneClasses } from "./groupState";
import { CenteredState, Chip, ErrorWithRetry, Field, Loading, Section } from "./parts";
import { useViewLoad } from "./useViewLoad";

interface Props {
  clusterId: string;
  groupId: string;
  isConnected: boolean;
}

const lagClass = (lag: number) => (lag > 0 ? "text-yellow-600 dark:text-yellow-400 font-semibold" : "");

export function ConsumerGroupTab({ clusterId, groupId, isConnected }: Props) {
  const fetch = useCallback(() => kafkaGetConsumerGroupDetails(clusterId, groupId), [clusterId, groupId]);
  const { data: details, loading, error, load } = useViewLoad(fetch, isConnected);

  if (!isConnected) {
    return <CenteredState icon={<Users className="size-10" aria-hidden />}>Connect to cluster to view consumer group details</CenteredState>;
  }
  if (loading && !details) return <Loading text="Loading consumer group details..." />;
  if (error) return <ErrorWithRetry text={error} onRetry={() => void load()} />;
  if (!details) return null;
  return <GroupDetails details={details} />;
}

function GroupDetails({ details }: { details: ConsumerGroupDetails }) {
  const { members, offsets, subscribedTopics, totalLag } = details;
  return (
    <div data-testid="consumer-group-view" className="h-full space-y-6 overflow-auto p-6">
      <header className="flex flex-wrap items-center gap-3">
        <Users className="size-5 text-muted-foreground" aria-hidden />
        <h2 data-testid="group-id" className="text-lg font-semibold break-all">
          {details.groupId}
        </h2>
        <Badge data-testid="group-state" data-tone={groupStateTone(details.state)} className={stateToneClasses[groupStateTone(details.state)]}>
          {details.state.toUpperCase()}
        </Badge>
        <span data-testid="group-member-count" className="text-sm text-muted-foreground">
          {members.length} members
        </span>
        {totalLag > 0 && <span className="text-sm font-medium text-yellow-600 dark:text-yellow-400">{groupedNumber(totalLag)} lag</span>}
      </header>

      <Section title="Group Information">
        <div className="grid grid-cols-2 gap-3 lg:grid-cols-4">
          <Field label="Protocol Type">{details.protocolType || "-"}</Field>
          <Field label="Protocol">{details.protocol || "-"}</Field>
          <Field label="Coordinator">{coordinatorText(details.coordinatorId)}</Field>
          <Field label="Total Lag">
            <span className={lagClass(totalLag)}>{groupedNumber(totalLag)}</span>
          </Field>
        </div>
      </Section>

      {subscribedTopics.length > 0 && (
        <Section title={`Subscribed Topics (${subscribedTopics.length})`}>
          <div className="flex flex-wrap gap-2">
            {subscribedTopics.map((t, i) => (
              <Chip key={`${t}-${i}`}>{t}</Chip>
            ))}
          </div>
        </Section>
      )}

      <Section title={`Members (${members.length})`} testId="group-members">
        {members.length === 0 ? (
          <p className="text-sm text-muted-foreground">No active members</p>
        ) : (
          <div className="grid gap-3 md:grid-cols-2">
            {members.map((m, i) => (
              <div key={`${m.memberId}-${i}`} data-testid="group-member" className="space-y-2 rounded-md border bg-card p-3">
                <div className="truncate text-sm font-medium" title={m.memberId}>
                  {m.clientId || m.memberId}
                </div>
                <div className="truncate text-xs text-muted-foreground">{m.clientHost}</div>
                {m.assignments.length > 0 && (
                  <div className="flex flex-wrap gap-1">
                    {m.assignments.map((a, i) => (
                      <Chip key={`${a.topic}-${i}`}>
                        {a.topic} ({a.partitions.length})
                      </Chip>
                    ))}
                  </div>
                )}
              </div>
            ))}
          </div>
        )}
      </Section>

      {offsets.length > 0 && (
        <Section title={`Partition Offsets (${offsets.length})`}>
          <div className="text-sm">
            Total Lag: <span className={lagClass(totalLag)}>{groupedNumber(totalLag)}</span>
          </div>
          <Table>
            <TableHeader>
              <TableRow>
                <TableHead>Topic</TableHead>
                <TableHead>Partition</TableHead>
                <TableHead className="text-right">Committed Offset</TableHead>
                <TableHead className="text-right">Log End Offset</TableHead>
                <TableHead className="text-right">Lag</TableHead>
              </TableRow>
            </TableHeader>
            <TableBody>
              {offsets.map((o) => (
                <TableRow key={`${o.topic}-${o.partition}`}>
                  <TableCell>{o.topic}</TableCell>
                  <TableCell>{o.partition}</TableCell>
                  <TableCell className="text-right font-mono">{groupedNumber(o.committedOffset)}</TableCell>
                  <TableCell className="text-right font-mono">{groupedNumber(o.logEndOffset)}</TableCell>
                  <TableCell
                    className={joinClasses(
                      "text-right font-mono",
                      o.lag > 0 ? "text-yellow-600 dark:text-yellow-400" : "text-green-600 dark:text-green-400",
                    )}
                  >
                    {groupedNumber(o.lag)}
                  </TableCell>
                </TableRow>
              ))}
            </TableBody>
          </Table>
        </Section>
      )}
    </div>
  );
}
