import { useEffect, useMemo } from "react";
import { Bell, FileCode, FileText, Plus, Search } from "lucide-react";
import { useQueryFileStore } from "../query/queryFileStore";
import type { QueryFile } from "../query/types";
import { useTabStore } from "../stores/tabStore";
import { Button, Table, TableBody, TableCell, TableHead, TableHeader, TableRow, WithTooltip } from "../ui";
import { germanDateTime, germanDateTimeSeconds, relativeTime } from "../format/relativeTime";
import { useNow } from "../format/useNow";
import { overviewRows } from "./overviewRows";

const NO_FILES: QueryFile[] = [];

function TimeCell({ time, now }: { time: string; now: number }) {
  const d = new Date(time);
  const full = Number.isNaN(d.getTime()) ? time : germanDateTimeSeconds(d);
  return (
    <TableCell className="text-muted-foreground">
      <WithTooltip tip={full}>
        <span>{relativeTime(time, now, germanDateTime)}</span>
      </WithTooltip>
    </TableCell>
  );
}

/** A cluster's query files with what each holds; opens and creates files. */
export function QueryFilesOverviewTab({ clusterId }: { clusterId: string }) {
  const files = useQueryFileStore((s) => s.files.get(clusterId) ?? NO_FILES);
  const canCreate = useQueryFileStore((s) => s.canCreateFile(clusterId));
  const rows = useMemo(() => overviewRows(files), [files]);
  const now = useNow();

  useEffect(() => {
    useQueryFileStore.getState().loadFiles(clusterId);
  }, [clusterId]);

  const open = (file: QueryFile) => useTabStore.getState().openQueryFile(clusterId, file.id, file.name);
  const create = () => {
    if (!useQueryFileStore.getState().canCreateFile(clusterId)) return;
    const file = useQueryFileStore.getState().createFile(clusterId);
    if (file) open(file);
  };

  return (
    <div data-testid="query-files-overview" className="flex h-full flex-col overflow-hidden">
      <div className="flex items-center justify-between border-b px-4 py-3">
        <h2 className="text-lg font-semibold">Query Files</h2>
        <Button data-testid="new-query" size="sm" disabled={!canCreate} onClick={create}>
          <Plus /> New Query
        </Button>
      </div>
      {rows.length === 0 ? (
        <div data-testid="query-files-empty" className="flex flex-1 flex-col items-center justify-center gap-3 text-center">
          <FileCode className="size-12 text-muted-foreground" aria-hidden />
          <h3 className="text-lg font-semibold">No Query Files</h3>
          <p className="text-sm text-muted-foreground">Create a new query file to start writing Kafka DSL queries.</p>
          <Button data-testid="create-query-file" disabled={!canCreate} onClick={create}>
            <Plus /> Create Query File
          </Button>
        </div>
      ) : (
        <div className="flex-1 overflow-auto px-4 py-2">
          <Table className="table-fixed">
            <TableHeader>
              <TableRow>
                <TableHead className="w-2/5">Name</TableHead>
                <TableHead className="w-1/5">Contents</TableHead>
                <TableHead className="w-1/5">Created</TableHead>
                <TableHead className="w-1/5">Last Updated</TableHead>
              </TableRow>
            </TableHeader>
            <TableBody>
              {rows.map(({ file, queries, alerts }) => (
                <TableRow
                  key={file.id}
                  data-testid="query-file-row"
                  data-file-name={file.name}
                  role="button"
                  tabIndex={0}
                  className="cursor-pointer"
                  onClick={() => open(file)}
                  onKeyDown={(e) => {
                    if (e.key === "Enter" || e.key === " ") {
                      e.preventDefault();
                      open(file);
                    }
                  }}
                >
                  <TableCell>
                    <span className="flex items-center gap-2 truncate">
                      <FileText className="size-4 shrink-0 text-muted-foreground" aria-hidden />
                      <span className="truncate">{file.name}</span>
                    </span>
                  </TableCell>
                  <TableCell>
                    <span className="flex items-center gap-3 text-sm" data-testid="query-file-contents">
                      {queries > 0 && (
                        <span className="flex items-center gap-1" data-testid="query-count" aria-label={`${queries} queries`}>
                          <Search className="size-3.5" aria-hidden />
                          {queries}
                        </span>
                      )}
                      {alerts > 0 && (
                        <span className="flex items-center gap-1" data-testid="alert-count" aria-label={`${alerts} alerts`}>
                          <Bell className="size-3.5" aria-hidden />
                          {alerts}
                        </span>
                      )}
                      {queries === 0 && alerts === 0 && <span className="text-muted-foreground">Empty</span>}
                    </span>
                  </TableCell>
                  <TimeCell time={file.createdAt} now={now} />
                  <TimeCell time={file.updatedAt} now={now} />
                </TableRow>
              ))}
            </TableBody>
          </Table>
        </div>
      )}
    </div>
  );
}
